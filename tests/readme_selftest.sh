#!/usr/bin/env bash
# readme_test.sh itself: on a README of one block of each fence, it runs the
# blocks that must end 0 or N, skips an untested one, and fails naming the
# README line, the block and its output for a block that ends otherwise, an
# "untested:" without its reason and a fence it does not know.
# usage: readme_selftest.sh SOURCEDIR BUILDDIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  cat "$work/out" >&2
  exit 1
}
cat >"$work/good.md" <<'MD'
A block that must end 0, one that must end 3, one not run:

```sh
echo made >file.txt
```

```sh exit=3
test -s file.txt
exit 3
```

```sh untested: needs a modem
exit 1
```

```text
not a command
```
MD
"$here/readme_test.sh" "$1" "$2" "$work/good.md" >"$work/out" 2>&1 || fail "the good README failed"
grep -qF "ok: 2 README blocks ran as written, 1 untested" "$work/out" || fail "not counted"

cat >"$work/bad.md" <<'MD'
```sh
echo hello
false
echo never
```

```sh untested:
true
```

```sh bogus
true
```
MD
set +e
"$here/readme_test.sh" "$1" "$2" "$work/bad.md" >"$work/out" 2>&1
status=$?
set -e
[ "$status" = 1 ] || fail "the bad README: status $status"
grep -qF "README.md line 1: the block ended with status 1, not 0:" "$work/out" || fail "no line"
grep -qxF "    hello" "$work/out" || fail "no output"
grep -qxF "    echo never" "$work/out" || fail "no block text"
grep -qF "README.md line 7: \"untested:\" without the reason" "$work/out" || fail "the reason"
grep -qF "README.md line 11: a block fenced \"\`\`\`sh bogus\"" "$work/out" || fail "the fence"
grep -qF "FAIL: 3 of 3 README blocks" "$work/out" || fail "the count"
echo "ok: the README test runs, skips and names its blocks"
