#!/usr/bin/env bash
# cmake --install puts qmlink, hub and qmhost side by side, their man pages
# under share/man/man1 and hub's bash completion under
# share/bash-completion/completions; the installed hub finds the installed
# qmhost beside itself, in a folder whose name has a blank, and the
# completion completes commands, options and the package's issue names.
# usage: install_test.sh BUILDDIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/a prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/qmlink bin/hub bin/qmhost share/man/man1/qmlink.1 share/man/man1/hub.1 \
  share/man/man1/qmhost.1 share/bash-completion/completions/hub; do
  [ -e "$prefix/$f" ] || { echo "FAIL: $f not installed" >&2; exit 1; }
done
grep -q '^\.TH "hub"' "$prefix/share/man/man1/hub.1" || { echo "FAIL: hub.1 is not a man page" >&2; exit 1; }
for p in qmlink hub qmhost; do
  "$prefix/bin/$p" --version | grep -qE "^$p [0-9]+\.[0-9]+" || { echo "FAIL: $p --version" >&2; exit 1; }
done
"$prefix/bin/hub" init "$work/pkg" >/dev/null
env -u QMLINK_COM1 "$prefix/bin/hub" check "$work/pkg" >"$work/check.out" ||
  { echo "FAIL: the installed hub's line" >&2; cat "$work/check.out" >&2; exit 1; }
grep -qF "exec:'$prefix/bin/qmhost' --stdio" "$work/check.out" ||
  { echo "FAIL: not the qmhost beside hub" >&2; cat "$work/check.out" >&2; exit 1; }
# COMP_WORDS as bash sets them for the words typed so far; prints the
# completions, one a line.
complete_words() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _hub
           printf "%s\n" "${COMPREPLY[@]}"' _ "$prefix/share/bash-completion/completions/hub" "$@"
}
expect_completion() {
  local want=$1
  shift
  # Taken whole first: grep -q stops reading at its match, and the writer's
  # broken pipe would fail the pipeline.
  local offered
  offered=$(complete_words "$@")
  grep -qxF -- "$want" <<<"$offered" ||
    { echo "FAIL: completing '$*' does not offer $want" >&2; echo "$offered" >&2; exit 1; }
}
hub="$prefix/bin/hub"
expect_completion chart "$hub" ch
expect_completion --period "$hub" chart "$work/pkg" IBM --pe
expect_completion M "$hub" show "$work/pkg" IBM --period ""
expect_completion DOWIND "$hub" chart "$work/pkg" DOW
expect_completion XOM "$hub" history "$work/pkg" IBM X
expect_completion remove "$hub" issues "$work/pkg" re
expect_completion Phone1 "$hub" set "$work/pkg" Ph
[ -z "$(complete_words "$hub" chart "$work/pkg" IBM "")" ] ||
  { echo "FAIL: hub chart takes one NAME" >&2; exit 1; }
echo "ok: installed programs, man pages and completion"
