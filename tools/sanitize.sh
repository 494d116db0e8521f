#!/usr/bin/env bash
# Builds the test suite a second time under AddressSanitizer and
# UndefinedBehaviorSanitizer (build-sanitize/) and runs it; any report fails.
# The real-time end-to-end and tmux tests run in the plain build only
# (./test.sh): here they would only repeat what the unit tests cover, slowly.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j"$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-sanitize --output-on-failure -j"$(nproc)" --timeout 600 -E '^(e2e|tmux)\.'
