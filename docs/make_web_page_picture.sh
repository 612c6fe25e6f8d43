#!/usr/bin/env bash
# Makes docs/web-page.png: the shipped example coloured by varnox, turned into a web page by
# docs/ansi_to_html.sh and photographed by headless Chromium.
#   docs/make_web_page_picture.sh [VARNOX]
# VARNOX is the program to run (default build/varnox, as the README's first command builds it).
# Uses chromium, aha and fonts-dejavu-core (Debian packages of those names).
set -euo pipefail
cd "$(dirname "$0")/.."

varnox=$(realpath -- "${1:-build/varnox}")
if [[ ! -x $varnox ]]; then
  echo "$0: no program at $varnox: build it first, or name it" >&2
  exit 1
fi
if ! command -v chromium >/dev/null; then
  echo "$0: chromium is missing (Debian: apt-get install chromium)" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT

# varnox writes its output beside the list, so it runs on a copy of the example; what it shows
# goes to a file, so that no terminal is needed.
cp examples/DEMO.CFG examples/HEADER.TXT examples/FILES.TXT "$work"
(cd "$work" && "$varnox" DEMO.CFG >screen.txt </dev/null)
docs/ansi_to_html.sh "$work/FILES.ANS" >"$work/FILES.html"

# The page (see docs/ansi_to_html.sh) is 80 columns of 10px and one line of 19.335px per line of
# the file, inside 8px of padding all round.
lines=$(wc -l <"$work/FILES.ANS")
width=$((80 * 10 + 16))
height=$(((lines * 19335 + 999) / 1000 + 16))

# A profile of its own, and nothing started that would reach out to the network.
flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
  --disable-component-update --disable-sync --hide-scrollbars
  --user-data-dir="$work/profile" --window-size="$width,$height"
  --screenshot="$work/web-page.png")
# Chromium's sandbox refuses to start as root.
if ((EUID == 0)); then
  flags+=(--no-sandbox)
fi
if ! chromium "${flags[@]}" "file://$work/FILES.html" >"$work/chromium.log" 2>&1 ||
  [[ ! -s $work/web-page.png ]]; then
  cat "$work/chromium.log" >&2
  echo "$0: chromium made no picture" >&2
  exit 1
fi
mv "$work/web-page.png" docs/web-page.png
echo "docs/web-page.png: ${width}x${height}"
