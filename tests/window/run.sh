#!/usr/bin/env bash
# Window tests of korvu under a virtual X server.
#
# Usage: tests/window/run.sh BUILD_DIR [--screenshot FILE]
#
# Builds nothing: takes korvu and korvu-window from BUILD_DIR, starts Xvfb
# on a display of its own (the first free one of :64 to :69), and runs each
# case in a fresh temporary folder that holds copies of both files, a
# settings file and an instruction folder. The window is driven with xdotool
# (keys, mouse), the close box with a WM_DELETE_WINDOW message (closebox.py),
# the edit boxes are read through the clipboard (xclip), and what the window
# shows is checked pixel by pixel on screenshots (pixels.py, imagemagick).
# Exits 0 when every check passed, 1 when one failed, 77 when a needed tool
# is missing (Debian: xvfb xdotool xclip python3 imagemagick
# fonts-ipafont-gothic fonts-ipafont-mincho).
set -u

here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: run.sh BUILD_DIR [--screenshot FILE]}
build=$(cd "$build" && pwd)
screenshot=
if [ "${2:-}" = --screenshot ]; then screenshot=${3:?--screenshot needs a file}; fi

for tool in Xvfb xdotool xclip python3 import convert; do
  command -v "$tool" >/dev/null || { echo "skip: $tool is not installed"; exit 77; }
done
for file in korvu korvu-window; do
  [ -f "$build/$file" ] || { echo "FAIL: $build/$file is missing"; exit 1; }
done

. "$here/harness.sh"
. "$here/../wine/common.sh"   # the journal's reader
harness_start korvu-window 64 69 180
stop_program() { [ -n "$korvu_pid" ] && kill "$korvu_pid" 2>/dev/null; }
# The captions show the version the build was made with.
version=$(sed -n 's/^#define KORVU_VERSION_TEXT "\(.*\)"$/\1/p' "$build/generated/KorvuVersion.h")
[ -n "$version" ] || { echo "$0: no version in $build/generated/KorvuVersion.h" >&2; exit 2; }
caption="Korvu version $version"

# The arguments of a pass: group 3, $j "東京", $J 7, race 5, $R 4, $T 11,
# a miss ("0.0"), and 25 odds; the group bets U at popularity 2, whose odds
# (position 24) are 9.5.
sjis_tokyo=$(printf '\x93\x8C\x8B\x9E')  # "東京"
odds=(1.5 1.6 1.7 1.8 1.9 2.1 2.2 2.3 2.4 2.5 3.1 3.2 3.3 3.4 3.5 4.1 9.5 4.3 4.4 4.5 5.1 5.2 5.3 5.4 5.5)

# new_case NAME [OKSTEP [GROUP [PN]]]: a fresh folder with korvu, the
# window program, the settings file (the ledger of group GROUP, 3 unless given, with
# the balance PN) and an empty instruction folder; sets dir.
new_case() {
  case_name=$1
  dir="$work/$1"
  mkdir -p "$dir/vote"
  cp "$build/korvu" "$build/korvu-window" "$dir/"
  printf '[Options]\r\nOKStep=%s\r\n\r\n[Dir]\r\nPatData=C:\\Korvu\\Pat\\\r\nVontaroRead=%s/vote/\r\n\r\n[Group%s]\r\nActive=True\r\nType=U\r\nPopularity=2\r\nBb=0\r\nR=4\r\nStep=2\r\nTotal=1500\r\nBet=600\r\nOdd=6.1\r\nPlus=1000\r\nSkip=0\r\nMinOdd=2.0\r\nMaxstep=10\r\nPN=%s\r\n' \
    "${2:-True}" "$dir" "${3:-3}" "${4:-50000}" >"$dir/KorvuG.ini"
  cp "$dir/KorvuG.ini" "$dir/KorvuG.ini.before"
}

# start_korvu [ARG...]: starts korvu in the case folder with the given
# leading arguments (group, $j, $J, $r, $R, $T, $h) followed by the odds.
start_korvu() {
  (cd "$dir" && exec ./korvu "$@" "${odds[@]}" >"$dir/stdout" 2>"$dir/stderr") &
  korvu_pid=$!
}
start_default() { start_korvu 3 "$sjis_tokyo" 7 5 4 11 0.0; }

