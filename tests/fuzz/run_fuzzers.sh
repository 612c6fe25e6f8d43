#!/bin/sh
# Builds the libFuzzer targets with AddressSanitizer and UndefinedBehaviorSanitizer (clang) and
# runs each one for a while, two at a time.
#
#   tests/fuzz/run_fuzzers.sh [SECONDS_PER_TARGET [TARGET...]]
#
# Targets: text_to_number resolve_path line_reader whole_run (all by default). Each starts from
# the seeds made from examples/ and the tests' fixtures, the inputs in tests/fuzz/regressions/
# and the corpus of earlier runs. The growing corpus, the logs and any failing input
# ("crash-...", "leak-...", "timeout-...") are under build-fuzz/. An input that failed belongs
# in tests/fuzz/regressions/TARGET/ once it is fixed; the ordinary tests replay it.
set -eu

seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=${*:-text_to_number resolve_path line_reader whole_run}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build-fuzz

CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVARNOX_FUZZ=ON -DVARNOX_SANITIZE=ON -DVARNOX_TESTS=OFF >/dev/null
cmake --build "$build" -j2

max_len() {
  case $1 in
    text_to_number) echo 600 ;;
    resolve_path) echo 400 ;;
    line_reader) echo 70000 ;;
    whole_run) echo 16384 ;;
  esac
}

run_one() {
  target=$1
  corpus=$build/corpus/$target
  mkdir -p "$corpus" "$build/artifacts/$target" "$build/logs"
  "$build/make_fuzz_seeds" "$target" "$root" "$corpus"
  if [ -d "$root/tests/fuzz/regressions/$target" ]; then
    cp "$root/tests/fuzz/regressions/$target"/* "$corpus"/
  fi
  log=$build/logs/$target.log
  if "$build/fuzz_$target" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len="$(max_len "$target")" -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$target/" >"$log" 2>&1; then
    result=passed
  else
    result=FAILED
  fi
  # The last status line tells the coverage reached and the size of the corpus.
  echo "$target: $result; $(grep -E '^#[0-9]+' "$log" | tail -1)"
  [ $result = passed ]
}

status=0
pids=""
for target in $targets; do
  run_one "$target" &
  pids="$pids $!"
  if [ "$(echo $pids | wc -w)" -ge 2 ]; then
    for pid in $pids; do wait "$pid" || status=1; done
    pids=""
  fi
done
for pid in $pids; do wait "$pid" || status=1; done
exit $status
