#!/usr/bin/env bash
# The layer check passes on this tree, and refuses a tree in which a lower
# folder includes a higher one, a task includes another task, the program
# and the service host include each other, or a room of the host includes
# one above it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
check="$root/tools/check-layers.sh"
"$check" "$root"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
refused=0
try() {  # try NAME FILE INCLUDE: a one-file tree that must be refused
  local dir="$tmp/$1"
  mkdir -p "$dir/$(dirname "$2")"
  printf '#include "%s"\n' "$3" >"$dir/$2"
  if "$check" "$dir" >"$dir.out" 2>&1; then
    echo "FAIL: $1: $2 including $3 was accepted"
    exit 1
  fi
  grep -q "$2: includes $3" "$dir.out" || { echo "FAIL: $1: not named:"; cat "$dir.out"; exit 1; }
  refused=$((refused + 1))
}
try upward line/wait.cc quotes/quote_task.h
try run_above_platform platform/files.cc run/run.h
try task_to_task quotes/quote_task.cc history/history_task.h
try task_to_driver terminal/capture.cc driver/run_driver.h
try program_to_host quotes/quote_task.cc host/market/market.h
try host_to_program host/market/market.cc platform/dates.h
try hub_to_host hub/package.cc host/market/market.h
try market_to_service host/market/news_words.h host/service/news.h
try service_to_line host/service/service.h host/line/call.h
try line_to_replay host/line/server.cc host/replay/replay.h
try line_to_options host/line/server.h host/options.h
try room_test_to_options host/service/database_table_test.cc host/options.h
try service_to_test_caller host/service/service.cc host/line/test_caller.h
try no_such_room host/service/service.cc host/modem/modem.h

ok="$tmp/ok"
mkdir -p "$ok/driver" "$ok/tests"
printf '#include "quotes/quote_task.h"\n#include "platform/files.h"\n' >"$ok/driver/run_driver.cc"
printf '#include "host/line/line_session.h"\n' >"$ok/tests/harness_test.cc"
mkdir -p "$ok/host/service" "$ok/host/replay"
printf '#include "host/line/server.h"\n#include "host/options.h"\n#include "host/replay/replay.h"\n' >"$ok/host/main.cc"
printf '#include "host/line/server.h"\n#include "host/market/market.h"\n' >"$ok/host/replay/replay_serve.cc"
printf '#include "host/line/test_caller.h"\n#include "host/market/market.h"\n' >"$ok/host/service/service_test.cc"
"$check" "$ok" >/dev/null
echo "layers: this tree passes; $refused trees with an include against the layers refused"
