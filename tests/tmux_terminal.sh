#!/usr/bin/env bash
# In a real terminal (tmux, 80x25): a terminal session against the service
# host. Enters the current-quotes database, asks for two stocks, sees their
# quote page, disconnects with "DISC", and finds the pages in the capture file.
# usage: tmux_terminal.sh BINDIR
set -euo pipefail
bin=$1
work=$(mktemp -d)
sock="qmtest$$"
. "$(dirname "$0")/tmux_lib.sh"

"$bin/hub" init "$work/pkg" >/dev/null
cat >"$work/run.sh" <<RUN
export QMLINK_COM1="exec:$bin/qmhost --stdio --connect-delay 0.5"
"$bin/hub" run "$work/pkg" --task T --params 1capture.txt
echo "hub done"
sleep 600
RUN
start_session "$work/run.sh"
wait_for "Select the number to dial (1/2)" 10
keys 1
wait_for "Enter Request:" 60
keys "//RQT" Enter
wait_for "ENTER SYMBOLS" 20
keys "IBM GE" Enter
wait_for "00'S" 20
screen | grep -qE "^ ?GE  " || fail "the quote page holds no line for GE"
keys "DISC" Enter
wait_for "hub done" 30
screen | grep -q "qmlink ended with status 0" || fail "qmlink did not end well"
grep -q "ENTER SYMBOLS" "$work/pkg/capture.txt" && grep -q "^IBM " "$work/pkg/capture.txt" ||
  { echo "FAIL: the page is not in the capture file" >&2; od -c "$work/pkg/capture.txt" >&2; exit 1; }
echo "ok: terminal session in tmux"
