#!/usr/bin/env bash
# Holds the program's includes to the house plan: every arrow points down the floors, and only
# platform/posix/ includes an operating-system header (libarchive's among them: the archives are
# read by the Linux host, handed a descriptor it opened). Run from anywhere; exits 1 with the
# offending lines. The tests under tests/ play the user and the host from outside (pseudo-
# terminals, child processes), so they are not held to it.
#
#   driver/            -> colorize/ services/* platform/      (driver/main.cpp also platform/posix/)
#   list_maker/        -> platform/, and of the services only the output's replacement, the
#                         error numbers it raises and the UTF-8 rule it shares with varnox
#                                                       (list_maker/main.cpp also platform/posix/)
#   colorize/          -> services/console/ services/files/ services/text/
#   services/console/  -> services/text/ platform/
#   services/files/    -> services/text/ platform/
#   services/text/     -> (nothing)
#   platform/posix/    -> platform/        platform/fake/ -> platform/
#   platform/          -> (nothing)
# A folder may include itself; a unit test (*_test.cpp) also the in-memory and the Linux hosts
# and tests/support/.
set -u
cd "$(dirname "$0")/.." || exit 1

allowed() {
  case $1 in
    driver) echo "driver/ colorize/ services/console/ services/files/ services/text/ platform/[a-z_]*\.h" ;;
    list_maker) echo "list_maker/ platform/[a-z_]*\.h services/files/output_replacement\.h services/files/same_file\.h services/text/errors\.h services/text/terminal_safe\.h services/text/utf8_evidence\.h" ;;
    colorize) echo "colorize/ services/console/ services/files/ services/text/" ;;
    services/console) echo "services/console/ services/text/ platform/[a-z_]*\.h" ;;
    services/files) echo "services/files/ services/text/ platform/[a-z_]*\.h" ;;
    services/text) echo "services/text/" ;;
    platform/posix) echo "platform/posix/ platform/[a-z_]*\.h" ;;
    platform/fake) echo "platform/fake/ platform/[a-z_]*\.h" ;;
    platform) echo "platform/[a-z_]*\.h" ;;
  esac
}

# The host's own headers, and the C library's that reach the host (the clock, signals, jumps out
# of a signal handler, the locale).
# <fnmatch.h> is not among them: a library call that touches only its arguments may be made
# where it is used, and list_maker/ matches the names it lists to --exclude with fnmatch.
os_headers='^#include <(unistd|fcntl|termios|signal|time|setjmp|poll|pthread|dirent|pty|dlfcn|sched|spawn|syslog|grp|pwd|iconv|getopt|locale|langinfo|archive|archive_entry)\.h>|^#include <(clocale|csignal|ctime|csetjmp)>|^#include <(sys|linux|asm|bits)/'

status=0
while IFS= read -r file; do
  folder=$(dirname "$file")
  patterns=$(allowed "$folder")
  case $file in
    driver/main.cpp | list_maker/main.cpp) patterns="$patterns platform/posix/" ;;
    *_test.cpp) patterns="$patterns platform/posix/ platform/fake/ tests/support/" ;;
  esac
  regex="^#include \"(${patterns// /|})"
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    echo "$file: an include that runs back up the floors: $line"
    status=1
  done < <(grep -E '^#include "' "$file" | grep -vE "$regex")
  if [ "$folder" != platform/posix ]; then
    while IFS= read -r line; do
      [ -n "$line" ] || continue
      echo "$file: an operating-system header outside platform/posix/: $line"
      status=1
    done < <(grep -E "$os_headers" "$file")
  fi
done < <(git ls-files -- 'driver/*.[ch]*' 'list_maker/*.[ch]*' 'colorize/*.[ch]*' 'services/*.[ch]*' 'platform/*.[ch]*')
[ $status -eq 0 ] && echo "includes: every arrow points down"
exit $status
