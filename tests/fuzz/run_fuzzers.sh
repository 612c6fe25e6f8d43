#!/bin/sh
# Builds the libFuzzer targets with AddressSanitizer and UndefinedBehaviorSanitizer (clang),
# together with the tests so that they are held to the same compiler, and runs each target for a
# while, two at a time.
#
#   tests/fuzz/run_fuzzers.sh [SECONDS_PER_TARGET [TARGET...]]
#   tests/fuzz/run_fuzzers.sh --runs N [TARGET...]
#
# Targets: text_to_number resolve_path line_reader whole_run description_files tsv_reader
# archive_description (all by default). Each starts from
# the seeds made from examples/ and the tests' fixtures, the inputs in tests/fuzz/regressions/
# and the corpus of earlier runs. The growing corpus, the logs and any failing input
# ("crash-...", "leak-...", "timeout-...") are under build-fuzz/. An input that failed belongs
# in tests/fuzz/regressions/TARGET/ once it is fixed; the ordinary tests replay it.
#
# With --runs, each target tries exactly N inputs from a fixed random seed, starting from the
# seeds and the regressions alone (in build-fuzz/fixed/, made afresh) and leaving the growing
# corpus as it is: every such run tries the same inputs, so a failure in it is one that anybody
# gets again with the same command. CI makes this short run.
set -eu

runs=
if [ "${1:-}" = --runs ]; then
  runs=${2:?"--runs needs a number of inputs"}
  shift 2
else
  seconds=${1:-60}
  [ $# -gt 0 ] && shift
fi
targets=${*:-text_to_number resolve_path line_reader whole_run description_files tsv_reader archive_description}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build-fuzz

CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVARNOX_FUZZ=ON -DVARNOX_SANITIZE=ON -DVARNOX_TESTS=ON >/dev/null
cmake --build "$build" -j2

max_len() {
  case $1 in
    text_to_number) echo 600 ;;
    resolve_path) echo 400 ;;
    line_reader) echo 70000 ;;
    whole_run) echo 16384 ;;
    description_files) echo 8192 ;;
    tsv_reader) echo 8192 ;;
    archive_description) echo 16384 ;;
  esac
}

# Compared values feed libFuzzer's mutations, and some of them are addresses (the standard
# library orders pointers as integers), so a fixed seed alone does not give the same inputs
# twice. The short run also keeps the stack and the heap where they were: no address
# randomization, an empty environment, paths relative to the build directory, no function names
# looked up while it runs, no files picked up from its corpus directory; and it hands libFuzzer
# the first inputs as a sorted list, not as a directory, whose order is the file system's.
launch=
if [ -n "$runs" ]; then
  if setarch "$(uname -m)" -R true 2>/dev/null; then
    launch="env -i setarch $(uname -m) -R"
  else
    echo "run_fuzzers.sh: address randomization cannot be turned off here; the inputs may vary" >&2
    launch="env -i"
  fi
fi

# Puts the first inputs of a target into a directory: the seeds and the regressions.
first_inputs() {
  mkdir -p "$2"
  "$build/make_fuzz_seeds" "$1" "$root" "$2"
  if [ -d "$root/tests/fuzz/regressions/$1" ]; then
    cp "$root/tests/fuzz/regressions/$1"/* "$2"/
  fi
}

run_one() {
  target=$1
  if [ -n "$runs" ]; then
    seeds=fixed/seeds/$target
    corpus=fixed/corpus/$target
    rm -rf "${build:?}/$seeds" "${build:?}/$corpus"
    first_inputs "$target" "$build/$seeds"
    (cd "$build" && find "$seeds" -mindepth 1 -maxdepth 1 ! -name '.*' | LC_ALL=C sort |
      paste -sd, - | tr -d "\n") \
      >"$build/fixed/$target.list"
    length="-runs=$runs -seed=1 -reload=0 -print_funcs=0 -seed_inputs=@fixed/$target.list"
  else
    corpus=corpus/$target
    first_inputs "$target" "$build/$corpus"
    length="-max_total_time=$seconds"
  fi
  mkdir -p "$build/$corpus" "$build/artifacts/$target" "$build/logs"
  log=$build/logs/$target.log
  # $length holds several options, split into words on purpose.
  # shellcheck disable=SC2086
  if (cd "$build" && $launch "./fuzz_$target" "$corpus" $length -timeout=10 -rss_limit_mb=2048 \
    -max_len="$(max_len "$target")" -print_final_stats=1 \
    -artifact_prefix="artifacts/$target/") >"$log" 2>&1; then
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
running=0
for target in $targets; do
  run_one "$target" &
  pids="$pids $!"
  running=$((running + 1))
  if [ "$running" -ge 2 ]; then
    for pid in $pids; do wait "$pid" || status=1; done
    pids=""
    running=0
  fi
done
for pid in $pids; do wait "$pid" || status=1; done
exit $status
