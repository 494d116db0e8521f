#!/usr/bin/env bash
# Builds everything, creates a sample package in a temporary folder and runs
# one automated run of qmlink against the embedded service host.
set -euo pipefail
cd "$(dirname "$0")"
tools/build.sh >/dev/null
bin="$PWD/build/bin"
pkg="$(mktemp -d "${TMPDIR:-/tmp}/qmlink-demo.XXXXXX")"
"$bin/hub" init "$pkg"
"$bin/hub" run "$pkg" --task n --auto </dev/null
echo "the package is in $pkg"
