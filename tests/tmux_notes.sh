#!/usr/bin/env bash
# In a real terminal (tmux, 80x25), the retrieval notes screen of real runs:
# an interactive quote run whose current-quotes database is unavailable ends
# with the single problem message, and a key returns to the menu with the run
# abandoned; a history run with notes lists them, shows the three explanation
# screens and goes back to the notes, and Esc returns to the menu.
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

# A history run whose quote-history and futures databases are down: its
# notes name each issue.
cat >"$work/run2.sh" <<RUN
export QMLINK_COM1="exec:$bin/qmhost --stdio --connect-delay 0.5 --unavailable=PV,FUTURES"
"$bin/hub" history "$work/pkg" --period D IBM CRUDE XOM
echo "second done"
sleep 600
RUN
# A server of its own: a killed server may still be going away.
tmux -L "$sock" kill-server
sock="${sock}b"
start_session "$work/run2.sh"
wait_for "Select the number to dial (1/2)" 10
keys 1
wait_for "Retrieval Notes" 90
screen | grep -qE "^ IBM_DS +//PV not available +CRUDE_DV +//FUTURES not available" ||
  fail "the notes of the history run"
screen | grep -qF "<E>xplanations" || fail "no footer"
keys E
wait_for "Explanation/Solution" 10
wait_for "Press any key for additional messages" 10
keys x
wait_for "symbol in error" 10
keys x
wait_for "split basis unknown" 10
wait_for "Press any key to return to the notes" 10
keys x
wait_for "Retrieval Notes" 10
keys Escape
wait_for "second done" 30
screen | grep -qE "^IBM D: 0 records before, 0 now" || fail "hub's summary of the history run"
screen | grep -qF "stopped early" || fail "the pending entries"
echo "ok: the notes screen in tmux"
