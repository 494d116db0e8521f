#!/usr/bin/env bash
# What the programs read from the environment is told where a user looks:
# every variable the sources read (getenv, and the QMLINK_COM<N> of the
# ports) is in the --help of the program that reads it, in its man page and
# in the README; hub passes qmlink's QMLINK_ ones on and names them too. Every hub command's
# help names its DIR (the commands under "hub issues DIR" too; the completion
# script's its SHELL), and the exit
# statuses stand once, in "hub --help".
# usage: docs_test.sh SOURCEDIR BINDIR
set -euo pipefail
src=$(cd "$1" && pwd)
bin=$2
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# The variables read by the sources of the folders given.
read_in() {
  (cd "$src" && grep -rhoE 'getenv\("[A-Z_]+"\)' "$@" --include='*.cc' --exclude='*_test.cc' |
    sed -E 's/getenv\("([A-Z_]+)"\)/\1/' | sort -u)
}
qmlink_vars="$(read_in platform driver) QMLINK_COM<N>"
hub_vars=$(read_in hub)
[ -n "$hub_vars" ] || fail "no variable found in hub/"
grep -q 'QMLINK_COM' "$src/platform/line_settings.cc" || fail "the ports are no longer QMLINK_COM<N>"
qmlink_help=$("$bin/qmlink" --help)
hub_help=$("$bin/hub" --help)
for v in $qmlink_vars; do
  grep -qF "$v" <<<"$qmlink_help" || fail "qmlink --help does not name $v"
  grep -qF "$v" "$src/doc/qmlink.1.scd" || fail "qmlink(1) does not name $v"
  grep -qF "\`$v\`" "$src/README.md" || fail "the README does not name $v"
done
# hub passes qmlink's own on (not TERM and the like, which are the system's).
for v in $hub_vars $(tr ' ' '\n' <<<"$qmlink_vars" | grep '^QMLINK'); do
  [ "$v" = QMLINK_HUB ] && continue  # hub does not pass it on
  grep -qF "$v" <<<"$hub_help" || fail "hub --help does not name $v"
  grep -qF "$v" "$src/doc/hub.1.scd" || fail "hub(1) does not name $v"
  grep -qF "\`$v\`" "$src/README.md" || fail "the README does not name $v"
done

commands=$(sed -n '/^Subcommands:/,/^$/p' <<<"$hub_help" | awk 'NR > 1 && NF {print $1}')
[ -n "$commands" ] || fail "hub --help lists no command"
grep -q "^Exit status:" <<<"$hub_help" || fail "hub --help has no exit statuses"
for c in $commands; do
  h=$("$bin/hub" "$c" --help)
  # The completion script is of hub, not of a package: it takes a shell.
  if [ "$c" = completion ]; then
    grep -q "^Usage: hub completion .*SHELL" <<<"$h" || fail "hub completion --help does not name SHELL"
  else
    grep -q "^Usage: hub $c .*DIR" <<<"$h" || fail "hub $c --help does not name DIR: $(head -2 <<<"$h")"
  fi
  grep -q "^Exit status: [0-9]" <<<"$h" && fail "hub $c --help repeats the exit statuses"
  grep -qF "hub --help" <<<"$h" || fail "hub $c --help does not send the reader to hub --help"
done
for sub in list add remove; do
  h=$("$bin/hub" issues DIR "$sub" --help)
  grep -q "^Usage: hub issues DIR $sub" <<<"$h" || fail "hub issues DIR $sub --help: $(head -2 <<<"$h")"
  grep -q "^  DIR " <<<"$h" || fail "hub issues DIR $sub --help does not say what DIR is"
done
echo "ok: $(wc -w <<<"$qmlink_vars $hub_vars") variables told in --help, the man pages and the README; every command's help names DIR"
