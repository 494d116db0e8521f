#!/usr/bin/env bash
# In a real terminal (tmux) too small for the 80x25 screen: qmlink says so
# instead of drawing a clipped box, and once the terminal is made 80x25 it
# draws the dial menu whole; Esc there hands back.
# usage: tmux_small_terminal.sh BINDIR
set -euo pipefail
bin=$1
work=$(mktemp -d)
sock="qmsmall$$"
. "$(dirname "$0")/tmux_lib.sh"

"$bin/hub" init "$work/pkg" >/dev/null
cat >"$work/run.sh" <<RUN
"$bin/hub" run "$work/pkg" --task n
echo "hub done: \$?"
sleep 600
RUN
tmux -L "$sock" new-session -d -x 60 -y 20 -s qm "bash $work/run.sh"
wait_for "needs 80x25, this terminal is 60x20" 10
screen | grep -qF "Select the number" && fail "the menu was drawn clipped"
tmux -L "$sock" resize-window -t qm -x 80 -y 25
wait_for "Select the number to dial (1/2)" 10
screen | grep -qF "needs 80x25" && fail "the note stayed after the resize"
screen | grep -qF -- "- Access Quenmarke -" || fail "the title is not drawn"
[ "$(screen | grep -c '')" -ge 25 ] || fail "fewer than 25 rows"
keys Escape
wait_for "hub done: 1" 30

# A stop signal while the terminal is too small ends the run at once, as Esc
# would, instead of waiting for a resize until hub's grace time runs out.
tmux -L "$sock" kill-server
sock="${sock}s"
tmux -L "$sock" new-session -d -x 60 -y 20 -s qm "bash $work/run.sh"
wait_for "needs 80x25, this terminal is 60x20" 10
hub_pid=$(pgrep -f "hub run $work/pkg" | head -1)
[ -n "$hub_pid" ] || fail "no hub"
kill -TERM "$hub_pid"
wait_for "hub done:" 10
screen | grep -qF "was killed" && fail "qmlink did not hand back on SIGTERM"

# Standard input a terminal, standard output a file: said once, on standard
# error, that nothing is drawn; the keys are read raw, as on the screen: "1"
# at the dial menu, with no Enter after it and not echoed, dials.
tmux -L "$sock" kill-server
sock="${sock}b"
cat >"$work/run2.sh" <<RUN
QMLINK_SCREEN="$work/screen.txt" QMLINK_COM1="exec:$bin/qmhost --stdio --connect-delay 0.3" "$bin/hub" run "$work/pkg" --task n >"$work/out.txt"
echo "second done"
sleep 600
RUN
start_session "$work/run2.sh"
wait_for "the run is headless" 10
[ "$(screen | grep -c "the run is headless")" -eq 1 ] || fail "not said once"
keys 1
# The run logs on and off and asks for a key at its closing message.
for _ in $(seq 600); do grep -qF "Press any key for menu." "$work/screen.txt" 2>/dev/null && break; sleep 0.1; done
grep -qF "Press any key for menu." "$work/screen.txt" || fail "the key did not dial"
keys x
wait_for "second done" 30
screen | grep -qxF "1" && fail "the key was echoed"
grep -qF "outcome      complete (exit 0)" "$work/out.txt" || fail "the key did not dial: $(cat "$work/out.txt")"
echo "ok: a small terminal is named, the screen drawn whole after a resize, SIGTERM ends the wait; a headless run says so and reads its keys raw"
