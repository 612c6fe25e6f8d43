#!/bin/sh
# Line coverage that the fuzz corpora under build-fuzz/corpus/ reach, per source file of the
# program (clang's source-based coverage; run tests/fuzz/run_fuzzers.sh first).
#
#   tests/fuzz/fuzz_coverage.sh [TARGET...]
set -eu

targets=${*:-text_to_number resolve_path line_reader whole_run description_files tsv_reader archive_description}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build-fuzz-coverage
flags="-fprofile-instr-generate -fcoverage-mapping"

CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVARNOX_FUZZ=ON -DVARNOX_TESTS=OFF -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$build" -j2 >/dev/null

for target in $targets; do
  corpus=$root/build-fuzz/corpus/$target
  [ -d "$corpus" ] || { echo "no corpus for $target: run tests/fuzz/run_fuzzers.sh first" >&2; exit 1; }
  rm -f "$build/$target".profraw
  LLVM_PROFILE_FILE="$build/$target.profraw" "$build/fuzz_$target" -runs=0 "$corpus" >/dev/null 2>&1
  llvm-profdata merge -sparse "$build/$target.profraw" -o "$build/$target.profdata"
  echo "== $target"
  llvm-cov report "$build/fuzz_$target" -instr-profile="$build/$target.profdata" \
    -ignore-filename-regex='(tests/|platform/fake_|/usr/)' | awk 'NR <= 2 || /TOTAL/ || $10 + 0 > 0'
done
