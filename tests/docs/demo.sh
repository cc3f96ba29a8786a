#!/usr/bin/env bash
# The README's first command as a new user runs it: scripts/demo in
# automatic mode with and without a display, and scripts/demo --confirm
# without one (it opens the window on a virtual display and presses
# Execute). Each must end with status 0 and show the instruction file it
# wrote. The display is the window harness's (tests/window/harness.sh).
# Usage: tests/docs/demo.sh
set -u
cd "$(dirname "$0")/../.."
. tests/window/harness.sh
failures=0
run() {  # run NAME COMMAND...: the demo's output in $out
  name=$1; shift
  out=$("$@" 2>&1); status=$?
  if [ $status -eq 0 ] && printf '%s\n' "$out" | grep -q '^== Instruction file vote/35.INS (119 bytes) ==$' &&
     printf '%s\n' "$out" | grep -q '^   exit status 0$'; then
    echo "ok - $name"
  else
    echo "FAIL - $name (status $status)"; printf '%s\n' "$out" | tail -15
    failures=$((failures + 1))
  fi
}

run "scripts/demo without a display" env -u DISPLAY -u WAYLAND_DISPLAY scripts/demo
run "scripts/demo --confirm without a display" env -u DISPLAY -u WAYLAND_DISPLAY scripts/demo --confirm

# The demo builds what changed since the runs above, if anything.
harness_start korvu-docs-demo 600
run "scripts/demo with a display" scripts/demo

[ $failures -eq 0 ] || exit 1
echo "demo: all checks passed"
