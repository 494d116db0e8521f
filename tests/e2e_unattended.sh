#!/usr/bin/env bash
# End to end, as cron would run it: a bare environment (env -i), standard
# input /dev/null, no terminal. hub's exit status tells each outcome: a
# complete run 0 with its summary, every sample issue priced and its history
# fetched; a mistyped symbol 8, named; a line that cannot be opened 5 (the
# device named on standard error and in autolog.dat, and not again in the
# next run); a carrier loss 3 (lastupdt.dat left to resume); SIGTERM to hub
# mid-run 3 with the resume command, no qmlink left and a whole block, the
# signal in autolog.dat, and so for the time limit; the trace of a logon
# holds no password byte; a recorded run replayed against qmhost --replay
# writes byte-identical files; numbers that never answer, a busy one and a
# wrong password end an automated run with 4 in bounded time, the cause
# named, and so does a line that is dead from the start; a file the history
# task cannot write is named with its reason; an interactive run without a
# terminal and a wrong option are refused at once with 2; a second run beside
# one that holds the package is refused at once (hub 7, qmlink 4) and writes
# nothing, and the run killed by kill -9 leaves no lock behind.
# usage: e2e_unattended.sh BINDIR CASE
set -euo pipefail
bin=$1 case=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL ($case): $*" >&2
  for f in "$work"/*.out "$work"/*.err; do [ -f "$f" ] && { echo "== $f" >&2; cat "$f" >&2; }; done
  exit 1
}
host="$bin/qmhost --stdio --connect-delay 0.3 --today 2026-12-21"
# cron's environment: a path, a home, nothing else.
cron() { env -i PATH=/usr/bin:/bin HOME="$work" "$@" </dev/null; }
status_of() {  # status_of NAME COMMAND...: runs it, keeps out and err
  local name=$1
  shift
  set +e
  cron "$@" >"$work/$name.out" 2>"$work/$name.err"
  local s=$?
  set -e
  echo $s
}
# Starts a slow quote run in the background (hub_pid) and waits until its
# qmlink (qmlink_pid) has taken the package over and opened its line.
start_slow_run() {
  env -i PATH=/usr/bin:/bin HOME="$work" QMLINK_COM1="exec:$host --pace 1200" \
    "$bin/hub" run "$work/pkg" --task C --date 12/21/26 --auto </dev/null \
    >"$work/first.out" 2>"$work/first.err" &
  hub_pid=$!
  qmlink_pid=
  for _ in $(seq 100); do
    qmlink_pid=$(pgrep -P "$hub_pid" qmlink || true)
    [ -n "$qmlink_pid" ] && [ "$(cat "$work/pkg/data/qmlink.lock" 2>/dev/null)" = "$qmlink_pid" ] &&
      pgrep -P "$qmlink_pid" >/dev/null && break
    sleep 0.1
  done
  [ -n "$qmlink_pid" ] || fail "no qmlink under hub"
  [ "$(cat "$work/pkg/data/qmlink.lock")" = "$qmlink_pid" ] || fail "qmlink did not take the lock over"
}
# What a run beside it would write: hub's block, its records, the log.
package_marks() {
  (cd "$work/pkg" && sha1sum block.json issues.dat runs.log autolog.dat 2>/dev/null; ls -d trace 2>/dev/null) || true
}
millis() { echo $(($(date +%s%N) / 1000000)); }
block_parses() {
  python3 -c 'import json,sys; json.load(open(sys.argv[1]))' "$1" || fail "the block is not whole"
}

"$bin/hub" init "$work/pkg" --date 12/21/26 >/dev/null
case $case in
  complete)
    s=$(status_of run QMLINK_COM1="exec:$host" "$bin/hub" run "$work/pkg" --task C --date 12/21/26 --auto)
    [ "$s" = 0 ] || fail "exit $s, not 0"
    grep -q "outcome      complete (exit 0)" "$work/run.out" || fail "no outcome line"
    grep -q "Retrieval complete." "$work/pkg/autolog.dat" || fail "no completion line"
    grep -q "priced 14 of 14" "$work/run.err" || fail "no progress line on standard error"
    grep -qxF "summary      priced 14 of 14 issues" "$work/run.out" || fail "no summary"
    grep -q "quotes, 14 issues, 12/21/26  0     complete" <<<"$("$bin/hub" log "$work/pkg")" ||
      fail "hub log has no line for the run"
    ;;
  summary)
    # A mistyped symbol: the run completes, names the issue and ends with 8.
    cron "$bin/hub" issues "$work/pkg" add ZZZQ --type S >/dev/null
    s=$(status_of run QMLINK_COM1="exec:$host" "$bin/hub" run "$work/pkg" --task C --date 12/21/26 --auto)
    [ "$s" = 8 ] || fail "exit $s, not 8"
    grep -qxF "not priced   ZZZQ: symbol in error" "$work/run.out" || fail "the issue is not named"
    grep -qF "outcome      complete, but 1 of 15 issues not priced (exit 8)" "$work/run.out" ||
      fail "no outcome"
    grep -qF "1 of 15 issues not priced" "$work/pkg/runs.log" || fail "runs.log does not say it"
    # A history run names it too; its progress a line per issue, none when quiet.
    s=$(status_of hist QMLINK_COM1="exec:$host" "$bin/hub" history "$work/pkg" ZZZQ FMAGX --auto)
    [ "$s" = 8 ] || fail "history: exit $s, not 8"
    grep -qxF "not fetched  ZZZQ daily: symbol in error" "$work/hist.out" || fail "history: not named"
    grep -qxF "summary      fetched 1 of 2 histories" "$work/hist.out" || fail "FMAGX was not fetched"
    grep -qxF "qmlink: history 1 of 2, ZZZQ daily" "$work/hist.err" || fail "no progress line"
    grep -qxF "qmlink: history 2 of 2, FMAGX daily" "$work/hist.err" || fail "no progress line"
    grep -qE "history, 2 issues, daily +8 " <<<"$("$bin/hub" log "$work/pkg")" || fail "hub log: not in words"
    s=$(status_of quiet QMLINK_QUIET=1 QMLINK_COM1="exec:$host" "$bin/hub" history "$work/pkg" ZZZQ --auto)
    [ "$s" = 8 ] || fail "quiet: exit $s"
    ! grep -q "qmlink: history" "$work/quiet.err" || fail "QMLINK_QUIET=1 still told progress"
    ;;
  history)
    # Every sample issue's history is fetched, in every period.
    s=$(status_of run QMLINK_COM1="exec:$host" "$bin/hub" history "$work/pkg" --auto)
    [ "$s" = 0 ] || fail "exit $s, not 0"
    grep -qE "^summary      fetched ([0-9]+) of \1 histories$" "$work/run.out" || fail "not every history"
    ! grep -q "^not fetched" "$work/run.out" || fail "a history was not fetched"
    [ "$(grep -c "^qmlink: history" "$work/run.err")" -ge 18 ] || fail "no progress lines"
    ;;
  file_error)
    # history/ is a file: no price history file can be written (a read-only
    # folder would not stop root).
    rm -rf "$work/pkg/history"
    touch "$work/pkg/history"
    s=$(status_of run QMLINK_COM1="exec:$host" "$bin/hub" history "$work/pkg" IBM --auto)
    [ "$s" = 3 ] || fail "exit $s, not 3"
    why="cannot write $work/pkg/history/IBM.SQD: Not a directory"
    grep -qxF "qmlink: $why" "$work/run.err" || fail "not on standard error"
    grep -qF "IBM_DS     $why" "$work/pkg/autolog.dat" || fail "not in autolog.dat"
    grep -qF "IBM daily: $why" "$work/run.out" || fail "not in the summary"
    ! grep -q "unknown problem" "$work/pkg/autolog.dat" || fail "an unknown problem"
    # The quote task names quotes.dat so too (a folder there: it cannot be written).
    mkdir "$work/pkg/quotes.dat"
    s=$(status_of run QMLINK_COM1="exec:$host" "$bin/hub" run "$work/pkg" --task C --date 12/21/26 --auto)
    [ "$s" = 3 ] || fail "quotes: exit $s, not 3"
    why="cannot write quotes.dat: Is a directory"
    grep -qxF "qmlink: $why" "$work/run.err" || fail "quotes: not on standard error"
    grep -qF "           $why" "$work/pkg/autolog.dat" || fail "quotes: not in autolog.dat"
    grep -qxF "noted        the run: $why" "$work/run.out" || fail "quotes: not in the summary"
    ;;
  unopened)
    for line in /dev/ttyNOPE tcp:127.0.0.1:1; do
      rm -f "$work/pkg/autolog.dat"
      start=$(date +%s)
      s=$(status_of run QMLINK_COM1="$line" "$bin/hub" run "$work/pkg" --task C --auto)
      [ "$s" = 5 ] || fail "$line: exit $s, not 5"
      [ $(($(date +%s) - start)) -lt 30 ] || fail "$line: took too long"
      grep -qF "qmlink: cannot open the line of port 1: $line" "$work/run.err" || fail "$line: not named"
      grep -qE "^Line not opened\. +[0-9]{2}:[0-9]{2}:[0-9]{2}  [0-9]{2}-[0-9]{2}-[0-9]{4}"$'\r'"\$" \
        "$work/pkg/autolog.dat" || fail "$line: no line with the time in autolog.dat"
      grep -qF "  port 1: $line" "$work/pkg/autolog.dat" || fail "$line: autolog.dat does not name it"
    done
    # The next run that opens its line tells nothing of the last one's.
    s=$(status_of run QMLINK_COM1="exec:$host" "$bin/hub" run "$work/pkg" --task n --auto)
    [ "$s" = 0 ] || fail "the run after: exit $s"
    ! grep -q "LineError" "$work/run.out" || fail "a stale LineError"
    grep -q '"LineError": ""' "$work/pkg/block.json" || fail "the block keeps a stale LineError"
    ;;
  carrier_loss)
    s=$(status_of run QMLINK_COM1="exec:$host --drop-after 4" "$bin/hub" run "$work/pkg" --task C \
      --date 12/21/26 --auto)
    [ "$s" = 3 ] || fail "exit $s, not 3"
    [ -s "$work/pkg/data/lastupdt.dat" ] || fail "no lastupdt.dat"
    grep -qF "hub run $work/pkg --resume --auto" "$work/run.out" || fail "the outcome does not say how to go on"
    s=$(status_of resume QMLINK_COM1="exec:$host" "$bin/hub" run "$work/pkg" --resume --auto)
    [ "$s" = 0 ] || [ "$s" = 3 ] || fail "the resume: exit $s"
    ;;
  sigterm)
    # A slow service, so that the run is surely on line when the signal comes.
    env -i PATH=/usr/bin:/bin HOME="$work" QMLINK_COM1="exec:$host --pace 1200" \
      "$bin/hub" run "$work/pkg" --task C --date 12/21/26 --auto </dev/null \
      >"$work/run.out" 2>"$work/run.err" &
    hub_pid=$!
    for _ in $(seq 300); do
      grep -q "priced" "$work/run.err" 2>/dev/null && break
      sleep 0.1
    done
    grep -q "priced" "$work/run.err" || fail "the run never got on line"
    qmlink_pid=$(pgrep -P "$hub_pid" qmlink || true)
    [ -n "$qmlink_pid" ] || fail "no qmlink under hub"
    # The line's own processes (the shell of exec: and the host under it),
    # not every service host on the machine: other runs may have theirs.
    line_pids=$(pgrep -P "$qmlink_pid" || true)
    for p in $line_pids; do line_pids="$line_pids $(pgrep -P "$p" || true)"; done
    [ -n "$line_pids" ] || fail "no service host under qmlink"
    kill -TERM "$hub_pid"
    set +e
    timeout 60 tail --pid="$hub_pid" -f /dev/null
    wait "$hub_pid"
    s=$?
    set -e
    kill -0 "$qmlink_pid" 2>/dev/null && fail "qmlink is still there"
    # An ended host whose parent went first may stay a zombie where nothing
    # reaps orphans (a container without an init): it counts as ended.
    for p in $line_pids; do
      state=$(ps -o stat= -p "$p" 2>/dev/null || true)
      [ -n "$state" ] && [ "${state#Z}" = "$state" ] && fail "the service host is still there"
    done
    block_parses "$work/pkg/block.json"
    # qmlink handed back: the rest is to resume, and the outcome says how.
    [ "$s" = 3 ] || fail "a run stopped by SIGTERM: exit $s, not 3"
    grep -q "Terminated passed on" "$work/run.out" || fail "the outcome does not say the signal was passed on"
    grep -qF "stopped by SIGTERM; the rest is in data/lastupdt.dat: hub run $work/pkg --resume --auto" \
      "$work/run.out" || fail "no resume command with --auto"
    grep -qF "stopped by SIGTERM" "$work/pkg/autolog.dat" || fail "autolog.dat does not name the signal"
    ! grep -qF "<Esc> pressed" "$work/pkg/autolog.dat" || fail "an Esc nobody pressed"
    [ -s "$work/pkg/data/lastupdt.dat" ] || fail "no continuation"
    ;;
  manners)
    # --help and --version on standard output with 0; a wrong call's usage on
    # standard error with 2.
    for call in "qmlink --help" "qmlink --version" "qmhost --help" "qmhost --version" \
      "qmhost --replay --help" "hub --help" "hub --version" "hub run --help"; do
      set -- $call
      prog=$1
      shift
      s=$(status_of call "$bin/$prog" "$@")
      [ "$s" = 0 ] || fail "$call: exit $s"
      [ -s "$work/call.out" ] && [ ! -s "$work/call.err" ] || fail "$call: not on standard output alone"
    done
    for call in "qmlink" "qmlink --frob" "qmlink a b" "qmhost --frob" "qmhost --replay" \
      "qmhost --replay /nonexistent/trace" "hub" "hub run"; do
      set -- $call
      prog=$1
      shift
      s=$(status_of call "$bin/$prog" "$@")
      [ "$s" = 2 ] || fail "$call: exit $s, not 2"
      [ ! -s "$work/call.out" ] && [ -s "$work/call.err" ] || fail "$call: not on standard error alone"
    done
    ;;
  signals)
    # Each stop signal sent to hub reaches qmlink (a stand-in that notes it).
    cat >"$work/qmlink" <<'STANDIN'
#!/usr/bin/env bash
for sig in INT TERM HUP; do trap "echo $sig >'$NOTE'; exit 0" $sig; done
echo started >"$NOTE"
while :; do sleep 0.05; done
STANDIN
    chmod +x "$work/qmlink"
    for sig in INT TERM HUP; do
      # With job control, so that the shell does not start hub with SIGINT
      # ignored, as it starts background commands otherwise.
      set -m
      env -i PATH=/usr/bin:/bin NOTE="$work/note" QMLINK="$work/qmlink" \
        "$bin/hub" run "$work/pkg" --task n --auto </dev/null >"$work/run.out" 2>"$work/run.err" &
      hub_pid=$!
      set +m
      for _ in $(seq 100); do grep -q started "$work/note" 2>/dev/null && break; sleep 0.05; done
      kill -"$sig" "$hub_pid"
      set +e
      wait "$hub_pid"
      s=$?
      set -e
      [ "$(cat "$work/note")" = "$sig" ] || fail "SIG$sig did not reach qmlink: $(cat "$work/note")"
      [ "$s" = 6 ] || fail "SIG$sig: exit $s (a qmlink that hands back nothing is a failure)"
      grep -q "passed on" "$work/run.out" || fail "SIG$sig: not said"
      rm -f "$work/note"
    done
    # One that does not end is killed after the grace time: nothing waits for ever.
    cat >"$work/qmlink" <<'STANDIN'
#!/usr/bin/env bash
trap 'echo TERM >"$NOTE"' TERM
while :; do sleep 0.05; done
STANDIN
    start=$(date +%s)
    s=$(status_of run NOTE="$work/note" QMLINK="$work/qmlink" "$bin/hub" run "$work/pkg" --task n \
      --auto --timeout 1)
    [ "$(cat "$work/note")" = TERM ] || fail "the time limit sent no SIGTERM"
    [ "$s" = 6 ] || fail "a killed qmlink: exit $s, not 6"
    grep -q "did not hand back within 30 s and was killed" "$work/run.err" || fail "the kill is not said"
    [ $(($(date +%s) - start)) -lt 60 ] || fail "the kill came too late"
    ;;
  check)
    s=$(status_of check "$bin/hub" check "$work/pkg")
    [ "$s" = 0 ] || fail "the service host's modem: exit $s"
    grep -q 'answer: "AT\[13\]\[13\]\[10\]OK' "$work/check.out" || fail "no answer shown"
    s=$(status_of check QMLINK_COM1=/dev/ttyNOPE "$bin/hub" check "$work/pkg")
    [ "$s" = 5 ] || fail "a missing device: exit $s, not 5"
    grep -qF "/dev/ttyNOPE: No such file or directory" "$work/check.err" || fail "the device is not named"
    s=$(status_of check QMLINK_COM1="exec:cat >/dev/null" "$bin/hub" check "$work/pkg")
    [ "$s" = 1 ] || fail "a line that never answers: exit $s, not 1"
    grep -q "within 1 second" "$work/check.err" || fail "the silence is not named"
    ;;
  timeout)
    # A slow service that would take minutes; the time limit ends the run.
    start=$(date +%s)
    s=$(status_of run QMLINK_COM1="exec:$host --pace 300" "$bin/hub" run "$work/pkg" --task C \
      --date 12/21/26 --auto --timeout 5)
    [ $(($(date +%s) - start)) -lt 60 ] || fail "the time limit did not end the run"
    # Stopped before or after the logon, it handed back and logged the stop.
    [ "$s" = 1 ] || [ "$s" = 3 ] || fail "a run ended by its time limit: exit $s"
    grep -q "time limit reached" "$work/run.out" || fail "the outcome does not name the time limit"
    grep -q "the time limit of 5 s was reached" "$work/run.err" || fail "nothing on standard error"
    grep -q "time limit reached" "$work/pkg/runs.log" || fail "runs.log does not name it"
    grep -qF "stopped by SIGTERM" "$work/pkg/autolog.dat" || fail "no line in autolog.dat"
    block_parses "$work/pkg/block.json"
    ;;
  trace)
    s=$(status_of run QMLINK_COM1="exec:$host" "$bin/hub" run "$work/pkg" --task n --auto --trace)
    [ "$s" = 0 ] || fail "exit $s"
    trace=$(ls "$work"/pkg/trace/*.txt)
    grep -q "send   logon      \"\*\*\*\*\*\*\*\*\*\*\\\\r\"" "$trace" || fail "no masked password line"
    ! grep -q "DEMO123456" "$trace" || fail "the password is in the trace"
    # Nor any of its bytes typed into the field one by one.
    ! grep -qE 'send   logon      "[DEMO0-9]"' "$trace" || fail "a password byte in the trace"
    grep -q "trace/" "$work/pkg/runs.log" || fail "runs.log does not name the trace"
    ;;
  replay)
    s=$(status_of rec QMLINK_COM1="exec:$host" "$bin/hub" run "$work/pkg" --task C --date 12/21/26 \
      --auto --trace)
    [ "$s" = 0 ] || fail "the recorded run: exit $s"
    trace=$(ls "$work"/pkg/trace/*.txt)
    "$bin/hub" init "$work/again" --date 12/21/26 >/dev/null
    s=$(status_of play QMLINK_COM1="exec:'$bin/qmhost' --replay '$trace' --pace 0" "$bin/hub" run \
      "$work/again" --task C --date 12/21/26 --auto)
    [ "$s" = 0 ] || fail "the replayed run: exit $s"
    ! grep -q "replay:" "$work/play.err" || fail "the replay saw a difference"
    for f in quotes.dat headline.dat; do
      if [ -e "$work/pkg/$f" ] || [ -e "$work/again/$f" ]; then
        cmp "$work/pkg/$f" "$work/again/$f" || fail "$f differs"
      fi
    done
    [ -s "$work/again/quotes.dat" ] || fail "nothing was priced"
    ;;
  unreachable)
    # Numbers the service host's modem does not know: NO CARRIER every time.
    cron "$bin/hub" set "$work/pkg" Phone1 29999001 >/dev/null
    cron "$bin/hub" set "$work/pkg" Phone2 19999002 >/dev/null
    start=$(date +%s)
    s=$(status_of run QMLINK_COM1="exec:$host" timeout 600 "$bin/hub" run "$work/pkg" --task C --auto)
    [ "$s" = 4 ] || fail "exit $s, not 4"
    [ $(($(date +%s) - start)) -lt 600 ] || fail "took too long"
    grep -qiE "log on|logon" "$work/pkg/autolog.dat" || fail "no line in autolog.dat"
    grep -qF "; the last: no carrier" "$work/pkg/autolog.dat" || fail "autolog.dat does not name the cause"
    grep -qF "could not log on: no carrier (exit 4)" "$work/run.out" || fail "the outcome does not"
    ;;
  logon)
    # A wrong password, then a busy number: each named, in bounded time.
    printf 'WRONG12345' | env -i PATH=/usr/bin:/bin "$bin/hub" set "$work/pkg" Password >/dev/null
    s=$(status_of run QMLINK_COM1="exec:$host" timeout 300 "$bin/hub" run "$work/pkg" --task C --auto)
    [ "$s" = 4 ] || fail "a wrong password: exit $s, not 4"
    grep -qF "outcome      could not log on: password not accepted (exit 4)" "$work/run.out" ||
      fail "the outcome does not name the password"
    grep -qF "could not log on: password not accepted" "$work/pkg/runs.log" || fail "runs.log does not"
    grep -qF "; the last: password not accepted" "$work/pkg/autolog.dat" || fail "autolog.dat does not"
    printf 'DEMO123456' | env -i PATH=/usr/bin:/bin "$bin/hub" set "$work/pkg" Password >/dev/null
    cron "$bin/hub" set "$work/pkg" Phone1 25550199 >/dev/null
    cron "$bin/hub" set "$work/pkg" Phone2 "" >/dev/null
    start=$(date +%s)
    s=$(status_of run QMLINK_COM1="exec:$host" timeout 300 "$bin/hub" run "$work/pkg" --task C --auto)
    [ "$s" = 4 ] || fail "a busy number: exit $s, not 4"
    [ $(($(date +%s) - start)) -lt 60 ] || fail "a busy number held the run for the connect waits"
    grep -qF "could not log on: busy (exit 4)" "$work/run.out" || fail "busy is not named"
    ;;
  refused)
    # An interactive run with no terminal, no keys: refused at once.
    for args in "--task C" "--resume" "--task n"; do
      start=$(date +%s)
      s=$(status_of run "$bin/hub" run "$work/pkg" $args)
      [ "$s" = 2 ] || fail "hub run $args: exit $s, not 2"
      [ $(($(date +%s) - start)) -lt 5 ] || fail "hub run $args: not at once"
      grep -qF "standard input is none: run it on a terminal, or add --auto" "$work/run.err" ||
        fail "hub run $args: not said"
      [ ! -s "$work/pkg/runs.log" ] || fail "hub run $args: a run was started"
    done
    # Options that cannot be: one clear message each.
    s=$(status_of opt "$bin/hub" run "$work/pkg" --task n --auto --timeout 0)
    [ "$s" = 2 ] || fail "--timeout 0: exit $s"
    grep -qxF "hub: --timeout takes a number of seconds above 0, not \"0\" (hub --help says more)" \
      "$work/opt.err" || fail "--timeout 0: $(cat "$work/opt.err")"
    s=$(status_of opt "$bin/hub" history "$work/pkg" --from 12/20/26 --to 12/10/26 --auto)
    [ "$s" = 2 ] || fail "--from after --to: exit $s"
    grep -qF "hub: --from 12/20/26 is later than --to 12/10/26" "$work/opt.err" || fail "--from after --to"
    for phone in 95550102 05550102 x5550102; do
      s=$(status_of opt "$bin/hub" set "$work/pkg" Phone1 "$phone")
      [ "$s" = 2 ] || fail "Phone1 $phone: exit $s"
      grep -qF "network digit (1 Tymnet, 2 Telenet, 3 direct)" "$work/opt.err" || fail "Phone1 $phone"
      s=$(status_of opt "$bin/hub" run "$work/pkg" --task n --auto --phone1 "$phone")
      [ "$s" = 2 ] || fail "--phone1 $phone: exit $s"
    done
    ;;
  dead_line)
    # A line whose far end is gone before anything is said (an exec: command
    # that does not exist): every call fails at once, the run ends as one
    # that could not log on, with the line named, and never as a fatal stop.
    start=$(date +%s)
    s=$(status_of run QMLINK_COM1="exec:$work/no-such-modem" timeout 300 "$bin/hub" run "$work/pkg" \
      --task C --auto)
    [ "$s" = 4 ] || fail "exit $s, not 4"
    [ $(($(date +%s) - start)) -lt 120 ] || fail "took too long"
    ! grep -q "stopped after more than" "$work/run.err" || fail "a fatal stop"
    grep -qF "Line failed." "$work/pkg/autolog.dat" || fail "the line's failure is not in autolog.dat"
    grep -qF "exec:$work/no-such-modem" "$work/pkg/autolog.dat" || fail "autolog.dat does not name it"
    ;;
  locked)
    start_slow_run
    lock="$work/pkg/data/qmlink.lock"
    # The line's own processes never hold the lock: it is not handed on.
    line_pids=$(pgrep -P "$qmlink_pid" || true)
    for p in $line_pids; do line_pids="$line_pids $(pgrep -P "$p" || true)"; done
    for p in $line_pids; do
      ls -l "/proc/$p/fd" 2>/dev/null | grep -qF "$lock" && fail "the service host holds the lock"
    done
    before=$(package_marks)
    start=$(millis)
    s=$(status_of second QMLINK_COM1="exec:$host" "$bin/hub" run "$work/pkg" --task C --date 12/21/26 \
      --auto --trace)
    [ $(($(millis) - start)) -lt 3000 ] || fail "the second run was not refused at once"
    [ "$s" = 7 ] || fail "the second run: exit $s, not 7"
    grep -qxF "hub: the package $work/pkg is in use by another run: pid $qmlink_pid holds $lock; nothing was done" \
      "$work/second.err" || fail "the refusal does not name the package and the holder"
    [ ! -s "$work/second.out" ] || fail "the refused run reported a run"
    # qmlink started on the block by hand, as another menu program would.
    s=$(status_of direct "$bin/qmlink" "$work/pkg/block.json")
    [ "$s" = 4 ] || fail "a second qmlink: exit $s, not 4"
    grep -qxF "qmlink: the package $work/pkg/block.json is in use by another run: pid $qmlink_pid holds $lock; nothing was done" \
      "$work/direct.err" || fail "qmlink's refusal does not name the package and the holder"
    [ "$(package_marks)" = "$before" ] || fail "a refused run wrote into the package"
    # kill -9 of the whole run: the lock file stays, naming the killed
    # holder, but the lock went with it and the next run works.
    kill -KILL "$hub_pid" "$qmlink_pid"
    set +e
    wait "$hub_pid" 2>/dev/null
    set -e
    [ "$(cat "$lock")" = "$qmlink_pid" ] || fail "the lock file names another pid"
    s=$(status_of next QMLINK_COM1="exec:$host" "$bin/hub" run "$work/pkg" --task n --auto)
    [ "$s" = 0 ] || fail "the run after a kill -9: exit $s"
    grep -q "outcome      complete (exit 0)" "$work/next.out" || fail "no outcome line"
    ;;
  *) fail "unknown case" ;;
esac
echo "ok: unattended $case"
