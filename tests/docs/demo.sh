#!/bin/sh
# The README's first command as a new user runs it: scripts/demo in
# automatic mode with and without a display, and scripts/demo --confirm
# without one (it opens the window on a virtual display and presses
# Execute). Each must end with status 0 and show the instruction file it
# wrote. Usage: tests/docs/demo.sh
set -u
cd "$(dirname "$0")/../.."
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

display=:89
Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
for _ in $(seq 50); do DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
run "scripts/demo with a display" env DISPLAY=$display scripts/demo

[ $failures -eq 0 ] || exit 1
echo "demo: all checks passed"
