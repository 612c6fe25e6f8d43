#!/usr/bin/env bash
# Photographs a web page made by docs/ansi_to_html.sh with headless Chromium, at the size of the
# page's text, and writes the picture where it is told.
#   docs/ansi_to_html.sh FILES.ANS > files.html
#   docs/make_web_page_picture.sh files.html files.png
# The picture of the README is made so from the shipped example's output:
#   (cd examples && ../build/varnox DEMO.CFG >/dev/null)
#   docs/ansi_to_html.sh examples/FILES.ANS > /tmp/demo.html
#   docs/make_web_page_picture.sh /tmp/demo.html docs/web-page.png
# Uses chromium (Debian package chromium) and, for the page's font, fonts-dejavu-core.
set -euo pipefail

if (($# != 2)); then
  echo "usage: $0 PAGE.html PICTURE.png" >&2
  exit 2
fi
page=$1
picture=$2
if [[ ! -r $page ]]; then
  echo "$0: cannot read $page" >&2
  exit 1
fi
if ! command -v chromium >/dev/null; then
  echo "$0: chromium is missing (Debian: apt-get install chromium)" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT

# The page (see docs/ansi_to_html.sh) is 80 columns of 10px and one line of 19.335px per line of
# the file, inside 8px of padding all round; the file's lines stand between <pre> and </pre>.
lines=$(awk '/^<pre>$/ { inside = 1; next } /^<\/pre>$/ { inside = 0 } inside { n++ } END { print n + 0 }' "$page")
if ((lines == 0)); then
  echo "$0: $page holds no lines between <pre> and </pre>: make it with docs/ansi_to_html.sh" >&2
  exit 1
fi
width=$((80 * 10 + 16))
height=$(((lines * 19335 + 999) / 1000 + 16))

# A profile of its own, and nothing started that would reach out to the network.
flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
  --disable-component-update --disable-sync --hide-scrollbars
  --user-data-dir="$work/profile" --window-size="$width,$height"
  --screenshot="$work/picture.png")
# Chromium's sandbox refuses to start as root.
if ((EUID == 0)); then
  flags+=(--no-sandbox)
fi
if ! chromium "${flags[@]}" "file://$(realpath -- "$page")" >"$work/chromium.log" 2>&1 ||
  [[ ! -s $work/picture.png ]]; then
  cat "$work/chromium.log" >&2
  echo "$0: chromium made no picture" >&2
  exit 1
fi
mv -- "$work/picture.png" "$picture"
echo "$picture: ${width}x${height}"
