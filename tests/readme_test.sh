#!/usr/bin/env bash
# The README's command blocks run as written: each fenced block opened by
# "```sh" is copied out and run, in README order, in one temporary folder
# where "build" leads to the build and every other entry at the top of the
# repository to itself (so that "build/bin/hub" and "doc/examples/..." work
# as from the top of the repository, while what a block makes stays in the
# folder) and HOME is the folder too, as cron runs it:
# env -i, standard input /dev/null, bash -e -o pipefail. The blocks share the
# folder: a later one may use what an earlier one made.
#
# The fence says what the block must end with:
#   ```sh                 status 0
#   ```sh exit=N          status N (the first command that fails decides)
#   ```sh untested: WHY   not run (the test suite itself, a real modem, a
#                         terminal session); WHY is required
# Other fences (```text) are not commands. A block that ends otherwise fails
# the test with its line in the README, its text and what it printed; each
# block's processes are ended with it, so that a server it left behind does
# not outlive it.
# usage: readme_test.sh SOURCEDIR BUILDDIR [README]
set -euo pipefail
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
readme=${3:-$src/README.md}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$build" "$work/build"
for entry in "$src"/*; do
  name=${entry##*/}
  case "$name" in build | build-*) continue ;; esac
  ln -s "$entry" "$work/$name"
done
mkdir "$work/.blocks"

# Each block to .blocks/NNN.sh, its fence and README line to .blocks/NNN.info.
awk -v dir="$work/.blocks" '
  !inblock && /^```sh( |$)/ {
    inblock = 1; n++
    file = sprintf("%s/%03d.sh", dir, n)
    info = substr($0, 6)
    printf "%d\t%s\n", NR, info > sprintf("%s/%03d.info", dir, n)
    printf "" > file
    next
  }
  inblock && /^```[[:space:]]*$/ { inblock = 0; close(file); next }
  inblock { print >> file }
  END { if (inblock) { print "README: the block opened at line " NR " is never closed" > "/dev/stderr"; exit 1 } }
' "$readme"

blocks=0 ran=0 skipped=0 failed=0
for info in "$work"/.blocks/*.info; do
  [ -e "$info" ] || break
  blocks=$((blocks + 1))
  script=${info%.info}.sh
  IFS=$'\t' read -r line fence <"$info"
  fence=${fence# }
  want=0
  case "$fence" in
    "") ;;
    exit=*) want=${fence#exit=} ;;
    untested:*)
      why=${fence#untested:}
      if [ -z "${why// /}" ]; then
        echo "FAIL: README.md line $line: \"untested:\" without the reason" >&2
        failed=$((failed + 1))
      fi
      skipped=$((skipped + 1))
      continue
      ;;
    *)
      echo "FAIL: README.md line $line: a block fenced \"\`\`\`sh $fence\"; the fences are \`\`\`sh, \`\`\`sh exit=N and \`\`\`sh untested: WHY" >&2
      failed=$((failed + 1))
      continue
      ;;
  esac
  ran=$((ran + 1))
  # A session and process group of its own (the background subshell is no
  # group leader, so setsid makes its own pid the group's), ended with the
  # block.
  (
    cd "$work"
    exec setsid env -i PATH=/usr/bin:/bin HOME="$work" LANG=C.UTF-8 \
      bash -e -o pipefail "$script" </dev/null >"$script.out" 2>&1
  ) &
  group=$!
  set +e
  wait "$group"
  status=$?
  set -e
  kill -KILL -- "-$group" 2>/dev/null || true
  if [ "$status" != "$want" ]; then
    failed=$((failed + 1))
    {
      echo "FAIL: README.md line $line: the block ended with status $status, not $want:"
      sed 's/^/    /' "$script"
      echo "  what it printed:"
      sed 's/^/    /' "$script.out"
    } >&2
  fi
done
[ "$blocks" -gt 0 ] || { echo "FAIL: no \`\`\`sh block in $readme" >&2; exit 1; }
[ "$failed" -eq 0 ] || { echo "FAIL: $failed of $blocks README blocks" >&2; exit 1; }
echo "ok: $ran README blocks ran as written, $skipped untested"
