#!/usr/bin/env bash
# End to end, at the real speed of the line: a whole quote run of the sample
# package against a host that sends no faster than 2400 baud, the speed of
# the block's BaudCode "2", so that the program's waits for each reply and
# its line limits meet replies that take seconds to arrive, as they did on a
# modem. The files must come out as those of an unpaced run.
# usage: e2e_paced.sh BINDIR
set -euo pipefail
bin=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/*.out; do echo "== $f" >&2; cat "$f" >&2; done
  [ -f "$work/paced/screen.txt" ] && tail -26 "$work/paced/screen.txt" >&2
  exit 1
}
host="$bin/qmhost --stdio --connect-delay 0.5 --today 2026-12-22"
date=12/22/26

for run in unpaced paced; do
  "$bin/hub" init "$work/$run" --date 12/22/26 >/dev/null
  grep -q '"BaudCode": "2"' "$work/$run/block.json" || fail "the sample block is not set for 2400 baud"
done

QMLINK_COM1="exec:$host" timeout 120 "$bin/hub" run "$work/unpaced" --task C --date $date --auto \
  </dev/null >"$work/unpaced.out" 2>&1 || fail "the unpaced run failed"

start=$(date +%s)
QMLINK_COM1="exec:$host --pace 2400" QMLINK_SCREEN="$work/paced/screen.txt" timeout 240 \
  "$bin/hub" run "$work/paced" --task C --date $date --auto </dev/null >"$work/paced.out" 2>&1 ||
  fail "the paced run failed"
seconds=$(($(date +%s) - start))

grep -q '^qmlink ended with status 0$' "$work/paced.out" || fail "qmlink did not end well"
[ ! -e "$work/paced/data/lastupdt.dat" ] || fail "the paced run stopped early"
grep -q "Retrieval complete." "$work/paced/autolog.dat" || fail "the paced run logged no completion"
[ -s "$work/unpaced/quotes.dat" ] || fail "the unpaced run priced nothing"
for f in quotes.dat headline.dat; do
  [ -e "$work/unpaced/$f" ] || [ ! -e "$work/paced/$f" ] || fail "only the paced run wrote $f"
  [ -e "$work/unpaced/$f" ] || continue
  cmp -s "$work/unpaced/$f" "$work/paced/$f" || {
    diff <(tr -d '\r' <"$work/unpaced/$f") <(tr -d '\r' <"$work/paced/$f") >"$work/diff.out" || true
    fail "$f differs at 2400 baud"
  }
done
echo "ok: a quote run at 2400 baud wrote the unpaced run's files ($(wc -l <"$work/paced/quotes.dat") quote lines, ${seconds} s)"
