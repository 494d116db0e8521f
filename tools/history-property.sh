#!/usr/bin/env bash
# The long form of the history property test (tests/harness/
# history_property_test.cc): every history file held row by row against the
# service host's market after runs of every kind of issue (a stock of a
# user's CSV file, --data-dir, among them) arriving every way,
# with every point of the sweeps (a kill before every file operation, a full
# disk at every write, a break at every request, every page cut at every byte
# offset) and more seeds than the suite's short form. It prints each way's
# figure (rows checked, rows differing, runs) and fails when a row differs.
# Some tens of minutes on one core.
#
# usage: tools/history-property.sh [BUILD_DIR] [GTEST_FILTER]
#   BUILD_DIR     a configured build (build by default); harness_tests is built
#   GTEST_FILTER  the ways to run, e.g. '*Kill*' (all of them by default)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
filter=${2:-*}
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target harness_tests -j4 >/dev/null
QM_HISTORY_PROPERTY=long "$build/tests/harness_tests" --gtest_filter="HistoryPropertyTest.$filter" |
  grep -v '^\[ *\(RUN\|OK\) *\]'
