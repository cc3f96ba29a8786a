# The shared part of the window tests (sourced by tests/window/run.sh and
# tests/wine/window.sh): the virtual X server and the watchdog, counting
# checks, waiting for the program under test ($korvu_pid), finding and
# driving the window with xdotool, reading the clipboard, the pixel checks
# of the window's layout, and looking at what a case folder ($dir) holds
# afterwards (its settings file, instruction folder and journal).

harness_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# harness_start NAME [FIRST LAST] SECONDS: makes the scratch folder $work,
# arranges for everything to be ended and removed on exit, ends the whole run
# after SECONDS if a step still hangs, and starts Xvfb on a display of its
# own; exports DISPLAY. Xvfb picks the display itself (-displayfd with no
# number: the first one whose sockets nobody holds) and writes the number
# once it accepts clients, so the run waits for exactly that and never for a
# fixed time, and two runs, or a run and a server of someone else's, never
# share a display. FIRST and LAST, the range each script once searched, are
# still taken and not used.
# A script may define stop_program, which runs first on exit (to end a
# program left running in a window).
harness_start() {
  if [ $# -ne 2 ] && [ $# -ne 4 ]; then
    echo "FAIL: usage: harness_start NAME [FIRST LAST] SECONDS"; exit 1
  fi
  local name=$1 seconds=${!#} n
  work=$(mktemp -d "${TMPDIR:-/tmp}/$name-XXXXXX")
  work=$(cd "$work" && pwd -P)
  xvfb_pid= korvu_pid= watchdog_pid=
  trap harness_cleanup EXIT
  trap 'echo "FAIL: stopped"; exit 1' TERM INT HUP
  # No step may hang the run: every wait is bounded, and this ends the whole
  # run if something still does. The shell runs its TERM trap only once the
  # command in the foreground has ended, so the script's own children are
  # ended too (a hung step among them).
  (
    sleep "$seconds" & sleep_pid=$!
    trap 'kill $sleep_pid; exit 0' TERM
    if wait $sleep_pid; then
      kill -TERM $$
      pkill -TERM -P $$
    fi
  ) </dev/null >/dev/null 2>&1 &
  watchdog_pid=$!

  # -noreset: by default the server resets itself whenever its last client
  # leaves (between two cases), and a program that connects during the reset
  # finds no display. The number comes as one line once the server is ready;
  # a server that ends before it (it found no display, or failed to start) is
  # started again, twice at most. The server holds none of the script's
  # descriptors, so that a $(...) around the script never waits for it.
  for _ in 1 2 3; do
    : >"$work/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset \
      3>"$work/display" </dev/null >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    n=
    for _ in $(seq 600); do   # 30 s
      # read fails until the line has its end.
      if read -r n <"$work/display"; then break; fi
      n=
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.05
    done
    case $n in
      '' | *[!0-9]*) ;;
      *)
        export DISPLAY=":$n"
        unset WAYLAND_DISPLAY
        return 0 ;;
    esac
    if kill -0 "$xvfb_pid" 2>/dev/null; then
      end_process "$xvfb_pid"; xvfb_pid=
      echo "FAIL: Xvfb gave no display in 30 s"
      cat "$work/xvfb.log"
      exit 1
    fi
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
  done
  echo "FAIL: Xvfb ended three times before it gave a display"
  cat "$work/xvfb.log"
  exit 1
}

