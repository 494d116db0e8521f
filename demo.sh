#!/usr/bin/env bash
# Builds everything, creates a sample package in a temporary folder (issues of
# all eight types, some flagged for news, and the history files of some in
# other periods), and runs one automated quote run through Telenet against
# the embedded service host; shows quotes.dat, headline.dat and the
# autolog.dat line. Then a history run of a stock, an average, a futures
# contract and an issue only TICKVAULT has, daily and monthly, and one
# issue's history as a table and as a chart.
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
  if [ -f "$pkg/$f" ]; then
    tr -d '\r' <"$pkg/$f"
    echo
  elif [ "$f" = headline.dat ]; then
    echo "no headlines today (headline.dat is written only when an issue flagged for news had some)"
  else
    echo "(not written)"
  fi
done
echo
echo "fetching the price history of IBM, the Dow Jones industrials, a crude oil"
echo "contract and XOM (from TICKVAULT), daily and monthly (about 20 seconds)..."
"$bin/hub" history "$pkg" --auto IBM DOWIND CRUDE XOM </dev/null
echo
echo "--- IBM's monthly history, the last year (hub show $pkg IBM --period M)"
table=$("$bin/hub" show "$pkg" IBM --period M)
echo "$table" | head -n 2
echo "$table" | tail -n 12
echo
echo "--- and as a chart (hub chart $pkg IBM --period M -o $pkg/IBM-M.png)"
"$bin/hub" chart "$pkg" IBM --period M -o "$pkg/IBM-M.png"
echo
echo "the package is in $pkg (the run's screens are in screen.txt;"
echo "hub show $pkg NAME [--period D|W|M] [--csv | --json | --chart] shows any issue's history,"
echo "hub chart $pkg NAME [--period D|W|M] [-o FILE.png|FILE.svg] draws it)"
