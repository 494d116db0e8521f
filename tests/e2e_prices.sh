#!/usr/bin/env bash
# End to end with the real programs: hub's --prices and Prices setting start
# the service host on a folder of the user's CSV files whose path holds
# blanks, quotes, a "$(...)" and a dash; the quote task's line and every row
# of the history hub shows are the CSV's (as traded; the history in the
# latest shares); a folder with a bad file is named with its line, and
# nothing is run or written.
# usage: e2e_prices.sh BINDIR
set -euo pipefail
bin=$(cd "$1" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/*.out; do [ -f "$f" ] && { echo "== $f" >&2; tail -30 "$f" >&2; }; done
  exit 1
}
cd "$work"

prices="$work/my prices 'q' \$(touch pwned) -v"
mkdir -p "$prices"
cp "$src"/doc/examples/prices/* "$prices/"
printf 'Date,Close\n2026-11-27,12.50\n2026-11-30,12.75\n' >"$prices/CLS.csv"

pkg="$work/pkg"
"$bin/hub" init "$pkg" >/dev/null
: >"$pkg/issues.dat"
for name in ACME WIDG CLS; do "$bin/hub" issues "$pkg" add "$name" --type S >/dev/null; done

"$bin/hub" check "$pkg" --prices "$prices" >check.out 2>&1 || fail "hub check --prices failed"
grep -q '^prices: WIDG.csv: WIDG, stock, 42 days .* (newest first); date from "Date" (mm/dd/yyyy)' check.out ||
  fail "hub check does not say what WIDG.csv gives"
grep -q "^port 1: exec:.* --stdio --data-dir '.*my prices '\\\\''q'\\\\'' \$(touch pwned) -v'" check.out ||
  fail "the line does not pass the folder as one quoted word"

timeout 120 "$bin/hub" run "$pkg" --task C --auto --quiet --prices "$prices" </dev/null >quotes.out 2>&1 ||
  fail "the quote run failed"
acme=$(grep -a '^SACME' "$pkg/quotes.dat") || fail "no quote line of ACME"
last=$(tail -1 "$prices/ACME.csv")
close=$(printf '%.2f' "$(echo "$last" | cut -d, -f5)")
[ "$(echo "$acme" | cut -c11-19 | tr -d ' ')" = "$close" ] || fail "ACME's last is not the CSV's $close: $acme"
grep -aq '^SCLS      12.75      +0.25    12.75    12.75         0  *11/30/26' "$pkg/quotes.dat" ||
  fail "CLS's quote is not its closes: $(grep -a '^SCLS' "$pkg/quotes.dat")"

# The setting: kept, shown, and used when no --prices is given.
"$bin/hub" set "$pkg" Prices "$prices" >/dev/null || fail "hub set Prices failed"
grep -qF "Prices              \"$prices\"" <<<"$("$bin/hub" settings "$pkg")" || fail "hub settings does not show Prices"
timeout 120 "$bin/hub" history "$pkg" ACME WIDG --from 10/01/26 --to 11/30/26 --auto --quiet </dev/null \
  >history.out 2>&1 || fail "the history run failed"
grep -q "^ACME D: 0 records before, 42 now" history.out || fail "ACME's history is not its 42 days"
"$bin/hub" show "$pkg" ACME --csv >acme.csv || fail "hub show failed"
# Every row: the CSV's day, before the split of 11/16/26 at half the price
# and twice the shares (in hundreds).
python3 - "$prices/ACME.csv" acme.csv <<'EOF' || fail "ACME's history differs from its CSV"
import csv, sys
src = list(csv.DictReader(open(sys.argv[1])))
got = list(csv.DictReader(open(sys.argv[2])))
assert len(src) == len(got), (len(src), len(got))
for s, g in zip(src, got):
    f = 0.5 if s["Date"] < "2026-11-16" else 1
    assert g["date"] == s["Date"], (g, s)
    for a, b in (("high", "High"), ("low", "Low"), ("close", "Close")):
        assert abs(float(g[a]) - float(s[b]) * f) < 1e-3, (g, s)
    assert int(g["volume"]) == round(int(int(s["Volume"]) / 100 + 0.5) / f), (g, s)  # hundreds, a half up
print("ok: %d rows" % len(got))
EOF

# A bad file: named with its line; nothing runs, nothing is written.
bad="$work/bad prices"
mkdir -p "$bad"
cp "$src"/doc/examples/prices/* "$bad/"
printf 'Date,Close\n2026-11-30,10\n2026-11-27,x\n' >"$bad/BAD.csv"
cp "$pkg/block.json" block.before
cp "$pkg/runs.log" runs.before
status=0
"$bin/hub" run "$pkg" --task C --auto --prices "$bad" </dev/null >bad.out 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "a bad folder gave status $status, not 1"
grep -qF "hub: the prices in $bad cannot be served; nothing was fetched:" bad.out || fail "no word of the bad folder"
grep -qF "$bad/BAD.csv:3: the close \"x\" is not a price" bad.out || fail "the bad file's line is not named"
cmp -s block.before "$pkg/block.json" || fail "the block was written"
cmp -s runs.before "$pkg/runs.log" || fail "a run was started"
[ ! -e pwned ] && [ ! -e "$pkg/pwned" ] || fail "the folder's name ran a command"
echo "ok: quotes and history served from the CSV files of a folder named with blanks and quotes"