# end_process PID: ends a child, by force after 5 s.
end_process() {
  kill "$1" 2>/dev/null || true
  for _ in $(seq 100); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.05
  done
  kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

harness_cleanup() {
  if declare -F stop_program >/dev/null; then stop_program || true; fi
  if [ -n "$watchdog_pid" ]; then kill "$watchdog_pid" 2>/dev/null || true; fi
  # Ending the server also ends every X client left (xclip serving the
  # clipboard, a program stuck in a window).
  if [ -n "$xvfb_pid" ]; then end_process "$xvfb_pid"; fi
  rm -rf "$work"
}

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

# find_window PATTERN [SECONDS]: prints the id of a visible window whose name
# matches PATTERN, waiting for it ($window_wait seconds unless given, 30 by
# default: a machine busy with other tests can take that long to map a
# window) by the clock, not by a count of tries. The window may be another
# program's, started by the one under test, so an ended $korvu_pid does not
# end the wait. Fails when none shows up, and then shows what the case's
# program wrote on standard error ($dir/stderr).
find_window() {
  local id deadline=$(($(date +%s) + ${2:-${window_wait:-30}}))
  while :; do
    id=$(timeout 5 xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    if [ "$(date +%s)" -ge "$deadline" ]; then
      [ -n "${dir:-}" ] && [ -s "$dir/stderr" ] && sed 's/^/  stderr: /' "$dir/stderr" >&2
      return 1
    fi
    sleep 0.05
  done
}
window_shown() { find_window "$1" "${2:-1}" >/dev/null; }
window_gone() {  # window_gone PATTERN [SECONDS]: no visible window matches, waiting for it
  for _ in $(seq $((${2:-0} * 20 + 1))); do
    [ -z "$(timeout 5 xdotool search --onlyvisible --name "$1" 2>/dev/null)" ] && return 0
    sleep 0.05
  done
  return 1
}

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
# No temporary file (of the settings file, the journal or the instruction
# file) is left in the case folder.
no_temporary() { [ -z "$(find "$dir" -name '*.tmp')" ]; }
# The case's journal, KorvuG-journal.csv beside the settings file, read by
# journal_cells and journal_booking of tests/wine/common.sh, which a script
# that uses these sources.
# booked: the LastPass of the booking of group 3 that the journal ends with;
# fails when its last row is no such booking (journal_booking).
booked() { journal_booking "$dir/KorvuG-journal.csv" 3; }
# journal_kinds: the group and the kind (区分) of every row, "GROUP KIND" a
# line; journal_is "GROUP KIND"...: the journal holds exactly those rows.
journal_kinds() {
  local rows
  rows=$(journal_cells "$dir/KorvuG-journal.csv" 4 5) || return 1
  printf '%s\n' "$rows" | tr '\t' ' '
}
journal_is() { [ "$(journal_kinds)" = "$(printf '%s\n' "$@")" ]; }

# The arrow keys move no focus, on the buttons or in the boxes. From a
# button, two Tabs forward must still reach the box they reach from it, and
# two back bring the focus home.
# arrows_keep_focus WINDOW FROM TEXT: with the focus on FROM (Execute or
# Cancel), each arrow key, then Tab twice and a copy, must give TEXT (the
# text of Edit_g, two stops after Execute; with FROM Cancel, one Tab less).
arrows_keep_focus() {
  local w=$1 from=$2 text=$3 arrow tabs back
  if [ "$from" = Execute ]; then tabs=(Tab Tab) back=(shift+Tab shift+Tab)
  else tabs=(Tab) back=(shift+Tab); fi
  for arrow in Left Right Up Down; do
    clear_clipboard
    keys "$w" "$arrow" "${tabs[@]}" ctrl+c "${back[@]}"
    check "$arrow on $from moves no focus" [ "$(clipboard)" = "$text" ]
  done
}

# ---------------------------------------------------------------------------
# Pixel checks of the window as the layout table places it (client
# coordinates; DX, DY is where the client area starts in the screenshot).

window_background='107 142 35'
pixels() { python3 "$harness_dir/pixels.py" "$@"; }

# screenshot WINDOW FILE: a picture of the window as it stands.
screenshot() { sleep 0.4; timeout 10 import -window "$1" "$2"; }

# The edit boxes that stand under a label: left top width height.
boxes_under_labels=(
  "64 24 49 20" "120 24 25 20" "152 24 41 20" "200 24 33 20" "240 24 41 20" "288 24 73 20"
  "376 24 89 20" "472 24 41 20" "8 64 73 20" "88 64 25 20" "120 64 73 20" "200 64 81 20"
  "288 64 65 20" "376 64 89 20" "472 64 41 20" "8 104 73 20" "88 104 25 20" "120 104 73 20"
  "200 104 81 20" "288 104 81 20" "376 104 81 20" "472 104 41 20" "8 144 73 20")
# For each label, the column just before the control on its right (or the
# client area's last column) and the label's top: x top.
label_limits=(
  "23 8" "119 8" "151 8" "199 8" "239 8" "287 8" "375 8" "471 8" "527 8"
  "87 48" "119 48" "199 48" "287 48" "375 48" "471 48" "527 48"
  "87 88" "119 88" "199 88" "287 88" "375 88" "471 88" "527 88" "431 128")

# check_frames SHOT DX DY: every box under a label keeps the top rows of its
# frame (no caption paints over the box below it).
check_frames() {
  local shot=$1 dx=$2 dy=$3 x y w h item frames=()
  for item in "${boxes_under_labels[@]}"; do
    read -r x y w h <<<"$item"
    frames+=(-- frame-top $((dx + x)) $((dy + y)) "$w" "$h")
  done
  check "every box under a label keeps the top rows of its frame" \
    pixels "$shot" "${frames[@]:1}"
}

# check_layout SHOT DX DY GROUP BALANCE: the group number in Edit_g and the
# balance in Edit_PN are shown whole, the boxes keep their frames
# (check_frames), every caption ends before the control beside it or the
# window's edge, and the logo stands at 432, 136 as drawn.
check_layout() {
  local shot=$1 dx=$2 dy=$3 group=$4 balance=$5
  # Inside the frames (two pixels) of Edit_g (24, 8, 33 x 37) and Edit_PN
  # (8, 144, 73 x 20).
  check "Edit_g shows '$group' whole" pixels "$shot" glyphs $((dx + 26)) $((dy + 10)) 29 33 "$group"
  check "Edit_PN shows '$balance' whole" \
    pixels "$shot" glyphs $((dx + 10)) $((dy + 146)) 69 16 "$balance"
  check_frames "$shot" "$dx" "$dy"
  local x y item limits=()
  for item in "${label_limits[@]}"; do
    read -r x y <<<"$item"
    # shellcheck disable=SC2086
    limits+=(-- clear-column $((dx + x)) $((dy + y)) 16 $window_background)
  done
  check "every caption ends before its neighbour and the window's edge" \
    pixels "$shot" "${limits[@]:1}"
  check "the logo stands at 432, 136, as drawn" \
    pixels "$shot" same $((dx + 432)) $((dy + 136)) "$harness_dir/../../src/ui/korvu_logo.xpm"
}