close_box() { timeout 5 python3 "$here/closebox.py" "$1"; }
stderr_says() { grep -q -F -- "$1" "$dir/stderr"; }

# Button centres in client coordinates.
execute_x=212 execute_y=200
cancel_x=352 cancel_y=160

# ---------------------------------------------------------------------------
new_case automatic False
# The window program, behind a script that notes each start.
mv "$dir/korvu-window" "$dir/korvu-window.real"
printf '#!/bin/sh\necho started >>"%s/window-started"\nexec "%s/korvu-window.real"\n' \
  "$dir" "$dir" >"$dir/korvu-window"
chmod +x "$dir/korvu-window"
(cd "$dir" && exec ./korvu 3 "$sjis_tokyo" 7 5 4 11 0.0 "${odds[@]}" \
  >"$dir/stdout" 2>"$dir/stderr") &
korvu_pid=$!
shown=no
for _ in $(seq 100); do
  window_gone "$caption" || shown=yes
  kill -0 "$korvu_pid" 2>/dev/null || break
  sleep 0.02
done
wait_end
check "ends by itself with status 0" [ "$status" = 0 ]
check "shows no window" [ "$shown" = no ]
check "never starts the window program" [ ! -e "$dir/window-started" ]
check "commits: ledger written" has_line Bet=300
check "commits: instruction file written" [ -f "$dir/vote/35.INS" ]

# ---------------------------------------------------------------------------
new_case enter
start_default
if w=$(find_window "$caption"); then
  pass "the window appears with its caption"
  geometry=$(timeout 5 xdotool getwindowgeometry "$w")
  check "client area 528x231, centred" \
    grep -q -z 'Position: 244,255.*Geometry: 528x231' <<<"$geometry"
  check "nothing is written before Execute" settings_untouched
  if [ -n "$screenshot" ]; then
    sleep 0.3
    import -window "$w" "$screenshot" && pass "screenshot $screenshot" || fail "screenshot"
  fi
  keys "$w" Return
  wait_end
  check "Enter right after opening ends the process (status 0)" [ "$status" = 0 ]
  check "the ledger is written (Bet, Total, PN)" \
    bash -c "grep -q $'^Bet=300\r\$' '$dir/KorvuG.ini' && grep -q $'^Total=1800\r\$' '$dir/KorvuG.ini' && grep -q $'^PN=49700\r\$' '$dir/KorvuG.ini'"
  check "the instruction file is written" [ -f "$dir/vote/35.INS" ]
else
  fail "the window appears with its caption"
  wait_end 1
fi

# ---------------------------------------------------------------------------
new_case cancel_click
start_default
if w=$(find_window "$caption"); then
  # Resizing moves no control: Cancel is still where it was.
  timeout 5 xdotool windowsize --sync "$w" 800 500
  check "the window can be resized" \
    grep -q 'Geometry: 800x500' <<<"$(timeout 5 xdotool getwindowgeometry "$w")"
  sleep 0.3
  click "$w" $cancel_x $cancel_y
  wait_end
  check "Cancel ends the process" [ "$status" = 0 ]
  check "Cancel leaves the settings file byte for byte" settings_untouched
  check "Cancel writes no instruction file" no_instruction
else
  fail "the window appears"; wait_end 1
fi

# ---------------------------------------------------------------------------
new_case close_box
start_default
if w=$(find_window "$caption"); then
  close_box "$w"
  wait_end
  check "the close box ends the process" [ "$status" = 0 ]
  check "the close box leaves the settings file byte for byte" settings_untouched
  check "the close box writes no instruction file" no_instruction
else
  fail "the window appears"; wait_end 1
fi

