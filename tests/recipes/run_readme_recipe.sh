#!/usr/bin/env bash
# Runs one of the README's file base recipes exactly as the README writes it, on a small base
# made here to that board program's own schema, then colours the list it made: the recipe's
# pipe and varnox must each end with status 0 and write nothing on standard error, and the list
# must hold what the base holds, line for line (NAME_expected.txt, in UTF-8, in order; the
# preamble and the date of the run are left out). The README marks each recipe's block with
#   <!-- recipe NAME -->  ...  <!-- /recipe -->
# and a README without that block, or with a line in it that is not four blanks in, fails the
# test: the recipe run here is the one a sysop copies. CTest runs it as readme_recipe_NAME.
#
# The bases follow each program's own sources. enigma_file_base.sql names its own (ENiGMA½
# 0.1.0-beta, NuSkooler/enigma-bbs core/database.js and core/file_entry.js). JSON takes no
# comment, so synchronet_files.json's are named here: SynchronetBBS/sbbs exec/filelist.js, whose
# -json writes JSON.stringify of FileBase.get_list's objects with "dir" (the directory's code)
# added and a line break put before "extdesc", and whose -utf8 makes the texts UTF-8;
# src/sbbs3/js_filebase.c, set_file_properties, for the properties' names and kinds ("from" the
# uploader, "time" the file's date in Unix seconds, "times_downloaded", each left out when empty
# or 0 at that detail); and the manual, https://wiki.synchro.net/module:filelist.
#
# Usage: run_readme_recipe.sh enigma|synchronet SOURCE_DIR VARNOX_LIST VARNOX
# Exit status 77, CTest's skip, when the recipe's tool (sqlite3, jq) is not installed.
set -euo pipefail

if (($# != 4)); then
  echo "usage: $0 enigma|synchronet SOURCE_DIR VARNOX_LIST VARNOX" >&2
  exit 2
fi
recipe=$1
source_dir=$2
varnox_list=$3
varnox=$4
here=$source_dir/tests/recipes

fail() {
  echo "readme recipe $recipe: $*" >&2
  exit 1
}

case $recipe in
  enigma) tool=sqlite3 ;;
  synchronet) tool=jq ;;
  *)
    echo "$0: no recipe $recipe" >&2
    exit 2
    ;;
esac
if ! command -v "$tool" >/dev/null; then
  echo "readme recipe $recipe: skipped, $tool is not installed (Debian: apt-get install $tool)"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT

# The block between the markers, the four blanks of its indent taken off.
block=$(awk -v start="<!-- recipe $recipe -->" '
  $0 == start { inside = 1; found = 1; next }
  inside && $0 == "<!-- /recipe -->" { inside = 0; closed = 1; next }
  inside && !/^    / { bad = 1 }
  inside { print substr($0, 5) }
  END { exit !(found && closed && !bad) }
' "$source_dir/README.md") ||
  fail "README.md has no block <!-- recipe $recipe --> ... <!-- /recipe --> of lines four blanks in"

# The board's base where the recipe looks for it.
case $recipe in
  enigma)
    mkdir "$work/db"
    sqlite3 "$work/db/file.sqlite3" <"$here/enigma_file_base.sql"
    ;;
  synchronet)
    cp "$here/synchronet_files.json" "$work/files.json"
    ;;
esac

# The recipe names the programs as installed; the built ones stand in for them. Any part of
# its pipe that fails fails the test. Dates are taken by the calendar of UTC.
mkdir "$work/bin"
ln -s "$varnox_list" "$work/bin/varnox-list"
status=0
(cd "$work" && PATH="$work/bin:$PATH" TZ=UTC bash -o pipefail -c "$block") \
  >"$work/recipe.out" 2>"$work/recipe.err" || status=$?
((status == 0)) || fail "the recipe ended with status $status: $(cat "$work/recipe.err")"
[[ ! -s $work/recipe.err ]] || fail "the recipe wrote on standard error: $(cat "$work/recipe.err")"
[[ ! -s $work/recipe.out ]] || fail "the recipe wrote on standard output: $(cat "$work/recipe.out")"
[[ -s $work/FILES.TXT ]] || fail "the recipe made no FILES.TXT"

# Every expected line, in its order, among the list's lines.
iconv -f CP437 -t UTF-8 "$work/FILES.TXT" | tr -d '\r' >"$work/list.txt"
awk '
  NR == FNR { want[++wanted] = $0; next }
  next_line <= wanted && $0 == want[next_line] { ++next_line }
  END {
    if (next_line <= wanted) {
      print "the list lacks, after the lines before it, this line:\n" want[next_line]
      exit 1
    }
  }
' next_line=1 "$here/${recipe}_expected.txt" "$work/list.txt" >"$work/missing" ||
  fail "$(cat "$work/missing")"$'\n'"the list:"$'\n'"$(cat "$work/list.txt")"

# varnox colours it.
printf 'The Pralund BBS\r\n' >"$work/HEADER.TXT"
printf '%s\r\n' HEADER.TXT FILES.TXT FILES.ANS 9 14 15 11 7 3 10 15 >"$work/LIST.CFG"
status=0
(cd "$work" && "$varnox" LIST.CFG) <"/dev/null" >"$work/screen.txt" 2>"$work/varnox.err" ||
  status=$?
((status == 0)) || fail "varnox ended with status $status: $(cat "$work/varnox.err")"
[[ ! -s $work/varnox.err ]] || fail "varnox wrote on standard error: $(cat "$work/varnox.err")"
grep -q 'Done!' "$work/screen.txt" || fail "varnox did not show Done!"
grep -q 'PKZ204G.EXE' "$work/FILES.ANS" || fail "FILES.ANS does not hold PKZ204G.EXE"
echo "readme recipe $recipe: the list holds the base, and varnox coloured it"
