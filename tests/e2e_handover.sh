#!/usr/bin/env bash
# The hand-over with the menu program. A bad block: one clear line on
# standard error naming the file and the key, exit status 2, and the block left
# as it was. A good one (the user leaves at the dial menu): written back with
# the menu program's own keys in place and no permission for others, then
# control passes to the command QMLINK_HUB names, with the block's path.
# usage: e2e_handover.sh BINDIR
set -euo pipefail
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/issues.dat"
check() {  # check NAME CONTENT EXPECTED-TEXT
  local block="$work/$1.json"
  [ "$2" = "(missing)" ] || printf '%s' "$2" >"$block"
  local before=""
  [ -e "$block" ] && before=$(md5sum <"$block")
  set +e
  "$bin/qmlink" "$block" </dev/null >"$work/out" 2>"$work/err"
  local status=$?
  set -e
  [ $status -eq 2 ] || { echo "FAIL $1: exit status $status, not 2" >&2; cat "$work/err" >&2; exit 1; }
  [ "$(wc -l <"$work/err")" -eq 1 ] || { echo "FAIL $1: not one line:" >&2; cat "$work/err" >&2; exit 1; }
  grep -qF "$block" "$work/err" || { echo "FAIL $1: the file is not named" >&2; cat "$work/err" >&2; exit 1; }
  grep -qF "$3" "$work/err" || { echo "FAIL $1: no \"$3\"" >&2; cat "$work/err" >&2; exit 1; }
  [ -z "$before" ] || [ "$(md5sum <"$block")" = "$before" ] || { echo "FAIL $1: the block changed" >&2; exit 1; }
  [ "$(ls "$work" | wc -l)" -le 4 ] || { echo "FAIL $1: files were left:" >&2; ls "$work" >&2; exit 1; }
  rm -f "$block"
}
check missing "(missing)" "cannot read"
check notjson '{"AutoRunCount": 1,' "not JSON"
check range '{"AutoRunCount": 70000}' '"AutoRunCount"'
check kind '{"Phone1": 25550102}' '"Phone1"'
check wide "{\"Password\": \"\\u20ac\"}" '"Password"'
check noissues '{"TaskRecord": "n"}' '"IssueFile"'
check badissues "{\"IssueFile\": \"$work/none.dat\"}" '"IssueFile"'
deep=$(printf '%*s' 100000 '' | tr ' ' '[')$(printf '%*s' 100000 '' | tr ' ' ']')
check deep "{\"Menu\": $deep, \"IssueFile\": \"$work/issues.dat\"}" 'key "Menu" nests deeper'
long=$(printf '%*s' 1000000 '' | tr ' ' '9')
check long "{\"HangUpCommand\": \"$long\", \"IssueFile\": \"$work/issues.dat\"}" 'key "HangUpCommand" is longer than 80 characters'
check nul "{\"IssueFile\": \"$work/issues.dat\\u0000x\"}" '"IssueFile" must not hold a NUL'
check syntax '{"AutoRunCount": 1
  "Phone1": "2"}' 'line 2, column'
block="$work/good.json"
printf '{"MenuFirst": [1, 2], "Phone1": "25550102", "IssueFile": "%s", "HistoryPath": "kept\\u00ff", "LastReply": "menu value", "Zed": "z"}' \
  "$work/issues.dat" >"$block"
chmod 0644 "$block"
QMLINK_HUB="echo handed back" "$bin/qmlink" "$block" </dev/null >"$work/out" 2>"$work/err" ||
  { echo "FAIL good: qmlink failed" >&2; cat "$work/err" >&2; exit 1; }
grep -qxF "handed back $block" "$work/out" || { echo "FAIL good: no hand-back" >&2; cat "$work/out" >&2; exit 1; }
[ "$(stat -c %a "$block")" = "640" ] || { echo "FAIL good: mode $(stat -c %a "$block")" >&2; exit 1; }
python3 - "$block" <<'PY' || { echo "FAIL good: the block did not come back whole" >&2; cat "$block" >&2; exit 1; }
import json, sys
b = json.load(open(sys.argv[1]))
keys = list(b)
assert keys[0] == "MenuFirst" and b["MenuFirst"] == [1, 2], keys
assert keys[:6] == ["MenuFirst", "Phone1", "IssueFile", "HistoryPath", "LastReply", "Zed"], keys
assert b["HistoryPath"] == "kept\u00ff", b["HistoryPath"]
# Left at the dial menu, the run hands back the reply it saved: none yet.
assert b["LastReply"] == "", b["LastReply"]
assert b["Zed"] == "z"
PY
echo "ok: the hand-over"
