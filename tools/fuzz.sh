#!/usr/bin/env bash
# Runs one fuzz target for a while on its seed corpus.
#   tools/fuzz.sh TARGET [SECONDS] [--keep] [--fork N]
#   tools/fuzz.sh TARGET --runs N      (N inputs from a fixed seed: the same every time)
#   tools/fuzz.sh --list
# TARGET is a name of fuzz/*_fuzz.cc without the suffix (block, wait, ...).
# New inputs the run finds go to a scratch corpus that is thrown away; with
# --keep they are merged into fuzz/corpus/TARGET/. A crash, hang or leak
# leaves its input as build-fuzz/crashes/TARGET-* and the script fails.
# --fork N runs N workers side by side (libFuzzer's fork mode); the count
# of inputs is theirs together. Builds the targets with clang in build-fuzz/
# when needed.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--list" ]; then
  for f in fuzz/*_fuzz.cc; do basename "$f" _fuzz.cc; done
  exit 0
fi
target=${1:?usage: tools/fuzz.sh TARGET [SECONDS] [--keep] [--fork N] (tools/fuzz.sh --list)}
shift
seconds=60
limit=()
keep=0
fork=()
while [ $# -gt 0 ]; do
  case $1 in
    --runs) limit=(-runs="${2:?--runs takes a number}" -seed=1); shift ;;
    --keep) keep=1 ;;
    --fork) fork=(-fork="${2:?--fork takes a number}" -ignore_crashes=0); shift ;;
    *) seconds=$1 ;;
  esac
  shift
done
what="in ${seconds} s"
if [ ${#limit[@]} -eq 0 ]; then
  limit=(-max_total_time="$seconds")
else
  what="from seed 1"
fi
[ -f "fuzz/${target}_fuzz.cc" ] || { echo "fuzz.sh: no target $target (tools/fuzz.sh --list)" >&2; exit 2; }

if [ ! -f build-fuzz/build.ninja ]; then
  tools/setup.sh
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_FUZZ=ON \
    -DCMAKE_CXX_COMPILER=clang++ >/dev/null
fi
cmake --build build-fuzz -j"$(nproc)" --target "fuzz_$target" >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
seeds="fuzz/corpus/$target"
mkdir -p "$seeds" build-fuzz/crashes
dict=()
[ -f "fuzz/dict/$target.dict" ] && dict=(-dict="fuzz/dict/$target.dict")
# fuzz/NAME.options: libFuzzer flags of the target's own, after the common
# ones (a longer -timeout for a target whose longest input is slow, not hung).
options=()
[ -f "fuzz/$target.options" ] && read -ra options <"fuzz/$target.options"
log="build-fuzz/$target.log"
status=0
"build-fuzz/fuzz/fuzz_$target" "$scratch" "$seeds" "${dict[@]}" "${limit[@]}" "${fork[@]}" \
  -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "${options[@]}" \
  -artifact_prefix="build-fuzz/crashes/$target-" >"$log" 2>&1 || status=$?
runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
# Fork mode counts the workers' inputs in its progress lines ("#N: cov: ...").
[ -n "$runs" ] || runs=$(grep -oE '^#[0-9]+:' "$log" | tail -n 1 | tr -d '#:' || true)
[ -n "$runs" ] || runs="?"
if [ "$status" -ne 0 ]; then
  tail -n 40 "$log" >&2
  echo "fuzz $target: FAILED after $runs inputs; the input is in build-fuzz/crashes/" >&2
  exit 1
fi
if [ "$keep" -eq 1 ]; then
  "build-fuzz/fuzz/fuzz_$target" -merge=1 "$seeds" "$scratch" >/dev/null 2>&1
fi
echo "fuzz $target: $runs inputs $what, nothing found"
