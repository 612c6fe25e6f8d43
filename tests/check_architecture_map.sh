#!/usr/bin/env bash
# Holds docs/ARCHITECTURE.md to the tree: every tracked file of the code, test, benchmark and
# documentation folders is named there. A name such as `screen_model.cpp` or `screen_model.h`
# stands for the header, the source and the unit test of that stem together (a unit test
# x_test.cpp stands beside x.cpp). Data (fixtures, golden files, fuzz regressions, examples)
# is named by its folder. Run from anywhere; exits 1 with the files the map does not name.
set -u
cd "$(dirname "$0")/.." || exit 1

map=docs/ARCHITECTURE.md
missing=0
while IFS= read -r path; do
  case $path in
    tests/fixtures/* | tests/golden/* | tests/fuzz/regressions/* | examples/*) continue ;;
    */*) ;;
    *) continue ;;  # the root's files: README, LICENSE, CMakeLists.txt and the dot files
  esac
  [[ $path == "$map" ]] && continue
  name=${path##*/}
  stem=${name%.*}
  stem=${stem%_test}
  if ! grep -qF -- "$name" "$map" && ! grep -qE -- "(^|[^a-z0-9_])${stem}(\.|_test)" "$map"; then
    echo "$map does not name $path"
    missing=1
  fi
done < <(git ls-files)
exit "$missing"
