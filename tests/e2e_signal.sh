#!/usr/bin/env bash
# End to end, in real time: SIGTERM, SIGHUP or SIGINT sent to qmlink in the
# middle of a quote run ends the run as Esc would: the continuation record is
# saved, the block written back (still automated, the note naming the
# signal, in autolog.dat too), the process ends by that signal, hub says 3
# and how to resume, and the resumes that follow give the same quotes as an
# unbroken run.
# usage: e2e_signal.sh BINDIR
set -euo pipefail
bin=$(cd "$1" && pwd)
work=$(mktemp -d)
hub_pid=""
cleanup() {
  [ -z "$hub_pid" ] || kill "$hub_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/*.out; do [ -e "$f" ] && { echo "== $f" >&2; cat "$f" >&2; }; done
  exit 1
}
# Paced, so that the run is still going when the signal comes.
host="$bin/qmhost --stdio --connect-delay 0.5 --today 2026-12-21 --pace 2400"
date=12/21/26
# Starts a command with the stop signals at their defaults: a background job
# of a script starts with SIGINT ignored, which qmlink would then leave so.
with_signals() {
  python3 -c 'import os, signal, sys
for s in (signal.SIGINT, signal.SIGHUP, signal.SIGTERM): signal.signal(s, signal.SIG_DFL)
os.execvp(sys.argv[1], sys.argv[1:])' "$@"
}
lines() {  # the date line, then the quote lines in order of text
  head -n 1 "$1"
  tail -n +2 "$1" | LC_ALL=C sort
}

"$bin/hub" init "$work/whole" --date 12/21/26 >/dev/null
QMLINK_COM1="exec:${host% --pace*}" timeout 300 "$bin/hub" run "$work/whole" --task C --date $date \
  --auto </dev/null >"$work/whole.out" 2>&1 || fail "the unbroken run failed"
lines "$work/whole/quotes.dat" >"$work/whole.lines"

for sig in TERM HUP INT; do
  pkg="$work/$sig"
  "$bin/hub" init "$pkg" --date 12/21/26 >/dev/null
  QMLINK_COM1="exec:$host" with_signals timeout 300 "$bin/hub" run "$pkg" --task C --date $date \
    --auto </dev/null >"$work/$sig.out" 2>&1 &
  hub_pid=$!
  # Some quote lines are written: the run is in the middle of its list.
  for _ in $(seq 1 1200); do
    [ -e "$pkg/quotes.dat" ] && [ "$(wc -l <"$pkg/quotes.dat")" -ge 3 ] && break
    sleep 0.1
  done
  [ -e "$pkg/quotes.dat" ] || fail "$sig: the run never wrote quotes"
  qmlink_pid=$(pgrep -f -x "$bin/qmlink $pkg/block.json" || true)
  [ -n "$qmlink_pid" ] || fail "$sig: no qmlink to stop"
  kill -"$sig" "$qmlink_pid"
  hub_status=0
  wait "$hub_pid" || hub_status=$?
  hub_pid=""
  signo=$(kill -l "$sig")
  grep -qF "qmlink ended with status $((128 + signo))" "$work/$sig.out" ||
    fail "$sig: qmlink did not end by the signal"
  grep -qF "qmlink: stopped by signal $signo" "$work/$sig.out" || fail "$sig: no word of the stop"
  [ -e "$pkg/data/lastupdt.dat" ] || fail "$sig: no continuation record"
  python3 - "$pkg/data/lastupdt.dat" "$pkg/block.json" <<'PY' || fail "$sig: record or block wrong"
import json, sys
record = open(sys.argv[1], 'rb').read()
assert record[:1] == b'X' and len(record) > 9 and (len(record) - 9) % 20 == 0, record
block = json.load(open(sys.argv[2]))
# Written back as after Esc, but as a run to resume: still automated, its
# note the signal's.
assert block['AutoRunCount'] == 1, block['AutoRunCount']
assert 'stopped by SIG' in block['RunNotes'], block['RunNotes']
PY
  [ "$hub_status" = 3 ] || fail "$sig: hub's exit $hub_status, not 3 (stopped early)"
  grep -qF "stopped by SIG$sig; the rest is in data/lastupdt.dat: hub run $pkg --resume --auto" \
    "$work/$sig.out" || fail "$sig: no resume command"
  grep -qF "stopped by SIG$sig" "$pkg/autolog.dat" || fail "$sig: autolog.dat does not name it"
  [ "$(tail -c 2 "$pkg/quotes.dat" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "$sig: a cut line"
  for round in 1 2 3 4; do
    [ -e "$pkg/data/lastupdt.dat" ] || break
    QMLINK_COM1="exec:${host% --pace*}" timeout 300 "$bin/hub" run "$pkg" --resume --auto \
      </dev/null >"$work/$sig.resume$round.out" 2>&1 || fail "$sig: resume $round failed"
  done
  [ ! -e "$pkg/data/lastupdt.dat" ] || fail "$sig: the resumes never completed"
  lines "$pkg/quotes.dat" >"$work/$sig.lines"
  diff "$work/whole.lines" "$work/$sig.lines" >"$work/$sig.diff.out" || fail "$sig: the quotes differ"
  echo "ok: SIG$sig ended the run as Esc, the resume completed it ($(wc -l <"$work/$sig.lines") lines)"
done
