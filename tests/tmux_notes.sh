#!/usr/bin/env bash
# In a real terminal (tmux, 80x25): an interactive quote run whose current-
# quotes database is unavailable ends on the retrieval notes screen with the
# single problem message; a key returns to the menu with the run abandoned.
# usage: tmux_notes.sh BINDIR
set -euo pipefail
bin=$1
work=$(mktemp -d)
sock="qmnotes$$"
. "$(dirname "$0")/tmux_lib.sh"

"$bin/hub" init "$work/pkg" >/dev/null
cat >"$work/run.sh" <<RUN
export QMLINK_COM1="exec:$bin/qmhost --stdio --connect-delay 0.5 --no-enter=RQT"
"$bin/hub" run "$work/pkg" --task C
echo "hub done"
sleep 600
RUN
start_session "$work/run.sh"
wait_for "Select the number to dial (1/2)" 10
keys 1
wait_for "Problem with update session." 90
screen | grep -qF "//RQT not available. Retry later." || fail "no problem message"
screen | grep -qF "Press any key to return to menu." || fail "no key prompt"
keys x
wait_for "hub done" 30
screen | grep -q 'TaskRecord   ""' || fail "an abandoned run must hand back an empty record"
screen | grep -q 'AbortMark    ""' || fail "the abort mark must be emptied"
echo "ok: the notes screen in tmux"
