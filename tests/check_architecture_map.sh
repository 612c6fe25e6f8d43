#!/usr/bin/env bash
# Holds docs/ARCHITECTURE.md and the tree to each other. A path in the map is written in
# backticks from the root: a file (`driver/run_driver.cpp`), a folder (`tests/support/`) or a
# pattern (`tests/fuzz/check_*.cpp`); any span in backticks without a blank that holds a / or
# a . is taken for one, unless it is a system header (`<unistd.h>`). The check fails on
# - a path the map names that matches nothing in the tree (a file renamed or removed);
# - a file's name outside backticks (word.cpp, word.sh, ...), which would escape the rule above;
# - a folder that holds a tracked file but has no line in the map: a list item that begins with
#   the folder, or a pattern of folders, in backticks ("- `services/files/`: ...").
# Run from anywhere; exits 1 with what does not hold.
set -u
cd "$(dirname "$0")/.." || exit 1

map=docs/ARCHITECTURE.md
status=0
fail() {
  echo "$map: $*"
  status=1
}

# The tree: every tracked file, and every folder above one with a / at its end.
mapfile -t files < <(git ls-files)
mapfile -t folders < <(printf '%s\n' "${files[@]}" |
  awk -F/ '{ path = ""; for (i = 1; i < NF; i++) { path = path $i "/"; print path } }' | sort -u)
inTree() {
  local name
  for name in "${files[@]}" "${folders[@]}"; do
    # shellcheck disable=SC2053 # a pattern in the map matches as one
    [[ $name == $1 ]] && return 0
  done
  return 1
}

# The spans in backticks, and the text around them, read as one line so that a span may wrap.
joined=$(tr '\n' ' ' <"$map")
spans=$(awk -F'`' '{ for (i = 2; i <= NF; i += 2) print $i }' <<<"$joined")
prose=$(awk -F'`' '{ for (i = 1; i <= NF; i += 2) print $i }' <<<"$joined")

while IFS= read -r path; do
  inTree "$path" || fail "names $path, which is not in the tree"
done < <(grep '[./]' <<<"$spans" | grep -v -e ' ' -e '^<' | sort -u)

fileName='\b[A-Za-z0-9_/-]+\.(c|cpp|h|sh|py|md|1|txt|json|sql|service|timer)\b'
while IFS= read -r name; do
  fail "names $name outside backticks: write it as a path from the root, in backticks"
done < <(grep -oE "$fileName" <<<"$prose" | sort -u)

# shellcheck disable=SC2016 # the backticks are the map's, not the shell's
mapfile -t entries < <(sed -nE 's/^- `([^` ]+\/)`.*/\1/p' "$map")
while IFS= read -r folder; do
  named=no
  for entry in "${entries[@]}"; do
    # shellcheck disable=SC2053 # a line for a pattern of folders matches as one
    [[ $folder == $entry ]] && named=yes && break
  done
  [[ $named == yes ]] || fail "has no line for the folder $folder"
done < <(printf '%s\n' "${files[@]}" | sed -n 's|/[^/]*$|/|p' | sort -u)

((status == 0)) && echo "map: every folder has its line, every path named is in the tree"
exit $status
