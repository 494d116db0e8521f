#!/usr/bin/env bash
# End to end, in real time: a quote run that the host breaks off by dropping
# the carrier, then its resume from lastupdt.dat as "X" tasks, give together
# the same quotes as an unbroken run.
# usage: e2e_resume.sh BINDIR
set -euo pipefail
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/*.out; do echo "== $f" >&2; cat "$f" >&2; done
  exit 1
}
host="$bin/qmhost --stdio --connect-delay 0.5 --today 2026-12-21"
date=12/21/26

"$bin/hub" init "$work/whole" --date 12/21/26 >/dev/null
QMLINK_COM1="exec:$host" timeout 300 "$bin/hub" run "$work/whole" --task C --date $date --auto \
  </dev/null >"$work/whole.out" 2>&1 || fail "the unbroken run failed"
[ ! -e "$work/whole/data/lastupdt.dat" ] || fail "the unbroken run left a continuation record"

"$bin/hub" init "$work/broken" --date 12/21/26 >/dev/null
# A run that stops early tells it by its status: 3, resume with --resume.
status=0
QMLINK_COM1="exec:$host --drop-after 4" timeout 300 "$bin/hub" run "$work/broken" --task C \
  --date $date --auto </dev/null >"$work/broken.out" 2>&1 || status=$?
[ $status -eq 3 ] || fail "the broken run gave status $status, not 3"
[ -e "$work/broken/data/lastupdt.dat" ] || fail "the broken run left no continuation record"
for round in 1 2 3 4 5; do
  [ -e "$work/broken/data/lastupdt.dat" ] || break
  status=0
  QMLINK_COM1="exec:$host" timeout 300 "$bin/hub" run "$work/broken" --resume --auto \
    </dev/null >"$work/resume$round.out" 2>&1 || status=$?
  [ $status -eq 0 ] || [ $status -eq 3 ] || fail "resume $round gave status $status"
done
[ ! -e "$work/broken/data/lastupdt.dat" ] || fail "the resumed runs never completed"

# The date line is asked only by the first run; the quote lines must agree.
tail -n +2 "$work/whole/quotes.dat" >"$work/whole.lines"
tail -n +2 "$work/broken/quotes.dat" >"$work/broken.lines"
[ -s "$work/whole.lines" ] || fail "the unbroken run priced nothing"
diff "$work/whole.lines" "$work/broken.lines" >"$work/diff.out" || fail "the quotes differ"
echo "ok: broken and resumed quotes equal the unbroken run's ($(wc -l <"$work/whole.lines") lines)"
