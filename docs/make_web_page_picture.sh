#!/usr/bin/env bash
# Photographs a web page made by docs/ansi_to_html.sh with headless Chromium, at the size of the
# page's text, and writes the picture where it is told. Of a long page it shows the first 200
# lines, eight screens of 25.
#   docs/ansi_to_html.sh FILES.ANS files.html
#   docs/make_web_page_picture.sh files.html files.png
# The picture of the README is made so from the shipped example's output:
#   (cd examples && ../build/varnox DEMO.CFG >/dev/null)
#   docs/ansi_to_html.sh examples/FILES.ANS /tmp/demo.html
#   docs/make_web_page_picture.sh /tmp/demo.html docs/web-page.png
# Uses chromium (Debian package chromium) and, for the page's font, fonts-dejavu-core.
#
# Every process it starts ends before it does, however it ends: finished, failed, Chromium out
# of time, or stopped by SIGINT, SIGTERM or SIGHUP (as `timeout` sends).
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

# The page (see docs/ansi_to_html.sh) is 80 columns of 10px and one line of 19.335px per line of
# the file, inside 8px of padding all round; the file's lines stand between <pre> and </pre>.
lines=$(awk '/^<pre>$/ { inside = 1; next } /^<\/pre>$/ { inside = 0 } inside { n++ } END { print n + 0 }' "$page")
if ((lines == 0)); then
  echo "$0: $page holds no lines between <pre> and </pre>: make it with docs/ansi_to_html.sh" >&2
  exit 1
fi
# The window, and so the picture, holds at most the first 200 lines (3,883 pixels): the time
# and memory Chromium takes to draw and encode it grow with the window's area, and a window of
# a whole long list (9,700 lines are 187,566 pixels) did not finish in two minutes. The top of
# the list is what a picture of it is for.
max_lines=200
shown=$((lines < max_lines ? lines : max_lines))
width=$((80 * 10 + 16))
height=$(((shown * 19335 + 999) / 1000 + 16))
# Chromium's own time: enough for a window of that size on a slow machine.
seconds=60

# Chromium is started in a session of its own, led by `timeout`, so that its process group
# (browser, zygotes, renderers, GPU process) ends by that group's id. Its crash handlers start
# sessions of their own; they are found by the profile's folder, which their command lines name.
work=$(mktemp -d -t make_web_page_picture.XXXXXXXXXX)
group=""
end_chromium() {
  [[ -n $group ]] || return 0
  kill -KILL -- "-$group" 2>/dev/null || true
  wait "$group" 2>/dev/null || true
  # The folder's name is the template's letters, "_" and "." and then letters and digits;
  # "." is its only character that pgrep's pattern reads otherwise.
  local name=${work##*/}
  local pattern=${name//./[.]}/ others
  for ((tries = 0; tries < 50; tries++)); do
    others=$(pgrep -f -- "$pattern") || others=""
    if [[ -n $others ]]; then
      # shellcheck disable=SC2086 # one process id a word
      kill -KILL $others 2>/dev/null || true
    elif ! kill -0 -- "-$group" 2>/dev/null; then
      break
    fi
    sleep 0.1
  done
  group=""
}
# Once ending, a second signal waits until all is ended.
trap 'trap "" HUP INT TERM; end_chromium; rm -rf -- "$work"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# A profile of its own, and nothing started that would reach out to the network. Its home,
# settings and temporary folders are the work folder too, so that it writes nowhere else, even
# when it is ended before it can clean up.
flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
  --disable-component-update --disable-sync --hide-scrollbars
  --user-data-dir="$work/profile" --window-size="$width,$height"
  --screenshot="$work/picture.png")
# Chromium's sandbox refuses to start as root.
if ((EUID == 0)); then
  flags+=(--no-sandbox)
fi
# The page's address: each byte of its path but letters, digits and - . _ ~ / percent-encoded,
# so that a name holding "#", "?" or "%" is not read as a fragment, a query or an escape.
file_url() {
  local LC_ALL=C path byte i
  path=$(realpath -- "$1")
  url=file://
  for ((i = 0; i < ${#path}; i++)); do
    byte=${path:i:1}
    case $byte in
      [A-Za-z0-9._~/-]) url+=$byte ;;
      *) url+=$(printf '%%%02X' "'$byte") ;;
    esac
  done
}
file_url "$page"
HOME=$work XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache TMPDIR=$work \
  setsid timeout --kill-after=5 "$seconds" chromium "${flags[@]}" "$url" \
  </dev/null >"$work/chromium.log" 2>&1 &
group=$!
# A signal ends the wait at once, and its trap ends Chromium.
status=0
wait "$group" || status=$?
end_chromium
if ((status == 124 || status == 137)); then
  echo "$0: chromium made no picture in $seconds seconds" >&2
  exit 1
fi
if ((status != 0)) || [[ ! -s $work/picture.png ]]; then
  cat "$work/chromium.log" >&2
  echo "$0: chromium made no picture" >&2
  exit 1
fi
mv -- "$work/picture.png" "$picture"
if ((shown < lines)); then
  echo "$picture: ${width}x${height}, the first $shown of $lines lines"
else
  echo "$picture: ${width}x${height}"
fi
