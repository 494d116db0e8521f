#!/usr/bin/env bash
# End to end, in real time: hub starts qmlink, which logs on to qmhost through
# a network over a real line, runs no task ("n"), disconnects and hands back.
# usage: e2e_logon.sh BINDIR tcp|exec telenet|tymnet
set -euo pipefail
bin=$1 kind=$2 network=$3
work=$(mktemp -d)
host_pid=""
cleanup() {
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/hub.out" ] && cat "$work/hub.out" >&2
  [ -f "$work/screen.txt" ] && tail -26 "$work/screen.txt" >&2
  [ -f "$work/host.log" ] && cat "$work/host.log" >&2
  exit 1
}

case $network in
  telenet) phone=25550102 ;;
  tymnet) phone=15550101 ;;
  *) fail "unknown network $network" ;;
esac
"$bin/hub" init "$work/pkg" >/dev/null

case $kind in
  tcp)
    "$bin/qmhost" --listen 127.0.0.1:0 --connect-delay 0.5 >"$work/host.out" 2>"$work/host.log" &
    host_pid=$!
    for _ in $(seq 100); do
      grep -q "listening on" "$work/host.out" 2>/dev/null && break
      sleep 0.05
    done
    address=$(sed -n 's/.*listening on \([0-9.]*:[0-9]*\).*/\1/p' "$work/host.out")
    [ -n "$address" ] || fail "qmhost did not say where it listens"
    export QMLINK_COM1="tcp:$address"
    ;;
  exec) export QMLINK_COM1="exec:$bin/qmhost --stdio --connect-delay 0.5" ;;
  *) fail "unknown line kind $kind" ;;
esac
export QMLINK_SCREEN="$work/screen.txt"

timeout 120 "$bin/hub" run "$work/pkg" --task n --auto --phone1 "$phone" --phone2 "" \
  </dev/null >"$work/hub.out" 2>&1 || fail "hub run failed"
grep -q '^qmlink ended with status 0$' "$work/hub.out" || fail "qmlink did not end well"
grep -q '^TaskRecord   ""$' "$work/hub.out" || fail "the task record did not come back empty"
grep -q '^AutoRunCount 1$' "$work/hub.out" || fail "the automated run did not log on"
grep -q "Retrieval complete. No problems noted." "$work/screen.txt" || fail "no closing message"
grep -q "ENTER QUERY" "$work/screen.txt" || fail "the service's prompt never showed"
if grep -q "DEMO123456" "$work/screen.txt" "$work/hub.out"; then
  fail "the password reached the screen"
fi
echo "ok: $network over $kind"