# ---------------------------------------------------------------------------
new_case keyboard
start_default
if w=$(find_window "$caption"); then
  keys "$w" Escape
  check "Escape neither closes nor cancels" still_running
  check "Escape leaves the window shown" window_shown "$caption" 1

  # The arrow keys do nothing on either button.
  arrows_keep_focus "$w" Execute 3
  keys "$w" Tab
  arrows_keep_focus "$w" Cancel 3
  keys "$w" shift+Tab

  # Tab runs Execute, Cancel, then the edit boxes by tab order; an edit box
  # reached by Tab has its text selected, so ctrl+c copies the field.
  # After n Tabs from Execute: 1 Cancel, 2 Edit_g, 3 Edit_j, 4 Edit_JJ,
  # 5 Edit_h, 6 Edit_Total1, 7 Edit_RR, ..., 14 Edit_T, 15 Edit_r, ...,
  # 24 Edit_PN, 25 Execute again.
  copied_after_tabs() {  # copied_after_tabs N: Tab N times, copy
    clear_clipboard
    local k=()
    for _ in $(seq "$1"); do k+=(Tab); done
    keys "$w" "${k[@]}" ctrl+c
    clipboard
  }
  tokyo_utf8=$(printf '\xe6\x9d\xb1\xe4\xba\xac')  # "東京" as the window shows it
  check "Tab 2: Edit_g" [ "$(copied_after_tabs 2)" = 3 ]        # now on Edit_g
  check "Tab +1: Edit_j" [ "$(copied_after_tabs 1)" = "$tokyo_utf8" ]
  check "Tab +1: Edit_JJ" [ "$(copied_after_tabs 1)" = 7 ]
  check "Tab +1: Edit_h" [ "$(copied_after_tabs 1)" = 0.0 ]
  check "Tab +1: Edit_Total1" [ "$(copied_after_tabs 1)" = 1500 ]
  check "Tab +1: Edit_RR" [ "$(copied_after_tabs 1)" = 4 ]
  check "Tab +1: Edit_preOdd" [ "$(copied_after_tabs 1)" = 6.1 ]
  check "Tab +1: Edit_preBet" [ "$(copied_after_tabs 1)" = 600 ]
  check "Tab +5: Edit_T" [ "$(copied_after_tabs 5)" = 11 ]      # han, hai, Total2, Step
  check "Tab +1: Edit_r" [ "$(copied_after_tabs 1)" = 5 ]
  check "Tab +1: Edit_nextOdd" [ "$(copied_after_tabs 1)" = 9.5 ]
  check "Tab +1: Edit_nextBet" [ "$(copied_after_tabs 1)" = 300 ]
  check "Tab +1: Edit_Total3" [ "$(copied_after_tabs 1)" = 1800 ]
  check "Tab +1: Edit_Plus" [ "$(copied_after_tabs 1)" = 1000 ]
  check "Tab +1: Edit_Type" [ "$(copied_after_tabs 1)" = "$(printf '\xe9\xa6\xac\xe9\x80\xa3  ')" ]  # "馬連  "
  check "Tab +1: Edit_Popu" [ "$(copied_after_tabs 1)" = 2 ]
  check "Tab +1: Edit_mOdd" [ "$(copied_after_tabs 1)" = 2.0 ]
  check "Tab +1: Edit_maxStep" [ "$(copied_after_tabs 1)" = 10 ]
  check "Tab +1: Edit_nStep" [ "$(copied_after_tabs 1)" = 3 ]
  check "Tab +1: Edit_PN" [ "$(copied_after_tabs 1)" = 50000 ]

  # The edit boxes take no typing: type over the selected text, then copy.
  for typed in x BackSpace ctrl+x; do
    clear_clipboard
    keys "$w" ctrl+a "$typed" ctrl+a ctrl+c
    check "an edit box keeps its text under $typed" [ "$(clipboard)" = 50000 ]
  done

  # Shift+Tab goes back by the same order.
  clear_clipboard
  keys "$w" shift+Tab ctrl+c
  check "Shift+Tab: Edit_nStep" [ "$(clipboard)" = 3 ]
  # Enter and the arrow keys on an edit box press nothing and keep the focus.
  clear_clipboard
  keys "$w" Return Up Down Left Right ctrl+a ctrl+c
  check "Enter on an edit box does nothing" still_running
  check "Enter and arrows keep the focus in the edit box" [ "$(clipboard)" = 3 ]
  # From Edit_nStep: Tab to Edit_PN, wrap to Execute, on to Cancel; Left
  # stays there, and Space presses the focused button.
  keys "$w" Tab Tab Tab Left space
  wait_end
  check "Space presses the focused button (Cancel), after Left on it" [ "$status" = 0 ]
  check "Cancel by keyboard writes nothing" bash -c "cmp -s '$dir/KorvuG.ini' '$dir/KorvuG.ini.before' && [ -z \"\$(ls -A '$dir/vote')\" ]"
else
  fail "the window appears"; wait_end 1
