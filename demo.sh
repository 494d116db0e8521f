#!/usr/bin/env bash
# Builds everything, creates a sample package in a temporary folder and runs
# one automated run of qmlink against the embedded service host, then shows
# the run's last screen and what it handed back.
set -euo pipefail
cd "$(dirname "$0")"
tools/build.sh >/dev/null
bin="$PWD/build/bin"
pkg="$(mktemp -d "${TMPDIR:-/tmp}/qmlink-demo.XXXXXX")"
"$bin/hub" init "$pkg"
export QMLINK_SCREEN="$pkg/screen.txt"
echo "dialling the service host through Telenet (about 20 seconds)..."
"$bin/hub" run "$pkg" --task n --auto </dev/null
echo
echo "the run's last screen:"
tail -n 26 "$pkg/screen.txt" | head -n 25
echo "the package is in $pkg"
