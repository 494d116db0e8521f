#!/usr/bin/env bash
# cmake --install puts qmlink, hub and qmhost side by side and their man pages
# under share/man/man1; the installed hub finds the installed qmhost beside
# itself, in a folder whose name has a blank.
# usage: install_test.sh BUILDDIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/a prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/qmlink bin/hub bin/qmhost share/man/man1/qmlink.1 share/man/man1/hub.1 \
  share/man/man1/qmhost.1; do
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
echo "ok: installed programs and man pages"