fi

# ---------------------------------------------------------------------------
new_case failed_commit
rmdir "$dir/vote"
start_default
if w=$(find_window "$caption"); then
  keys "$w" Return
  if box=$(find_window '^korvu$' 5); then
    pass "a failed commit shows the error box"
    check "the window stays open behind the box" window_shown "$caption" 1
    keys "$box" Return
    sleep 0.3
    check "OK dismisses the box" window_gone '^korvu$'
    check "the window stays open after the box" still_running 0.3
    # The commit is all or nothing: without its instruction file nothing is
    # booked; the journal records the refusal.
    check "the failed commit writes nothing: the settings file byte for byte" settings_untouched
    check "the journal records the refusal (拒否)" journal_is '3 繰越' '3 拒否'
    close_box "$w"
    wait_end
    check "the close box still ends the process" [ "$status" != -1 ]
    check "nothing is booked: the settings file byte for byte" settings_untouched
    check "no temporary file is left" no_temporary
  else
    fail "a failed commit shows the error box"; wait_end 1
  fi
else
  fail "the window appears"; wait_end 1
fi

# ---------------------------------------------------------------------------
# Execute again after a commit that failed (no instruction folder), which
# booked nothing: with the folder made, the commit succeeds and books once.
new_case repeat_execute
rmdir "$dir/vote"
start_default
if w=$(find_window "$caption"); then
  keys "$w" Return
  if box=$(find_window '^korvu$' 5); then
    keys "$box" Return
    window_gone '^korvu$' 3
    check "the failed commit writes nothing: the settings file byte for byte" settings_untouched
    check "the journal records the refusal (拒否)" journal_is '3 繰越' '3 拒否'
    mkdir "$dir/vote"
    keys "$w" Return
    wait_end
    check "Execute again commits and ends the process (status 1 after the failure)" \
      [ "$status" = 1 ]
    check "the balance is lowered once, the stake booked once" \
      bash -c "grep -q $'^PN=49700\r\$' '$dir/KorvuG.ini' && grep -q $'^Total=1800\r\$' '$dir/KorvuG.ini' && grep -q $'^Bet=300\r\$' '$dir/KorvuG.ini'"
    check "exactly one booking: the refusal, then one commit (記帳)" \
      journal_is '3 繰越' '3 拒否' '3 記帳'
    last_pass=$(booked)
    check "the journal's last row is the booking, its LastPass naming it" [ -n "$last_pass" ]
    check "the group's LastPass is that booking's" has_line "LastPass=$last_pass"
    check "the instruction file is written" [ -f "$dir/vote/35.INS" ]
    check "no temporary file is left" no_temporary
  else
    fail "a failed commit shows the error box"; wait_end 1
  fi
else
  fail "the window appears"; wait_end 1
fi

# ---------------------------------------------------------------------------
# The widest values the boxes are made for: a two-digit group and an
# eleven-character balance, shown whole; every caption in its place.
new_case readable True 88 -1999999400
start_korvu 88 "$sjis_tokyo" 7 5 4 11 0.0
if w=$(find_window "$caption"); then
  screenshot "$w" "$dir/shot.png"
  check_layout "$dir/shot.png" 0 0 88 -1999999400
  # Reached by Tab, Edit_g selects its text and still shows all of it.
  keys "$w" Tab Tab
  screenshot "$w" "$dir/focused.png"
  check "Edit_g reached by Tab shows '88' whole" \
    pixels "$dir/focused.png" glyphs 26 10 29 33 88
  close_box "$w"
  wait_end
  check "nothing is written" bash -c "cmp -s '$dir/KorvuG.ini' '$dir/KorvuG.ini.before' && [ -z \"\$(ls -A '$dir/vote')\" ]"
else
  fail "the window appears"; wait_end 1
fi

# ---------------------------------------------------------------------------
new_case day_end
start_korvu 3 "$sjis_tokyo" 7 5 12 11 0.0
if w=$(find_window "$caption"); then
  pass "the window appears at the day's closing race"
  cp "$dir/KorvuG.ini" "$dir/KorvuG.ini.before"  # the day-end save is made at start
  keys "$w" Return
  wait_end
  check "Execute only closes (status 0)" [ "$status" = 0 ]
  check "Execute commits nothing after the day-end save" settings_untouched
  check "no instruction file at the day's closing race" no_instruction
