#!/usr/bin/env bash
# In a real terminal (tmux, 80x25): an interactive quote run whose current-
# quotes database is unavailable ends on the retrieval notes screen with the
# single problem message; a key returns to the menu with the run abandoned.
# usage: tmux_notes.sh BINDIR
set -euo pipefail
bin=$1
command -v tmux >/dev/null || { echo "tmux is not installed" >&2; exit 1; }
work=$(mktemp -d)
sock="qmnotes$$"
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
export QMLINK_COM1="exec:$bin/qmhost --stdio --connect-delay 0.5 --no-enter=RQT"
"$bin/hub" run "$work/pkg" --task C
echo "hub done"
sleep 600
RUN
tmux -L "$sock" new-session -d -x 80 -y 25 -s qm "bash $work/run.sh"
wait_for "Select the number to dial (1/2)" 10
tmux -L "$sock" send-keys -t qm 1
wait_for "Problem with update session." 90
screen | grep -qF "//RQT not available. Retry later." || { echo "FAIL: no problem message" >&2; screen >&2; exit 1; }
screen | grep -qF "Press any key to return to menu." || { echo "FAIL: no key prompt" >&2; screen >&2; exit 1; }
tmux -L "$sock" send-keys -t qm x
wait_for "hub done" 30
screen | grep -q 'TaskRecord   ""' || { echo "FAIL: an abandoned run must hand back an empty record" >&2; screen >&2; exit 1; }
screen | grep -q 'AbortMark    ""' || { echo "FAIL: the abort mark must be emptied" >&2; screen >&2; exit 1; }
echo "ok: the notes screen in tmux"
