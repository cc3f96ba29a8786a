#!/usr/bin/env bash
# Window tests of KorvuEnvSet.exe (the settings program, started with no
# arguments) under a virtual X server.
#
# Usage: tests/envset/window.sh BUILD_DIR [--screenshot FILE]
#
# Takes KorvuEnvSet.exe and korvu from BUILD_DIR, starts Xvfb on the first
# free display of :95 to :99, and runs each case in a fresh folder holding
# both programs, a settings file and an instruction folder. The window is
# driven with xdotool; what a refused value shows is checked on a
# screenshot (imagemagick). Cases: the window opens and Escape closes it at
# once when nothing changed; a refused value is shown beside its field,
# nothing is saved, and Escape asks first; an edit is saved with every other
# line byte for byte; a save that races a pass (korvu itself, between the
# window's read and its save) is refused with both values and the pass's
# keys survive; Browse opens the folder chooser, and a cancelled one changes
# nothing; a folder chosen in it is shown in the field with the separator
# that a pass needs and saved; a group removed after the question is gone
# from the window and the file (the file less that section, byte for byte,
# and checking clean); History shows the group's journal and a chart of its
# balance; the risk page shows the group's figures and chart, other figures
# once Plus is changed (typed, not saved), a run stopped by Cancel with its
# figures kept, korvu-sim's command line reached by Tab, and Open report
# writes korvu-sim's page and hands it to the browser (a stand-in xdg-open
# first in PATH that records what it was given); korvu without arguments
# opens the window; no display, no window. Exits 0 when every check passed, 1 when one failed, 77
# when a tool is missing (Debian: xvfb xdotool xclip imagemagick
# fonts-ipafont-gothic).
set -u

here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: window.sh BUILD_DIR [--screenshot FILE]}
build=$(cd "$build" && pwd)
screenshot_file=
if [ "${2:-}" = --screenshot ]; then screenshot_file=${3:?--screenshot needs a file}; fi

for tool in Xvfb xdotool xclip import convert; do
  command -v "$tool" >/dev/null || { echo "skip: $tool is not installed"; exit 77; }
done
for file in KorvuEnvSet.exe korvu korvu-sim; do
  [ -f "$build/$file" ] || { echo "FAIL: $build/$file is missing"; exit 1; }
done

. "$here/../window/harness.sh"
harness_start korvu-envset-window 95 99 240
stop_program() { [ -n "$korvu_pid" ] && kill "$korvu_pid" 2>/dev/null; }
# The captions show the version the build was made with.
version=$(sed -n 's/^#define KORVU_VERSION_TEXT "\(.*\)"$/\1/p' "$build/generated/KorvuVersion.h")
[ -n "$version" ] || { echo "$0: no version in $build/generated/KorvuVersion.h" >&2; exit 2; }
caption="KorvuEnvSet .* version $version"
question='KorvuEnvSet: .* \(confirm\)'
message='KorvuEnvSet: .* \(message\)'

sjis_tokyo=$(printf '\x93\x8C\x8B\x9E')  # "東京"
odds=(1.5 1.6 1.7 1.8 1.9 2.1 2.2 2.3 2.4 2.5 3.1 3.2 3.3 3.4 3.5 4.1 9.5 4.3 4.4 4.5 5.1 5.2 5.3 5.4 5.5)