else
  fail "the window appears"; wait_end 1
fi

# ---------------------------------------------------------------------------
new_case failed_startup
start_korvu 3 "$sjis_tokyo" 7 5 4 11 abc
if box=$(find_window '^korvu$'); then
  pass "a failed start-up shows the error box first"
  check "the window waits for the box" window_gone "$caption"
  keys "$box" Return
  if w=$(find_window "$caption"); then
    pass "the window opens after the box"
    click "$w" $execute_x $execute_y
    check "Execute is disabled" still_running
    check "the disabled Execute writes nothing" settings_untouched
    keys "$w" Return  # the focus is on Cancel, the first button that takes it
    wait_end
    check "Enter presses Cancel" [ "$status" != -1 ]
    check "nothing is written" bash -c "cmp -s '$dir/KorvuG.ini' '$dir/KorvuG.ini.before' && [ -z \"\$(ls -A '$dir/vote')\" ]"
  else
    fail "the window opens after the box"; wait_end 1
  fi
else
  fail "a failed start-up shows the error box first"; wait_end 1
fi

# ---------------------------------------------------------------------------
new_case automatic_failure False
start_korvu 3 "$sjis_tokyo" 7 5 4 11 abc
if box=$(find_window '^korvu$'); then
  pass "an automatic pass shows a failure in the error box"
  close_box "$box"
  wait_end
  check "the pass ends after the box" [ "$status" != -1 ]
  check "no window in automatic mode" window_gone "$caption"
  check "no line on standard error while a box can be shown" [ ! -s "$dir/stderr" ]
else
  fail "an automatic pass shows a failure in the error box"; wait_end 1
fi

# ---------------------------------------------------------------------------
# The window is another program's: when it ends before the user chose, the
# pass ends as failed and books nothing; when korvu ends, its window goes.
new_case window_killed
start_default
if w=$(find_window "$caption"); then
  pkill -KILL -f "^$dir/korvu-window\$"
  wait_end
  check "a killed window program ends the pass with status 1" [ "$status" = 1 ]
  check "and says that nothing was booked" \
    stderr_says "$(printf '\xe4\xbd\x95\xe3\x82\x82\xe8\xa8\x98\xe5\xb8\xb3\xe3\x81\x97\xe3\x81\xa6\xe3\x81\x84\xe3\x81\xbe\xe3\x81\x9b\xe3\x82\x93')"  # "何も記帳していません"
  check "nothing is written" settings_untouched
  check "no instruction file" no_instruction
else
  fail "the window appears"; wait_end 1
fi

new_case korvu_killed
start_default
if w=$(find_window "$caption"); then
  kill -KILL "$korvu_pid"
  wait "$korvu_pid" 2>/dev/null
  check "a killed korvu takes its window with it" window_gone "$caption" 5
  check "nothing is written" settings_untouched
else
  fail "the window appears"
fi

# ---------------------------------------------------------------------------
new_case program_missing
rm "$dir/korvu-window"
start_default
wait_end
check "without the window program confirm mode ends" [ "$status" != -1 ]
check "without the window program the refusal goes to standard error" \
  stderr_says "$(printf 'korvu: \xe7\xa2\xba\xe8\xaa\x8d\xe7\x94\xbb\xe9\x9d\xa2')"  # "確認画面"
check "without the window program nothing is written" settings_untouched
check "without the window program no instruction file" no_instruction

# ---------------------------------------------------------------------------
new_case no_display
start_korvu_nodisplay() {
  (cd "$dir" && unset DISPLAY WAYLAND_DISPLAY && exec ./korvu 3 "$sjis_tokyo" 7 5 4 11 0.0 "${odds[@]}" \
    >"$dir/stdout" 2>"$dir/stderr") &
  korvu_pid=$!
}
start_korvu_nodisplay
wait_end
check "without a display confirm mode ends" [ "$status" != -1 ]
check "without a display the refusal goes to standard error" \
  stderr_says "$(printf 'korvu: \xe7\xa2\xba\xe8\xaa\x8d\xe7\x94\xbb\xe9\x9d\xa2')"  # "確認画面"
check "without a display nothing is written" settings_untouched

echo "window tests: $((checks - failures)) of $checks checks passed"
[ "$failures" = 0 ]
