# The shared part of the window tests (sourced by tests/window/run.sh and
# tests/wine/window.sh): counting checks, waiting for the program under test
# ($korvu_pid), driving the window with xdotool, reading the clipboard, and
# looking at what a case folder ($dir) holds afterwards.

failures=0
checks=0
pass() { checks=$((checks + 1)); echo "ok - $case_name: $1"; }
fail() { checks=$((checks + 1)); failures=$((failures + 1)); echo "FAIL - $case_name: $1"; }
check() {  # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

# wait_end [SECONDS]: waits for the program to end; sets status (-1 when it
# did not end in time, and then it is killed).
wait_end() {
  for _ in $(seq $((${1:-10} * 20))); do
    if ! kill -0 "$korvu_pid" 2>/dev/null; then
      wait "$korvu_pid"; status=$?; return 0
    fi
    sleep 0.05
  done
  kill "$korvu_pid" 2>/dev/null; wait "$korvu_pid" 2>/dev/null
  status=-1
  return 1
}
still_running() { sleep "${1:-0.7}"; kill -0 "$korvu_pid" 2>/dev/null; }

keys() {  # keys WINDOW KEY...: focuses the window and types the keys
  local w=$1; shift
  timeout 5 xdotool windowfocus --sync "$w" 2>/dev/null
  timeout 5 xdotool key --delay 30 "$@"
  sleep 0.15
}
click() {  # click WINDOW X Y: a left click at coordinates inside the window
  timeout 5 xdotool mousemove --window "$1" "$2" "$3" click 1
  sleep 0.15
}
clipboard() { timeout 2 xclip -o -selection clipboard 2>/dev/null; }
# Empties the clipboard. xclip stays behind to serve it until the program
# takes it over; it must hold none of this script's pipes, or a $(...) would
# wait for it.
clear_clipboard() { xclip -selection clipboard </dev/null >/dev/null 2>&1; }

settings_untouched() { cmp -s "$dir/KorvuG.ini" "$dir/KorvuG.ini.before"; }
no_instruction() { [ -z "$(ls -A "$dir/vote")" ]; }
has_line() { grep -q -x -- "$(printf '%s\r' "$1")" "$dir/KorvuG.ini"; }
