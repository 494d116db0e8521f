#!/usr/bin/env bash
# Builds everything, creates a sample package in a temporary folder (issues of
# all eight types, some flagged for news), and runs one automated quote run
# through Telenet against the embedded service host. Then shows quotes.dat,
# headline.dat and the autolog.dat line, and where they are.
set -euo pipefail
cd "$(dirname "$0")"
tools/build.sh >/dev/null
bin="$PWD/build/bin"
pkg="$(mktemp -d "${TMPDIR:-/tmp}/qmlink-demo.XXXXXX")"
"$bin/hub" init "$pkg"
export QMLINK_SCREEN="$pkg/screen.txt"
echo "pricing the sample issues through Telenet on the service host (about 15 seconds)..."
"$bin/hub" run "$pkg" --task C --auto </dev/null
for f in quotes.dat headline.dat autolog.dat; do
  echo
  echo "--- $pkg/$f"
  if [ -f "$pkg/$f" ]; then tr -d '\r' <"$pkg/$f"; echo; else echo "(not written)"; fi
done
echo
echo "the package is in $pkg (the run's screens are in screen.txt)"
