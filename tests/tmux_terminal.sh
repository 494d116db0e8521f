#!/usr/bin/env bash
# In a real terminal (tmux, 80x25): a terminal session against the service
# host. Types a request, sees its page, disconnects with "DISC", and finds the
# pages in the capture file.
# usage: tmux_terminal.sh BINDIR
set -euo pipefail
bin=$1
command -v tmux >/dev/null || { echo "tmux is not installed" >&2; exit 1; }
work=$(mktemp -d)
sock="qmtest$$"
cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
screen() { tmux -L "$sock" capture-pane -p -t qm; }
wait_for() {  # wait_for TEXT SECONDS
  for _ in $(seq $(($2 * 10))); do
    screen | grep -qF "$1" && return 0
    sleep 0.1
  done
  echo "FAIL: \"$1\" never appeared; the screen:" >&2
  screen >&2
  exit 1
}

"$bin/hub" init "$work/pkg" >/dev/null
cat >"$work/run.sh" <<RUN
export QMLINK_COM1="exec:$bin/qmhost --stdio --connect-delay 0.5"
"$bin/hub" run "$work/pkg" --task T --params 1capture.txt
echo "hub done"
sleep 600
RUN
tmux -L "$sock" new-session -d -x 80 -y 25 -s qm "bash $work/run.sh"
wait_for "Select the number to dial (1/2)" 10
tmux -L "$sock" send-keys -t qm 1
wait_for "Enter Request:" 60
tmux -L "$sock" send-keys -t qm "HELLO" Enter
wait_for "INVALID QUERY" 20
tmux -L "$sock" send-keys -t qm "DISC" Enter
wait_for "hub done" 30
screen | grep -q "qmlink ended with status 0" || { echo "FAIL: qmlink did not end well" >&2; screen >&2; exit 1; }
grep -q "HELLO" "$work/pkg/capture.txt" && grep -q "INVALID QUERY" "$work/pkg/capture.txt" ||
  { echo "FAIL: the page is not in the capture file" >&2; od -c "$work/pkg/capture.txt" >&2; exit 1; }
echo "ok: terminal session in tmux"
