#!/usr/bin/env bash
# Runs every fuzz target for a short, bounded time on its committed corpus
# (QM_FUZZ_SECONDS each, 20 by default), as CI does; fails on the first
# crash, hang or leak. tools/fuzz.sh runs one target for longer.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${QM_FUZZ_SECONDS:-20}
for target in $(tools/fuzz.sh --list); do
  tools/fuzz.sh "$target" "$seconds"
done
