#!/usr/bin/env bash
# Writes a web page of a varnox output file to standard output: the code page 437 text as UTF-8,
# in the sixteen colours of the PC text screen on black, in a monospace font with the box glyphs.
#   docs/ansi_to_html.sh FILES.ANS > files.html
# Uses iconv (libc-bin) and aha (Debian package aha).
#
# A bright colour reaches the file as bold plus one of the eight normal colours (ESC[1;33m is
# yellow, ESC[33m alone is brown), and it stays bright until a reset. aha keeps track of that and
# names both in class names ("bold yellow"), so the style sheet below colours each pair as the
# PC does instead of drawing a heavier brown.
set -euo pipefail

if (($# != 1)); then
  echo "usage: $0 OUTPUT-FILE > PAGE.html" >&2
  exit 2
fi
for tool in iconv aha; do
  if ! command -v "$tool" >/dev/null; then
    echo "$0: $tool is missing (Debian: apt-get install aha)" >&2
    exit 1
  fi
done
if [[ ! -r $1 ]]; then
  echo "$0: cannot read $1" >&2
  exit 1
fi

title=$(basename -- "$1")
title=${title//&/&amp;}
title=${title//</&lt;}
title=${title//>/&gt;}

cat <<EOF
<!DOCTYPE html>
<html>
<head>
<meta charset="UTF-8">
<title>$title</title>
<style>
body { margin: 0; background: #000; color: #aaa; }
/* DejaVu Sans Mono's cells are 0.60205em wide and its box glyphs 1.1640625em high: at this size
   each cell is a whole 10px wide, and lines of that height let the glyphs join. */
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
iconv -f CP437 -t UTF-8 -- "$1" | aha --no-header --stylesheet --ignore-cr
printf '</pre>\n</body>\n</html>\n'
