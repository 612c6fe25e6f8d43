#!/usr/bin/env bash
# Holds the program's includes to the floor plan, which is CMakeLists.txt's link lines, read here
# so that the plan is written once:
# - a file may include its own folder, and the folders of the libraries its folder's library
#   links (varnox_library(NAME FOLDER LINKED...) and any target_link_libraries(NAME ...), under
#   whatever option it stands); a source that add_executable names (a program's main.cpp) also
#   what that program links;
# - a folder with sources but no varnox_library line has no floors: its files fail, and so does
#   every include of it;
# - only platform/posix/, the Linux side of the host, includes an operating-system header (the
#   few that may be included where they are used are listed below, with the reason).
# tests/ and bench/ play the user and the host from outside (pseudo-terminals, child processes,
# the floors' bare system calls), so they are not held to the plan; a unit test (*_test.cpp)
# beside its code may also include the Linux and the in-memory hosts and tests/support/.
# A call up the floors made without an include is the shared-floors build's to catch
# (-DVARNOX_SHARED_FLOORS=ON, where each library links alone).
#
#   tests/check_includes.sh          exits 1 with the offending lines
#   tests/check_includes.sh --plan   prints the plan as it reads it from CMakeLists.txt
set -u
cd "$(dirname "$0")/.." || exit 1
mode=${1-}

declare -A folderOf  # library -> its folder
declare -A links     # library or program -> what it links
declare -A programOf # a source add_executable names -> that program
libraries=()         # in the order CMakeLists.txt makes them, from the bottom floor up
# CMakeLists.txt without its comments, one call a line; a name made of variables (${target}) is
# a loop's or a function's, not a line of the plan.
while read -r -a words; do
  call=${words[0]} target=${words[1]} args=("${words[@]:2}")
  [[ $target == *'$'* ]] && continue
  case $call in
    varnox_library)
      folderOf[$target]=${args[0]}
      libraries+=("$target")
      links[$target]+=" ${args[*]:1}"
      ;;
    target_link_libraries) links[$target]+=" ${args[*]}" ;;
    add_executable)
      for source in "${args[@]}"; do programOf[$source]=$target; done
      ;;
  esac
done < <(sed 's/#.*//' CMakeLists.txt | tr '\n' ' ' |
  grep -oE '\b(varnox_library|target_link_libraries|add_executable)\([^)]*\)' | tr '()' '  ')

declare -A libraryIn # folder -> its library
for library in "${libraries[@]}"; do libraryIn[${folderOf[$library]}]=$library; done
if ((${#libraries[@]} == 0)); then
  echo "check_includes.sh: no varnox_library(...) line read from CMakeLists.txt" >&2
  exit 2
fi

# The folders of the tree's libraries that a target's link line names, each with a / and a
# blank after it (the keywords PUBLIC and PRIVATE and the system's libraries are no folder's).
linkedFolders() {
  local name
  for name in ${links[$1]-}; do
    [[ -n ${folderOf[$name]-} ]] && printf '%s/ ' "${folderOf[$name]}"
  done
}

if [[ $mode == --plan ]]; then
  for ((i = ${#libraries[@]} - 1; i >= 0; i--)); do
    folders=$(linkedFolders "${libraries[i]}")
    printf '%-20s -> %s\n' "${folderOf[${libraries[i]}]}/" "${folders:-(nothing)}"
  done
  for source in $(printf '%s\n' "${!programOf[@]}" | sort); do
    [[ -n ${libraryIn[${source%/*}]-} ]] || continue
    folders=$(linkedFolders "${programOf[$source]}")
    printf '%-20s -> as its folder, and %s(%s)\n' "$source" "${folders//${source%/*}\/ /}" \
      "${programOf[$source]}"
  done
  exit 0
fi

# The host's own headers, and those of the C library that reach the host (the clock, signals,
# jumps out of a signal handler, the locale), libarchive's among them: the archives are read by
# the Linux host, handed a descriptor it opened.
hostHeaders='^#include <((unistd|fcntl|termios|signal|time|setjmp|poll|pthread|dirent|pty|dlfcn|sched|spawn|syslog|grp|pwd|iconv|getopt|locale|langinfo|archive|archive_entry)\.h|clocale|csignal|ctime|csetjmp|(sys|linux|asm|bits)/[^>]*)>'
# Of those, the ones whose calls touch only their arguments and the memory they hand back, so
# that they are called where they are used, with no interface in between, and the folders that
# may include them:
#   getopt.h  list_maker/  the command line parsed by getopt_long, a switch on its result
#   iconv.h   list_maker/  --code-page's conversion, in the text clean-up
# <fnmatch.h> is not among the host's headers at all: list_maker/ matches each name it lists to
# --exclude's patterns with it.
declare -A allowedIn=([getopt.h]=list_maker [iconv.h]=list_maker)

status=0
while IFS= read -r file; do
  folder=${file%/*}
  library=${libraryIn[$folder]-}
  if [[ -z $library ]]; then
    echo "$file: its folder has no varnox_library(...) line in CMakeLists.txt, so no floors"
    status=1
    continue
  fi
  allowed=" $folder/ $(linkedFolders "$library")"
  lines=$library
  if [[ -n ${programOf[$file]-} ]]; then
    allowed+="$(linkedFolders "${programOf[$file]}")"
    lines+=" or ${programOf[$file]}"
  fi
  [[ $file == *_test.cpp ]] && allowed+="platform/posix/ platform/fake/ tests/support/ "
  while IFS= read -r line; do
    included=${line#*\"}
    included=${included%\"*}
    [[ $allowed == *" ${included%/*}/ "* ]] && continue
    echo "$file: $line: no link line of $lines names the library of ${included%/*}/"
    status=1
  done < <(grep -E '^#include "' "$file")
  [[ $folder == platform/posix ]] && continue
  while IFS= read -r line; do
    header=${line#*<}
    header=${header%>*}
    [[ ${allowedIn[$header]-} == "$folder" ]] && continue
    echo "$file: $line: an operating-system header outside platform/posix/"
    status=1
  done < <(grep -E "$hostHeaders" "$file")
done < <(git ls-files -- '*.cpp' '*.h' '*.c' ':!tests/' ':!bench/')
((status == 0)) && echo "includes: every arrow points down the link lines of CMakeLists.txt"
exit $status