# new_case NAME: a fresh folder with both programs, a settings file in
# automatic mode (group 3 and a group "東京" after it, a comment, a blank
# line) and an empty instruction folder; sets dir.
new_case() {
  case_name=$1
  dir="$work/$1"
  mkdir -p "$dir/vote"
  cp "$build/KorvuEnvSet.exe" "$build/korvu" "$dir/"
  printf '; Korvu\r\n[Options]\r\nOKStep=False\r\n\r\n[Dir]\r\nVontaroRead=%s/vote/\r\n\r\n[Group3]\r\nActive=True\r\nType=U\r\nPopularity=2\r\nBb=0\r\nR=4\r\nStep=2\r\nTotal=1500\r\nBet=600\r\nOdd=6.1\r\nPlus=1000\r\nSkip=0\r\nMinOdd=2.0\r\nMaxstep=10\r\nPN=50000\r\n\r\n[Group%s]\r\nActive=False\r\nType=K\r\nPopularity=5\r\nMinOdd=1.5\r\nPlus=500\r\n' \
    "$dir" "$sjis_tokyo" >"$dir/KorvuG.ini"
  cp "$dir/KorvuG.ini" "$dir/KorvuG.ini.before"
}
# fits_screen WINDOW: the window lies wholly on the 1024x768 screen.
fits_screen() {
  local g
  g=$(timeout 5 xdotool getwindowgeometry "$1") || return 1
  local x y w h
  x=$(sed -n 's/.*Position: \([0-9-]*\),.*/\1/p' <<<"$g")
  y=$(sed -n 's/.*Position: [0-9-]*,\([0-9-]*\).*/\1/p' <<<"$g")
  w=$(sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p' <<<"$g")
  h=$(sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p' <<<"$g")
  [ -n "$x" ] && [ -n "$h" ] && [ "$x" -ge 0 ] && [ "$y" -ge 0 ] &&
    [ $((x + w)) -le 1024 ] && [ $((y + h)) -le 768 ]
}
changed_by_pass() { ! cmp -s "$dir/KorvuG.ini" "$dir/KorvuG.ini.before"; }
start_envset() {
  (cd "$dir" && exec ./KorvuEnvSet.exe >"$dir/stdout" 2>"$dir/stderr") &
  korvu_pid=$!
}
# The file as it was, with KEY=VALUE of group 3 (its first line of KEY) changed.
expected_with() { sed "0,/^$1=[^\r]*\r\$/s//$1=$2\r/" "$dir/KorvuG.ini.before"; }
# set_field WINDOW Y TEXT: clicks into the field of the row at Y (client
# coordinates) and replaces its text.
set_field() {
  click "$1" 240 "$2"
  keys "$1" ctrl+a
  timeout 5 xdotool type --delay 30 "$3"
  sleep 0.15
}
# Rows of the group's fields (EnvSetLayout): y of their middle.
popularity_y=272 plus_y=298 pn_y=376
# The middle of the buttons Remove, Browse, Save and History (EnvSetLayout),
# and of the list's first row, under its heading.
remove_xy='634 408' browse_xy='550 488' save_xy='626 578' first_row_xy='300 46'
history_xy='728 408'
history='KorvuEnvSet: .* \(history\)'
chooser='choose the instruction folder'
# The file as it was, with [Dir] VontaroRead set to $1 (any bytes).
expected_folder() {
  V=$1 LC_ALL=C awk '/^VontaroRead=/ { print "VontaroRead=" ENVIRON["V"] "\r"; next } { print }' \
    "$dir/KorvuG.ini.before"
}
# The file as it was, less the section of group 3: its header and every
# line up to the next header (here the blank line after its keys).
expected_without_group3() { LC_ALL=C sed '/^\[Group3\]\r$/,/^\r$/d' "$dir/KorvuG.ini.before"; }
# copy_after WINDOW KEY...: the keys, then a copy of the text they selected.
copy_after() {
  local w=$1; shift
  clear_clipboard
  keys "$w" "$@" ctrl+c
  clipboard
}
# The instruction folder field's text: from the Browse button, which keeps
# the focus when the chooser closes, Shift+Tab selects it.
folder_field() { copy_after "$1" shift+Tab; }
# The name of the list's first group: the name field's text once the first
# row is selected, reached by Tab from the list.
first_row_name() {
  # shellcheck disable=SC2086
  click "$1" $first_row_xy
  copy_after "$1" Tab
}
# paste_into_chooser CHOOSER TEXT: replaces the chooser's file name (its
# text is selected when it opens) with TEXT, as pasted. Typed letter by
# letter the chooser would complete each one to a name in the folder; a
# paste is one change, after which the completion it may still select is
# deleted.
paste_into_chooser() {
  printf '%s' "$2" | xclip -selection clipboard >/dev/null 2>&1
  keys "$1" ctrl+v Delete
}
# red_pixels SHOT X Y W H: how many pixels of the area are red, as the
# reasons' letters are drawn (anti-aliased: red well above green and blue).
# blue_pixels SHOT X Y W H: how many pixels of the area are the chart's blue.
blue_pixels() {
  convert "$1" -crop "$4x$5+$2+$3" +repage -depth 8 txt:- |
    awk -F'[(),]+' 'NR > 1 && $5 > 150 && $5 - $3 > 100 && $4 > 40 && $4 < 140 { n++ } END { print n + 0 }'
}
red_pixels() {
  convert "$1" -crop "$4x$5+$2+$3" +repage -depth 8 txt:- |
    awk -F'[(),]+' 'NR > 1 && $3 > 150 && $3 - $4 > 80 && $3 - $5 > 80 { n++ } END { print n + 0 }'
}
# dark_pixels SHOT X Y W H: how many pixels of the area are text-dark.
dark_pixels() {
  convert "$1" -crop "$4x$5+$2+$3" +repage -depth 8 txt:- |
    awk -F'[(),]+' 'NR > 1 && $3 < 90 && $4 < 90 && $5 < 90 { n++ } END { print n + 0 }'
}
# same_area SHOT1 SHOT2 X Y W H: the area is the same in both pictures;
# other_area: it is not.
same_area() {
  cmp -s <(convert "$1" -crop "$5x$6+$3+$4" +repage rgb:-) \
    <(convert "$2" -crop "$5x$6+$3+$4" +repage rgb:-)
}
other_area() { ! same_area "$@"; }

# ---------------------------------------------------------------------------
new_case open
start_envset
if w=$(find_window "$caption"); then
  pass "the window opens on no arguments"
  check "its caption names the settings file it edits" \
    window_shown "$caption - .*$case_name.KorvuG\\.ini\$"
  if [ -n "$screenshot_file" ]; then screenshot "$w" "$screenshot_file"; fi
  keys "$w" Escape
  check "Escape with nothing changed closes at once" wait_end 5
  check "exit status 0" [ "$status" = 0 ]
  check "the settings file is untouched" settings_untouched
else
  fail "the window opens on no arguments"
  cat "$dir/stderr"
fi

# ---------------------------------------------------------------------------
new_case refused
start_envset
if w=$(find_window "$caption"); then
  set_field "$w" "$popularity_y" 6
  keys "$w" Return
  check "a refused value keeps the window open" still_running 0.3
  check "nothing is saved" settings_untouched
  screenshot "$w" "$work/refused.png"
  check "the reason is shown beside the field" \
    [ "$(red_pixels "$work/refused.png" 312 $((popularity_y - 10)) 460 18)" -gt 20 ]
  check "no reason beside the other fields" \
    [ "$(red_pixels "$work/refused.png" 312 $((plus_y - 10)) 460 18)" -eq 0 ]
  keys "$w" Escape
  check "Escape with a change asks first" window_shown "$question" 5
  keys "$(find_window "$question")" Escape  # No
  check "No keeps the window open" still_running 0.3
  keys "$w" Escape
  if q=$(find_window "$question" 5); then keys "$q" y; fi  # Yes
  check "Yes closes it" wait_end 5
  check "and nothing is saved" settings_untouched
else
  fail "the window opens"
fi

# ---------------------------------------------------------------------------
new_case save
start_envset
if w=$(find_window "$caption"); then
  set_field "$w" "$plus_y" 2000
  # Tab moves on to the next field (MinOdd) and selects its text.
  keys "$w" Tab
  timeout 5 xdotool type --delay 40 12
  keys "$w" Return  # Enter in a field: Save
  sleep 0.5
  check "the changed keys are written, every other line byte for byte" \
    cmp -s "$dir/KorvuG.ini" <(expected_with Plus 2000 | sed 's/^MinOdd=2.0\r$/MinOdd=12\r/')
  keys "$w" Escape
  check "saved: Escape closes without asking" wait_end 5
else
  fail "the window opens"
fi

# ---------------------------------------------------------------------------
new_case race
start_envset
if w=$(find_window "$caption"); then
  # A pass books a miss on group 3 while the window is open.
  (cd "$dir" && ./korvu 3 "$sjis_tokyo" 7 5 4 11 0.0 "${odds[@]}" >"$dir/pass.out" 2>&1)
  cp "$dir/KorvuG.ini" "$dir/KorvuG.ini.pass"
  check "the pass changed the balance" changed_by_pass
  pass_pn=$(grep -a '^PN=' "$dir/KorvuG.ini.pass" | head -n1 | tr -d '\r')
  set_field "$w" "$pn_y" 60000
  keys "$w" Return
  if m=$(find_window "$message" 5); then
    pass "the refused save is reported"
    check "the message fits a 1024x768 screen" fits_screen "$m"
    screenshot "$m" "$work/race.png"
    keys "$m" Return
  else
    fail "the refused save is reported"
  fi
  check "the pass's keys survive, nothing of the save is written" \
    cmp -s "$dir/KorvuG.ini" "$dir/KorvuG.ini.pass"
  check "the file still holds the pass's balance ($pass_pn)" has_line "$pass_pn"
  keys "$w" Escape
  check "reloaded: Escape closes without asking" wait_end 5
else
  fail "the window opens"
fi

# ---------------------------------------------------------------------------
new_case browse
mkdir -p "$dir/other"
start_envset
if w=$(find_window "$caption"); then
  # shellcheck disable=SC2086
  click "$w" $browse_xy  # the folder chooser beside VontaroRead
  if c=$(find_window "$chooser" 5); then
    pass "Browse opens the folder chooser"
    paste_into_chooser "$c" "$dir/other/"
    keys "$c" Escape
    check "Escape closes the chooser" window_gone "$chooser" 5
  else
    fail "Browse opens the folder chooser"
  fi
  check "a cancelled chooser leaves the field as it was" [ "$(folder_field "$w")" = "$dir/vote/" ]
  keys "$w" Escape
  check "a cancelled chooser changes nothing: Escape closes at once" wait_end 5
  check "nothing is saved" settings_untouched
else
  fail "the window opens"
fi

# ---------------------------------------------------------------------------
# A folder chosen in the chooser, named without a final separator as the
# chooser names folders: the field shows it with one, and the save writes it
# so. (On
# Linux the file's bytes name the folder as they stand, Shift-JIS; a folder
# whose name the chooser gives in UTF-8 beyond ASCII is another folder, which
# the field's check finds missing.)
new_case choose
mkdir -p "$dir/chosen"
start_envset
if w=$(find_window "$caption"); then
  # shellcheck disable=SC2086
  click "$w" $browse_xy
  if c=$(find_window "$chooser" 5); then
    paste_into_chooser "$c" "$dir/chosen"
    keys "$c" Tab Return  # OK, after the name
    check "OK closes the chooser" window_gone "$chooser" 5
  else
    fail "Browse opens the folder chooser"
  fi
  check "the field shows the chosen folder with its separator" \
    [ "$(folder_field "$w")" = "$dir/chosen/" ]
  check "nothing is saved before Save" settings_untouched
  # shellcheck disable=SC2086
  click "$w" $save_xy
  sleep 0.5
  check "saved: [Dir] VontaroRead is the chosen folder, every other line byte for byte" \
    cmp -s "$dir/KorvuG.ini" <(expected_folder "$dir/chosen/")
  keys "$w" Escape
  check "saved: Escape closes without asking" wait_end 5
else
  fail "the window opens"
fi

# ---------------------------------------------------------------------------
# Remove, beside the other group actions, asks first; No keeps the group,
# Yes takes it out of the window, and the save out of the file.
new_case remove
start_envset
if w=$(find_window "$caption"); then
  # shellcheck disable=SC2086
  click "$w" $remove_xy  # group 3, the first row, is selected
  if q=$(find_window "$question" 5); then
    pass "Remove asks first"
    check "the question fits a 1024x768 screen" fits_screen "$q"
    screenshot "$q" "$work/remove-question.png"
    [ -n "$screenshot_file" ] && cp "$work/remove-question.png" "${screenshot_file%.png}-question.png"
    keys "$q" Escape  # No
  else
    fail "Remove asks first"
  fi
  check "No keeps the group" [ "$(first_row_name "$w")" = 3 ]
  # Enter answers No, and Enter again only asks again: three times Enter
  # after Remove leaves the group.
  # shellcheck disable=SC2086
  click "$w" $remove_xy
  if q=$(find_window "$question" 5); then keys "$q" Return; fi
  check "Enter answers No" window_gone "$question" 5
  keys "$w" Return
  if q=$(find_window "$question" 5); then keys "$q" Return; fi
  check "Remove and Enter three times keep the group" [ "$(first_row_name "$w")" = 3 ]
  check "no question is left open" window_gone "$question" 5
  # shellcheck disable=SC2086
  click "$w" $remove_xy
  if q=$(find_window "$question" 5); then keys "$q" y; fi  # Yes
  check "Yes takes the group out of the window" [ "$(first_row_name "$w")" = 東京 ]
  check "and nothing of the file before the save" settings_untouched
  # shellcheck disable=SC2086
  click "$w" $save_xy
  sleep 0.5
  check "saved: the file less the group's section, byte for byte" \
    cmp -s "$dir/KorvuG.ini" <(expected_without_group3)
  check "the window reads the file anew: the group stays gone" [ "$(first_row_name "$w")" = 東京 ]
  keys "$w" Escape
  check "saved: Escape closes without asking" wait_end 5
  (cd "$dir" && ./KorvuEnvSet.exe --check >"$dir/check.out" 2>&1)
  check "--check on the result finds no problem" [ $? = 0 ]
else
  fail "the window opens"
fi

# ---------------------------------------------------------------------------
# A check box shows when it has the focus.
new_case focus
start_envset
if w=$(find_window "$caption"); then
  click "$w" 240 184  # the name field
  keys "$w" Tab       # the Active check box
  sleep 0.3
  screenshot "$w" "$work/focus-on.png"
  keys "$w" Tab       # on to the Type choice
  sleep 0.3
  screenshot "$w" "$work/focus-off.png"
  check "the focused check box looks focused" bash -c "! cmp -s \
    <(convert '$work/focus-on.png' -crop 120x20+$((0 + 184))+$((0 + 210)) +repage rgb:-) \
    <(convert '$work/focus-off.png' -crop 120x20+$((0 + 184))+$((0 + 210)) +repage rgb:-)"
  keys "$w" Escape
  check "closes without asking" wait_end 5
else
  fail "the window opens"
fi

# ---------------------------------------------------------------------------
# With more groups than the list shows, its headings stay in sight when it
# scrolls to the last group.
new_case headings
for g in $(seq 10 49); do
  printf '\r\n[Group%s]\r\nActive=True\r\nType=T\r\nPopularity=1\r\nMinOdd=2.0\r\nPlus=100\r\nPN=%s00\r\n' \
    "$g" "$g" >>"$dir/KorvuG.ini"
done
cp "$dir/KorvuG.ini" "$dir/KorvuG.ini.before"
start_envset
if w=$(find_window "$caption"); then
  screenshot "$w" "$work/headings-before.png"
  # shellcheck disable=SC2086
  click "$w" $first_row_xy
  keys "$w" End
  sleep 0.5
  screenshot "$w" "$work/headings-after.png"
  name=$(copy_after "$w" Tab)
  check "the last group is selected ($name)" [ "$name" = 49 ]
  check "the headings did not move" cmp -s \
    <(convert "$work/headings-before.png" -crop 760x16+$((0 + 10))+$((0 + 25)) +repage rgb:-) \
    <(convert "$work/headings-after.png" -crop 760x16+$((0 + 10))+$((0 + 25)) +repage rgb:-)
  check "the list did scroll" bash -c "! cmp -s \
    <(convert '$work/headings-before.png' -crop 760x100+$((0 + 10))+$((0 + 60)) +repage rgb:-) \
    <(convert '$work/headings-after.png' -crop 760x100+$((0 + 10))+$((0 + 60)) +repage rgb:-)"
  keys "$w" Escape
  check "closes without asking" wait_end 5
  check "nothing is written" settings_untouched
else
  fail "the window opens"
fi

# ---------------------------------------------------------------------------
# History shows the selected group's journal rows and a chart of its
# balance, on the screen, and writes nothing.
new_case history
(cd "$dir" && ./korvu 3 "$sjis_tokyo" 7 5 4 11 0.0 "${odds[@]}" >"$dir/pass.out" 2>&1)
cp "$dir/KorvuG.ini" "$dir/KorvuG.ini.before"
start_envset
if w=$(find_window "$caption"); then
  # shellcheck disable=SC2086
  click "$w" $history_xy  # group 3, the first row, is selected
  if h=$(find_window "$history" 5); then
    pass "History opens the group's history"
    check "the history window fits a 1024x768 screen" fits_screen "$h"
    screenshot "$h" "$work/history.png"
    [ -n "$screenshot_file" ] && cp "$work/history.png" "${screenshot_file%.png}-history.png"
    check "the chart draws the balance's line" \
      [ "$(blue_pixels "$work/history.png" 10 10 740 170)" -gt 100 ]
    keys "$h" Escape
    check "Escape closes it" window_gone "$history" 5
  else
    fail "History opens the group's history"
  fi
  keys "$w" Escape
  check "the settings window closes without asking" wait_end 5
  check "nothing is written" settings_untouched
else
  fail "the window opens"
fi

# ---------------------------------------------------------------------------
# The risk page: the group's figures and chart for its settings as they
# stand; other figures once Plus is changed (typed, not saved); Cancel stops
# a run with its figures kept; korvu-sim's command line is reached by Tab;
# Open report writes korvu-sim's page beside the settings file and hands it
# to the browser, here a stand-in first in PATH that records its arguments.
# How far a run is shows on the page; that it has ended shows in the
# process: its worker threads are gone (/proc/PID/task).
risk_xy='676 542' settings_xy='676 542' cancel_xy='726 512' report_xy='83 416' days_y=194
# The areas of the plain words, the figures, the chart and the progress line.
summary_area='8 210 764 82' figures_area='204 296 148 96' chart_area='360 294 412 138'
progress_area='8 504 660 16'
threads() { ls "/proc/$korvu_pid/task" 2>/dev/null | wc -l; }
# wait_idle [SECONDS]: until the program runs no thread but its first.
wait_idle() {
  local deadline=$(($(date +%s) + ${1:-180}))
  until [ "$(threads)" -le "$idle_threads" ]; do
    [ "$(date +%s)" -ge "$deadline" ] && return 1
    sleep 0.2
  done
}
# wait_figures WINDOW SHOT: until the figures stand on the page.
wait_figures() {
  local deadline=$(($(date +%s) + 120))
  while :; do
    screenshot "$1" "$2"
    # shellcheck disable=SC2086
    [ "$(dark_pixels "$2" $figures_area)" -gt 100 ] && return 0
    [ "$(date +%s)" -ge "$deadline" ] && return 1
  done
}
new_case risk
cp "$build/korvu-sim" "$dir/"
mkdir -p "$dir/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s/browser.log"\n' "$dir" >"$dir/bin/xdg-open"
chmod +x "$dir/bin/xdg-open"
(cd "$dir" && PATH="$dir/bin:$PATH" exec ./KorvuEnvSet.exe >"$dir/stdout" 2>"$dir/stderr") &
korvu_pid=$!
if w=$(find_window "$caption"); then
  idle_threads=$(threads)
  # shellcheck disable=SC2086
  click "$w" $risk_xy
  if wait_figures "$w" "$work/risk-first.png"; then
    pass "the risk page shows the group's figures"
  else
    fail "the risk page shows the group's figures"
  fi
  check "the run ends by itself" wait_idle
  check "the window on its risk page fits a 1024x768 screen" fits_screen "$w"
  screenshot "$w" "$work/risk.png"
  [ -n "$screenshot_file" ] && cp "$work/risk.png" "${screenshot_file%.png}-risk.png"
  # shellcheck disable=SC2086
  check "the plain words are written" [ "$(dark_pixels "$work/risk.png" $summary_area)" -gt 300 ]
  # shellcheck disable=SC2086
  check "the chart draws the curve" [ "$(blue_pixels "$work/risk.png" $chart_area)" -gt 100 ]
  # shellcheck disable=SC2086
  check "and marks the balance" [ "$(red_pixels "$work/risk.png" $chart_area)" -gt 40 ]

  # Plus typed on the settings page, not saved: the page runs anew.
  # shellcheck disable=SC2086
  click "$w" $settings_xy
  set_field "$w" "$plus_y" 3000
  # shellcheck disable=SC2086
  click "$w" $risk_xy
  wait_figures "$w" "$work/risk-plus.png"
  check "the run for Plus 3000 ends" wait_idle
  screenshot "$w" "$work/risk-plus.png"
  # shellcheck disable=SC2086
  check "other figures for Plus 3000" \
    other_area "$work/risk.png" "$work/risk-plus.png" $figures_area
  # shellcheck disable=SC2086
  check "both runs ended the same way (all their seasons)" \
    same_area "$work/risk.png" "$work/risk-plus.png" $progress_area
  check "nothing is saved" settings_untouched

  # A season of 1000 days runs long enough to be stopped: Cancel ends its
  # threads, says so, and keeps its figures.
  click "$w" 466 "$days_y"
  keys "$w" ctrl+a
  timeout 5 xdotool type --delay 30 1000
  wait_figures "$w" "$work/risk-long.png"
  # shellcheck disable=SC2086
  click "$w" $cancel_xy
  check "Cancel ends the run" wait_idle 30
  screenshot "$w" "$work/risk-cancelled.png"
  # shellcheck disable=SC2086
  check "the page says it was stopped, not finished" \
    other_area "$work/risk-plus.png" "$work/risk-cancelled.png" $progress_area
  # shellcheck disable=SC2086
  check "its figures stay" [ "$(dark_pixels "$work/risk-cancelled.png" $figures_area)" -gt 100 ]

  # From the first field of the page, Tab reaches the report button and
  # then korvu-sim's command line, whose text it selects.
  click "$w" 150 194  # the bankroll field
  command=$(copy_after "$w" Tab Tab Tab Tab)
  check "korvu-sim's command line is reached by Tab ($command)" \
    grep -q -- "--plus '\?3000'\? .*--days '\?1000" <<<"$command"

  # shellcheck disable=SC2086
  click "$w" $report_xy
  deadline=$(($(date +%s) + 120))
  until [ -s "$dir/browser.log" ] || [ "$(date +%s)" -ge "$deadline" ]; do sleep 0.2; done
  check "Open report starts the browser once, on the page beside the settings file" \
    [ "$(cat "$dir/browser.log" 2>/dev/null)" = "$dir/KorvuG-risk.html" ]
  check "the page is korvu-sim's report" grep -q '<html' "$dir/KorvuG-risk.html"
  check "of the settings as they stand (Plus 3000)" grep -q '3,\?000' "$dir/KorvuG-risk.html"
  keys "$w" Escape
  if q=$(find_window "$question" 5); then keys "$q" y; fi  # the typed Plus is thrown away
  check "the window closes" wait_end 10
  check "nothing is saved" settings_untouched
else
  fail "the window opens"
fi

# ---------------------------------------------------------------------------
# korvu without arguments starts the settings program beside it.
new_case from-korvu
(cd "$dir" && ./korvu >"$dir/korvu.out" 2>&1)
check "korvu without arguments ends at once with 0" [ $? = 0 ]
if w=$(find_window "$caption"); then
  pass "and the settings window opens"
  keys "$w" Escape
  check "Escape closes it" window_gone "$caption" 5
else
  fail "and the settings window opens"
fi

# ---------------------------------------------------------------------------
new_case nodisplay
(cd "$dir" && DISPLAY= exec ./KorvuEnvSet.exe >"$dir/stdout" 2>"$dir/stderr") &
korvu_pid=$!
wait_end 10
check "with no display: exit status 2" [ "$status" = 2 ]
check "the reason is given" grep -q 'cannot open the display' "$dir/stderr"
check "and the usage" grep -q -- '--check' "$dir/stderr"
check "nothing is saved" settings_untouched

echo "$checks checks, $failures failed"
[ "$failures" -eq 0 ]
