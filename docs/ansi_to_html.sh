#!/bin/sh
# Makes a web page of a varnox output file: the code page 437 text as UTF-8, in the sixteen
# colours of the PC text screen on black, in a monospace font with the box glyphs.
#   docs/ansi_to_html.sh FILES.ANS files.html    the page replaced whole once it is complete
#   docs/ansi_to_html.sh FILES.ANS > files.html  the page on standard output
# Uses iconv (libc-bin) and aha (Debian package aha).
#
# Given the page, it writes a new file beside it and renames that over the page when it is
# complete, so that a web server sends the old page or the new one, never a part. The new page
# takes the old one's permission bits, and its owner and group where the run may set them; a
# new page gets 0666 less the umask, so that a web server may read it. A symbolic link stays a
# link and the file it leads to is replaced. When anything fails (aha missing or failing, a
# full disk, a signal), the page is left exactly as it was and no new file stays behind.
#
# A bright colour reaches the file as bold plus one of the eight normal colours (ESC[1;33m is
# yellow, ESC[33m alone is brown), and it stays bright until a reset. aha keeps track of that and
# names both in class names ("bold yellow"), so the style sheet below colours each pair as the
# PC does instead of drawing a heavier brown.
set -eu
# No name given is ever taken as a pattern.
set -f

kept=""
fail() {
  printf '%s: %s%s\n' "$0" "$1" "$kept" >&2
  exit 1
}

case $# in
  1) ;;
  2) kept="; $2 is left as it was" ;;
  *)
    printf 'usage: %s OUTPUT-FILE PAGE.html\n       %s OUTPUT-FILE > PAGE.html\n' "$0" "$0" >&2
    exit 2
    ;;
esac
list=$1
command -v iconv >/dev/null || fail "iconv is missing (Debian: apt-get install libc-bin)"
command -v aha >/dev/null || fail "aha is missing (Debian: apt-get install aha)"
[ -r "$list" ] || fail "cannot read $list"

# The whole page on standard output.
write_page() {
  title=$(printf '%s\n' "${list##*/}" | sed 's/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g')
  cat <<EOF || fail "cannot write the page"
<!DOCTYPE html>
<html>
<head>
<meta charset="UTF-8">
<title>$title</title>
<style>
body { margin: 0; background: #000; color: #aaa; }
/* DejaVu Sans Mono's cells are 0.60205em wide and its box glyphs 1.1640625em high: at this size
   each cell is a whole 10px wide, and at lines of that height the glyphs join. */
pre {
  margin: 0; padding: 8px; width: 80ch;
  font: calc(10px / 0.60205)/1.1640625 "DejaVu Sans Mono", Consolas, Menlo, monospace;
}
/* The normal colours, and with bold their bright forms, as a VGA text screen shows them. */
.dimgray { color: #000; }  .bold.dimgray { color: #555; }
.red     { color: #a00; }  .bold.red     { color: #f55; }
.green   { color: #0a0; }  .bold.green   { color: #5f5; }
.yellow  { color: #a50; }  .bold.yellow  { color: #ff5; }
.blue    { color: #00a; }  .bold.blue    { color: #55f; }
.purple  { color: #a0a; }  .bold.purple  { color: #f5f; }
.cyan    { color: #0aa; }  .bold.cyan    { color: #5ff; }
.white   { color: #aaa; }  .bold.white   { color: #fff; }
.bold    { color: #fff; font-weight: normal; }
</style>
</head>
<body>
<pre>
EOF
  # sh has no pipefail: aha writes the page on descriptor 4, this function's standard output,
  # and iconv's status leaves the pipe on descriptor 3, into iconv_status.
  {
    iconv_status=$({ { iconv -f CP437 -t UTF-8 -- "$list"; echo "$?" >&3; } |
      aha --no-header --stylesheet --ignore-cr >&4; } 3>&1)
  } 4>&1 || fail "aha failed on $list"
  [ "$iconv_status" = 0 ] || fail "iconv could not read $list"
  printf '</pre>\n</body>\n</html>\n' || fail "cannot write the page"
}

if [ $# = 1 ]; then
  write_page
  exit 0
fi

page=$2
target=$page
if [ -L "$page" ]; then
  # The link stays and the file it leads to is replaced. The dot keeps a last newline of the
  # name from being taken off with realpath's own.
  target=$(realpath -m -- "$page" && echo .) || fail "cannot follow the link $page"
  target=${target%?.}
fi
if [ -e "$target" ] && [ ! -f "$target" ]; then
  fail "$target is not a regular file"
fi
# A slip that names the list twice would replace the list with its page.
if [ -e "$target" ] &&
  [ "$(stat -L -c %d:%i -- "$list")" = "$(stat -c %d:%i -- "$target")" ]; then
  fail "$page is the same file as $list"
fi
# The new file is made in the page's own folder, so that the rename stays on one file system
# and a reader finds either page whole; its name is hidden and it can be read by no one but
# this run until it is complete.
case $target in
  */*) folder=${target%/*} ;;
  *) folder=. ;;
esac
new=$(mktemp -- "$folder/.${target##*/}.XXXXXXXX") || fail "cannot make a new file in $folder/"
trap 'rm -f -- "$new"' EXIT
# The EXIT trap runs on these only when the shell leaves by exit.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

write_page >"$new"
if [ -e "$target" ]; then
  # Owner and group first: a change of owner may clear permission bits.
  chown --reference="$target" -- "$new" 2>/dev/null ||
    chgrp --reference="$target" -- "$new" 2>/dev/null || :
  chmod --reference="$target" -- "$new" || fail "cannot give the new page the mode of $target"
else
  # With no "who", chmod sets read and write for all but what the umask leaves out.
  chmod '=rw' -- "$new" || fail "cannot set the mode of the new page"
fi
sync -- "$new" || fail "cannot bring the new page to the disk"
mv -f -T -- "$new" "$target" || fail "cannot rename the new page over $target"
trap - EXIT
