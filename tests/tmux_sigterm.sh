#!/usr/bin/env bash
# In a real terminal (tmux, 80x25): SIGTERM to hub during a run on line ends
# qmlink, which gives the terminal back as it found it; hub reports and ends.
# usage: tmux_sigterm.sh BINDIR
set -euo pipefail
bin=$1
work=$(mktemp -d)
sock="qmterm$$"
. "$(dirname "$0")/tmux_lib.sh"

"$bin/hub" init "$work/pkg" >/dev/null
cat >"$work/run.sh" <<RUN
before=\$(stty -g)
export QMLINK_COM1="exec:$bin/qmhost --stdio --connect-delay 0.3 --pace 1200"
"$bin/hub" run "$work/pkg" --task C --auto
echo "hub ended: \$?"
[ "\$(stty -g)" = "\$before" ] && echo "terminal as before" || echo "terminal changed"
sleep 600
RUN
start_session "$work/run.sh"
wait_for "Request:" 60
hub_pid=$(pgrep -f "hub run $work/pkg" | head -1)
[ -n "$hub_pid" ] || fail "no hub"
qmlink_pid=$(pgrep -P "$hub_pid" qmlink || true)
[ -n "$qmlink_pid" ] || fail "no qmlink under hub"
kill -TERM "$hub_pid"
wait_for "hub ended:" 60
wait_for "terminal as before" 5
kill -0 "$qmlink_pid" 2>/dev/null && fail "qmlink is still there"
python3 -c 'import json,sys; json.load(open(sys.argv[1]))' "$work/pkg/block.json" ||
  fail "the block is not whole"
echo "ok: SIGTERM to hub ends qmlink and restores the terminal"
