#!/usr/bin/env bash
# End to end, in real time over TCP: `hub history` fetches the sample
# package's price history from qmhost, `hub show` reads it back as CSV; the
# same run broken off by the host dropping the carrier, then resumed with
# `hub run --resume` until lastupdt.dat is gone, leaves the issue file and
# every price history file byte for byte as the unbroken run's.
# usage: e2e_history.sh BINDIR
set -euo pipefail
bin=$1
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/*.out "$work"/*.log; do [ -f "$f" ] && { echo "== $f" >&2; tail -40 "$f" >&2; }; done
  exit 1
}

# Starts a qmhost on a free port of 127.0.0.1; its address in $address.
start_host() {
  local name=$1
  shift
  "$bin/qmhost" --listen 127.0.0.1:0 --connect-delay 0.5 "$@" >"$work/$name.host.out" \
    2>"$work/$name.host.log" &
  pids+=($!)
  address=""
  for _ in $(seq 100); do
    address=$(sed -n 's/.*listening on \([0-9.]*:[0-9]*\).*/\1/p' "$work/$name.host.out")
    [ -n "$address" ] && return
    sleep 0.05
  done
  fail "qmhost $name did not say where it listens"
}

start_host sound
sound=$address
start_host breaking --drop-after 25
breaking=$address

"$bin/hub" init "$work/whole" >/dev/null
QMLINK_COM1="tcp:$sound" timeout 300 "$bin/hub" history "$work/whole" --auto \
  </dev/null >"$work/whole.out" 2>&1 || fail "the unbroken history run failed"
[ ! -e "$work/whole/data/lastupdt.dat" ] || fail "the unbroken run left entries to fetch"
grep -q "^IBM D: 0 records before, [1-9][0-9]* now" "$work/whole.out" || fail "IBM's daily history is empty"
grep -q "^XOM M: 0 records before, [1-9][0-9]* now" "$work/whole.out" || fail "XOM's monthly history is empty"
grep -q "^CRUDE D: 0 records before, [1-9][0-9]* now" "$work/whole.out" || fail "CRUDE's history is empty"

"$bin/hub" show "$work/whole" IBM --csv >"$work/ibm.csv" || fail "hub show failed"
head -1 "$work/ibm.csv" | grep -q $'^date,high,low,close,volume\r$' || fail "no CSV header row"
rows=$(($(wc -l <"$work/ibm.csv") - 1))
grep -q "^IBM D: 0 records before, $rows now" "$work/whole.out" || fail "the CSV has $rows rows"

"$bin/hub" init "$work/broken" >/dev/null
status=0
QMLINK_COM1="tcp:$breaking" timeout 300 "$bin/hub" history "$work/broken" --auto \
  </dev/null >"$work/broken.out" 2>&1 || status=$?
[ "$status" -eq 3 ] || fail "the broken run ended with status $status, not 3 (stopped early)"
[ -e "$work/broken/data/lastupdt.dat" ] || fail "the broken run left no record to resume from"
for round in 1 2 3 4 5; do
  [ -e "$work/broken/data/lastupdt.dat" ] || break
  QMLINK_COM1="tcp:$sound" timeout 300 "$bin/hub" run "$work/broken" --resume --auto \
    </dev/null >"$work/resume$round.out" 2>&1 || fail "resume $round failed"
done
[ ! -e "$work/broken/data/lastupdt.dat" ] || fail "the resumed runs never completed"

cmp "$work/whole/issues.dat" "$work/broken/issues.dat" || fail "the issue files differ"
(cd "$work/whole/history" && ls) >"$work/whole.files"
(cd "$work/broken/history" && ls) >"$work/broken.files"
diff "$work/whole.files" "$work/broken.files" >/dev/null || fail "the history folders hold other files"
for f in $(cat "$work/whole.files"); do
  cmp "$work/whole/history/$f" "$work/broken/history/$f" || fail "history/$f differs"
done
echo "ok: $(wc -l <"$work/whole.files") price history files, broken and resumed equal to the unbroken run's"
