#!/usr/bin/env bash
# Runs every fuzz target on its committed corpus for a bounded number of
# inputs (QM_FUZZ_RUNS each, 100000 by default: some seconds a target) from a
# fixed seed, as CI does, so that a run that passed here passes there; fails
# on the first crash, hang or leak. tools/fuzz.sh runs one target for longer.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${QM_FUZZ_RUNS:-100000}
for target in $(tools/fuzz.sh --list); do
  tools/fuzz.sh "$target" --runs "$runs"
done
