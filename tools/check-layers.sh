#!/usr/bin/env bash
# Fails when a source file includes a header of a folder above its own. The
# program's folders stand in layers, each using only those below it:
#   platform < run < line < notes < quotes, history, terminal < driver
# and the task folders on one level do not include each other. The service
# host (host/) and the program share nothing but bytes on the line: neither
# includes the other, except the virtual-clock harness tests under tests/.
# hub/, bench/ and tests/ may use any of the program's folders.
#
# The service host stands in rooms ordered the same way, each using only
# those below it:
#   host/market < host/service < host/line < host/replay < host/ (main, options)
# A host test (*_test.cc) may also include host/line/test_caller.h, the
# program's stand-in on a line, whatever room it stands in: the service's
# tests meet the service as a caller does, through a line.
#
# Usage: tools/check-layers.sh [ROOT]   (ROOT: the source tree, default this one)
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
folders="platform run line notes quotes history terminal driver host hub bench tests"

level() {
  case "$1" in
    platform) echo 0 ;;
    run) echo 1 ;;
    line) echo 2 ;;
    notes) echo 3 ;;
    quotes|history|terminal) echo 4 ;;
    driver) echo 5 ;;
    *) echo "" ;;
  esac
}

# The host's rooms, by the same rule: a higher number stands higher. A file
# directly in host/ is the top (main.cc and the command line).
host_room() {
  local rest=${1#host/}
  case "$rest" in
    */*) echo "${rest%%/*}" ;;
    *) echo top ;;
  esac
}

host_level() {
  case "$1" in
    market) echo 0 ;;
    service) echo 1 ;;
    line) echo 2 ;;
    replay) echo 3 ;;
    top) echo 4 ;;
    *) echo "" ;;
  esac
}

host_name() {
  if [ "$1" = top ]; then echo "host/ (main and the command line)"; else echo "host/$1/"; fi
}

# The problem with a host file including another host header, or nothing.
host_problem() {  # host_problem FILE INCLUDE
  local from to from_level to_level
  from=$(host_room "$1")
  to=$(host_room "$2")
  from_level=$(host_level "$from")
  to_level=$(host_level "$to")
  if [ -z "$from_level" ]; then
    echo "host/$from/ is none of the host's rooms"
  elif [ -z "$to_level" ]; then
    echo "host/$to/ is none of the host's rooms"
  elif [ "$to_level" -gt "$from_level" ]; then
    case "$1:$2" in
      *_test.cc:host/line/test_caller.h) ;;
      *) echo "$(host_name "$to") stands above $(host_name "$from")" ;;
    esac
  elif [ "$to_level" -eq "$from_level" ] && [ "$to" != "$from" ]; then
    echo "$(host_name "$to") and $(host_name "$from") are rooms of one level and share code only from below"
  fi
}

bad=0
checked=0
while IFS= read -r file; do
  dir=${file%%/*}
  checked=$((checked + 1))
  while IFS= read -r inc; do
    to=${inc%%/*}
    case "$to" in
      platform|run|line|notes|quotes|history|terminal|driver|host|hub|bench|tests) ;;
      *) continue ;;  # a library's header
    esac
    if [ "$dir" = host ] && [ "$to" = host ]; then
      problem=$(host_problem "$file" "$inc")
      if [ -n "$problem" ]; then
        echo "$file: includes $inc: $problem"
        bad=1
      fi
      continue
    fi
    [ "$to" = "$dir" ] && continue
    from_level=$(level "$dir")
    to_level=$(level "$to")
    problem=""
    case "$dir" in
      host)
        problem="the service host includes nothing of the program" ;;
      hub|bench)
        [ "$to" = host ] && problem="only the harness tests include the service host" ;;
      tests)
        case "$file" in
          *_test.cc|*harness*) ;;
          *) [ "$to" = host ] && problem="only the harness tests include the service host" ;;
        esac ;;
      *)
        if [ -z "$to_level" ]; then
          problem="the program includes nothing of $to/"
        elif [ "$to_level" -gt "$from_level" ]; then
          problem="$to/ stands above $dir/"
        elif [ "$to_level" -eq "$from_level" ]; then
          problem="$to/ and $dir/ are tasks of one level and share code only from below"
        fi ;;
    esac
    if [ -n "$problem" ]; then
      echo "$file: includes $inc: $problem"
      bad=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(for f in $folders; do [ -d "$f" ] && find "$f" -type f \( -name '*.h' -o -name '*.cc' \); done | sort)

if [ "$bad" -ne 0 ]; then
  echo "check-layers: includes that run against the layers (see the top of this script)" >&2
  exit 1
fi
echo "check-layers: $checked files, every include runs down the layers"
