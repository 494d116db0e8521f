# Shared by the tmux tests: a private tmux server at 80x25 and a wait for a
# text on its screen. Sourced with sock, work and the session name "qm" set.
command -v tmux >/dev/null || { echo "tmux is not installed" >&2; exit 1; }
cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
screen() { tmux -L "$sock" capture-pane -p -t qm; }
# start_session SCRIPT: runs bash SCRIPT in an 80x25 terminal.
start_session() { tmux -L "$sock" new-session -d -x 80 -y 25 -s qm "bash $1"; }
keys() { tmux -L "$sock" send-keys -t qm "$@"; }
fail() {
  echo "FAIL: $*; the screen:" >&2
  screen >&2
  exit 1
}
# wait_for TEXT SECONDS
wait_for() {
  for _ in $(seq $(($2 * 10))); do
    screen | grep -qF "$1" && return 0
    sleep 0.1
  done
  fail "\"$1\" never appeared"
}
