#!/usr/bin/env bash
# Window tests of KorvuEnvSet.exe (the settings program, started with no
# arguments) under Wine, on a virtual X server of its own.
#
#   tests/wine/envset_window.sh BUILD-FOLDER [--screenshot FILE]
#
# BUILD-FOLDER is the MinGW-w64 build holding KorvuEnvSet.exe and Korvu.exe.
# Each case copies both into a folder of its own with a Shift-JIS KorvuG.ini
# (CR LF lines) and an instruction folder, starts KorvuEnvSet.exe under Wine
# on Xvfb (the first free display of :95 to :99) and drives the window with
# xdotool. Cases: the window opens and Escape closes it at once when nothing
# changed; a refused value is shown beside its field (checked on a
# screenshot), nothing is saved, and Escape asks first; an edit is saved
# with every other line byte for byte; a save that races a pass (Korvu.exe
# itself, between the window's read and its save) is refused with both
# values, and the pass's keys survive; Browse opens the shell's folder
# chooser on the field's folder, and a cancelled one changes nothing; a
# folder chosen in it, whose Shift-JIS name ends in the byte 5C, is shown in
# the field with the separator that a pass needs and saved; a group removed
# after the question is gone from the window and the file (the file less
# that section, byte for byte, and checking clean); History shows the
# group's journal and a chart of its balance; the risk page shows the
# group's figures and chart, other figures once Plus is changed (typed, not
# saved), a run stopped by Cancel with its figures kept, korvu-sim's
# command line reached by Tab, and Open report writes korvu-sim.exe's page
# and has the shell open it: Wine hands an HTML file to the Unix browser
# through xdg-open, and a stand-in first in PATH records what it was given;
# Korvu.exe without arguments opens the window; at 150% (144 dots per inch,
# on a screen of 1920 by 1080 of its own) the window, its risk page and the
# history window are laid out for the scale, and on the screen of 1024 by
# 768 at that setting the window still fits whole.
#
# The folder cases lie on a drive K: of their own, the scratch folder of
# this run. Wine's chooser finds the folder it opens on by comparing, folder
# by folder down the path, the shell's ids of the folders, which hold each
# folder's time of change; a folder on the way that changes while the
# chooser walks (the shared /tmp does, all the time) ends the walk, and the
# chooser then opens elsewhere. On K: the path holds only this run's own
# folders, which nothing changes while a chooser is open.
#
# The Wine prefix is BUILD-FOLDER/wine-prefix-envset-window. As for korvu's
# window tests (tests/wine/window.sh), Wine draws the windows' frames itself
# ("Managed"="N": there is no window manager) and "ＭＳ Ｐゴシック" is drawn
# by IPAGothic. FILE, when given, receives a picture of the window as it
# opens, and FILE with -150 before its .png one of the window at 150%. Exits 0 when every check passed, 1 when one failed, 2 when a tool
# is missing (Debian: wine xvfb xdotool imagemagick fonts-ipafont-gothic).
set -u

here=$(cd "$(dirname "$0")" && pwd)
if [ $# -lt 1 ] || [ ! -f "$1/KorvuEnvSet.exe" ] || [ ! -f "$1/Korvu.exe" ] ||
  [ ! -f "$1/korvu-sim.exe" ]; then
  echo "usage: $0 BUILD-FOLDER [--screenshot FILE] (with KorvuEnvSet.exe, Korvu.exe and korvu-sim.exe)" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
screenshot_file=
if [ "${2:-}" = --screenshot ]; then
  screenshot_file=${3:?--screenshot needs a file}
  case $screenshot_file in /*) ;; *) screenshot_file=$PWD/$screenshot_file ;; esac
fi
for tool in wine wineserver Xvfb xdotool xclip iconv cmp import convert; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 2; }
done

. "$here/common.sh"
wine_environment "$build" wine-prefix-envset-window || exit 2
unset DISPLAY WAYLAND_DISPLAY

. "$here/../window/harness.sh"
harness_start korvu-wine-envset 95 99 480
# The cases at 150% run on a larger screen, a virtual X server of their own
# (big_screen, below); stopping the program ends that one too.
harness_display=$DISPLAY
big_xvfb_pid=
end_big_screen() {
  if [ -n "$big_xvfb_pid" ]; then end_process "$big_xvfb_pid"; big_xvfb_pid=; fi
  export DISPLAY=$harness_display
}
stop_program() {
  wineserver -k >/dev/null 2>&1
  rm -f "$WINEPREFIX/dosdevices/k:"
  end_big_screen
}
window_wait=20
# The captions show the version the build was made with.
version=$(sed -n 's/^#define KORVU_VERSION_TEXT "\(.*\)"$/\1/p' "$build/generated/KorvuVersion.h")
[ -n "$version" ] || { echo "$0: no version in $build/generated/KorvuVersion.h" >&2; exit 2; }
caption="KorvuEnvSet .* version $version"
question='KorvuEnvSet: .* \(confirm\)'
message='KorvuEnvSet: .* \(message\)'

wine_start
wine_window_prefix "$work" "$(printf '"ＭＳ Ｐゴシック"="IPAGothic"\r\n"ＭＳ ゴシック"="IPAGothic"')" ||
  { echo "FAIL: the Wine prefix could not be set up"; exit 1; }
# K: is this run's scratch folder. Wine takes its drives in when its server
# starts, and gives a new prefix its drives C: and Z: only when it has no
# drive yet: the drive is made once the prefix stands, and the server is
# started anew.
wineserver -k >/dev/null 2>&1
ln -sfn "$work" "$WINEPREFIX/dosdevices/k:"
wineserver -p >/dev/null 2>&1 </dev/null


# new_case NAME: a fresh folder with both programs, a settings file in
# automatic mode (group 3, a Shift-JIS comment and a group "東京" after it)
# and an empty instruction folder; sets case_name and dir.
new_case() {
  case_name=$1
  dir="$work/$1"
  mkdir -p "$dir/vote"
  cp "$build/KorvuEnvSet.exe" "$build/Korvu.exe" "$dir/"
  {
    printf '%s\r\n' "; $(sjis 'Korvu の設定')" '[Options]' 'OKStep=False' '' '[Dir]'
    printf '%s\r\n' "VontaroRead=$(winpath "$dir/vote/")" ''
    printf '%s\r\n' '[Group3]' 'Active=True' 'Type=U' 'Popularity=2' 'Bb=0' 'R=4' 'Step=2'
    printf '%s\r\n' 'Total=1500' 'Bet=600' 'Odd=6.1' 'Plus=1000' 'Skip=0' 'MinOdd=2.0'
    printf '%s\r\n' 'Maxstep=10' 'PN=50000' ''
    printf '%s\r\n' "[Group$(sjis '東京')]" 'Active=False' 'Type=K' 'Popularity=5' 'MinOdd=1.5' 'Plus=500'
  } >"$dir/KorvuG.ini"
  cp "$dir/KorvuG.ini" "$dir/KorvuG.ini.before"
}
start_envset() {
  (cd "$dir" && exec wine ./KorvuEnvSet.exe >"$dir/stdout" 2>"$dir/stderr" </dev/null) &
  korvu_pid=$!
}
expected_with() { sed "0,/^$1=[^\r]*\r\$/s//$1=$2\r/" "$dir/KorvuG.ini.before"; }
changed_by_pass() { ! cmp -s "$dir/KorvuG.ini" "$dir/KorvuG.ini.before"; }

# Where the client area starts in the window that Wine draws with its
# frame: a border of 3 and a title bar of 19 above the client area.
client_x=3 client_y=22
set_field() {  # set_field WINDOW Y TEXT: replaces the text of the field at client row Y
  click "$1" $((client_x + 240)) $((client_y + $2))
  keys "$1" End shift+Home BackSpace
  timeout 5 xdotool type --delay 40 "$3"
  sleep 0.2
}
popularity_y=272 plus_y=298 pn_y=376
# The middle of the buttons Remove, Browse, Save and History (EnvSetLayout),
# and of the list's first row, under its heading; client coordinates.
remove_xy='634 408' browse_xy='550 488' save_xy='626 578' first_row_xy='300 46'
history_xy='728 408'
history='KorvuEnvSet: .* \(history\)'
click_client() {  # click_client WINDOW X Y
  click "$1" $((client_x + $2)) $((client_y + $3))
}
chooser='フォルダーの参照'  # Wine's title of the shell's folder chooser
# The file as it was, with [Dir] VontaroRead set to $1 (any bytes).
expected_folder() {
  V=$1 LC_ALL=C awk '/^VontaroRead=/ { print "VontaroRead=" ENVIRON["V"] "\r"; next } { print }' \
    "$dir/KorvuG.ini.before"
}
# The file as it was, less the section of group 3: its header and every
# line up to the next header (here the blank line after its keys).
expected_without_group3() { LC_ALL=C sed '/^\[Group3\]\r$/,/^\r$/d' "$dir/KorvuG.ini.before"; }
# copy_after WINDOW KEY...: the keys, then a copy of the text they selected
# (the dialog manager selects an edit box's text when Tab reaches it).
copy_after() {
  local w=$1; shift
  clear_clipboard
  keys "$w" "$@" ctrl+c
  clipboard
}
# The instruction folder field's text: a click into it, then Shift+Tab and
# Tab, which selects it.
folder_field() {
  click_client "$1" 400 488
  copy_after "$1" shift+Tab Tab
}
# The name of the list's first group: the name field's text once the first
# row is selected, reached by Tab from the list.
first_row_name() {
  # shellcheck disable=SC2086
  click_client "$1" $first_row_xy
  copy_after "$1" Tab
}
# use_drive_k: the case's settings file with its instruction folder on K:.
use_drive_k() {
  V="K:\\$case_name\\vote\\" LC_ALL=C awk \
    '/^VontaroRead=/ { print "VontaroRead=" ENVIRON["V"] "\r"; next } { print }' \
    "$dir/KorvuG.ini.before" >"$dir/KorvuG.ini"
  cp "$dir/KorvuG.ini" "$dir/KorvuG.ini.before"
}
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

odds=()
for p in $(seq 8 32); do
  if [ "$p" -eq 24 ]; then odds+=(8.5); else odds+=("$p.0"); fi
done

# ---------------------------------------------------------------------------
new_case open
start_envset
if w=$(find_window "$caption"); then
  pass "the window opens on no arguments"
  check "its caption names the settings file it edits" \
    window_shown "$caption - .*$case_name.KorvuG\\.ini\$"
  if [ -n "$screenshot_file" ]; then screenshot "$w" "$screenshot_file"; fi
  keys "$w" Escape
  check "Escape with nothing changed closes at once" wait_end 10
  check "exit status 0" [ "$status" = 0 ]
  check "the settings file is untouched" settings_untouched
else
  fail "the window opens on no arguments"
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
    [ "$(red_pixels "$work/refused.png" $((client_x + 312)) $((client_y + popularity_y - 10)) 460 18)" -gt 20 ]
  check "no reason beside the other fields" \
    [ "$(red_pixels "$work/refused.png" $((client_x + 312)) $((client_y + plus_y - 10)) 460 18)" -eq 0 ]
  keys "$w" Escape
  if q=$(find_window "$question" 10); then
    pass "Escape with a change asks first"
    keys "$q" y  # Yes (はい(Y)); Enter would answer No
  else
    fail "Escape with a change asks first"
  fi
  check "Yes closes it" wait_end 10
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
  sleep 1
  check "the changed keys are written, every other line byte for byte" \
    cmp -s "$dir/KorvuG.ini" <(expected_with Plus 2000 | sed 's/^MinOdd=2.0\r$/MinOdd=12\r/')
  keys "$w" Escape
  check "saved: Escape closes without asking" wait_end 10
else
  fail "the window opens"
fi

# ---------------------------------------------------------------------------
new_case race
start_envset
if w=$(find_window "$caption"); then
  # A pass books a miss on group 3 while the window is open.
  (cd "$dir" && wine ./Korvu.exe 3 東京 中山 5 4 1015 0.0 "${odds[@]}" \
    >"$dir/pass.out" 2>&1 </dev/null)
  cp "$dir/KorvuG.ini" "$dir/KorvuG.ini.pass"
  check "the pass changed the ledger" changed_by_pass
  pass_pn=$(grep -a '^PN=' "$dir/KorvuG.ini.pass" | head -n1 | tr -d '\r')
  set_field "$w" "$pn_y" 60000
  keys "$w" Return
  if m=$(find_window "$message" 10); then
    pass "the refused save is reported"
    keys "$m" Return
  else
    fail "the refused save is reported"
  fi
  check "the pass's keys survive, nothing of the save is written" \
    cmp -s "$dir/KorvuG.ini" "$dir/KorvuG.ini.pass"
  check "the file still holds the pass's balance ($pass_pn)" has_line "$pass_pn"
  keys "$w" Escape
  check "reloaded: Escape closes without asking" wait_end 10
else
  fail "the window opens"
fi

# ---------------------------------------------------------------------------
# The chooser opens on the field's folder; moving to another and cancelling
# changes nothing.
new_case browse
use_drive_k
mkdir -p "$dir/other"
start_envset
if w=$(find_window "$caption"); then
  # shellcheck disable=SC2086
  click_client "$w" $browse_xy
  if c=$(find_window "$chooser" 10); then
    pass "Browse opens the folder chooser"
    keys "$c" Up  # from vote to other
    keys "$c" Escape
    check "Escape closes the chooser" window_gone "$chooser" 10
  else
    fail "Browse opens the folder chooser"
  fi
  check "a cancelled chooser leaves the field as it was" \
    [ "$(folder_field "$w")" = 'K:\browse\vote\' ]
  keys "$w" Escape
  check "a cancelled chooser changes nothing: Escape closes at once" wait_end 10
  check "nothing is saved" settings_untouched
else
  fail "the window opens"
fi

# ---------------------------------------------------------------------------
# A folder chosen in the chooser, whose name ends in the byte 5C in
# Shift-JIS (表 is 95 5C): the chooser names it without a final separator
# and the field shows it with one (a trail byte 5C is no separator); the
# save writes it so.
new_case choose
use_drive_k
mkdir -p "$dir/表"
start_envset
if w=$(find_window "$caption"); then
  # shellcheck disable=SC2086
  click_client "$w" $browse_xy
  if c=$(find_window "$chooser" 10); then
    keys "$c" Down Return  # from vote, on which it opens, to 表; OK
    check "OK closes the chooser" window_gone "$chooser" 10
  else
    fail "Browse opens the folder chooser"
  fi
  check "the field shows the chosen folder with its separator" \
    [ "$(folder_field "$w")" = 'K:\choose\表\' ]
  check "nothing is saved before Save" settings_untouched
  # shellcheck disable=SC2086
  click_client "$w" $save_xy
  sleep 1
  check "saved: [Dir] VontaroRead is the chosen folder, every other line byte for byte" \
    cmp -s "$dir/KorvuG.ini" <(expected_folder "K:\\choose\\$(sjis 表)\\")
  keys "$w" Escape
  check "saved: Escape closes without asking" wait_end 10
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
  click_client "$w" $remove_xy  # group 3, the first row, is selected
  if q=$(find_window "$question" 10); then
    pass "Remove asks first"
    keys "$q" n  # No (いいえ(N))
  else
    fail "Remove asks first"
  fi
  check "No keeps the group" [ "$(first_row_name "$w")" = 3 ]
  # Enter answers No, and Enter again only asks again: three times Enter
  # after Remove leaves the group.
  # shellcheck disable=SC2086
  click_client "$w" $remove_xy
  if q=$(find_window "$question" 10); then keys "$q" Return; fi
  check "Enter answers No" window_gone "$question" 10
  keys "$w" Return
  if q=$(find_window "$question" 10); then keys "$q" Return; fi
  check "Remove and Enter three times keep the group" [ "$(first_row_name "$w")" = 3 ]
  check "no question is left open" window_gone "$question" 10
  # shellcheck disable=SC2086
  click_client "$w" $remove_xy
  if q=$(find_window "$question" 10); then keys "$q" y; fi  # Yes (はい(Y))
  check "Yes takes the group out of the window" [ "$(first_row_name "$w")" = 東京 ]
  check "and nothing of the file before the save" settings_untouched
  # shellcheck disable=SC2086
  click_client "$w" $save_xy
  sleep 1
  check "saved: the file less the group's section, byte for byte" \
    cmp -s "$dir/KorvuG.ini" <(expected_without_group3)
  check "the window reads the file anew: the group stays gone" [ "$(first_row_name "$w")" = 東京 ]
  keys "$w" Escape
  check "saved: Escape closes without asking" wait_end 10
  (cd "$dir" && wine ./KorvuEnvSet.exe --check >"$dir/check.out" 2>&1 </dev/null)
  check "--check on the result finds no problem" [ $? = 0 ]
else
  fail "the window opens"
fi

# ---------------------------------------------------------------------------
# A check box shows when it has the focus.
new_case focus
start_envset
if w=$(find_window "$caption"); then
  click_client "$w" 240 184  # the name field
  keys "$w" Tab       # the Active check box
  sleep 0.3
  screenshot "$w" "$work/focus-on.png"
  keys "$w" Tab       # on to the Type choice
  sleep 0.3
  screenshot "$w" "$work/focus-off.png"
  check "the focused check box looks focused" bash -c "! cmp -s \
    <(convert '$work/focus-on.png' -crop 120x20+$((client_x + 184))+$((client_y + 210)) +repage rgb:-) \
    <(convert '$work/focus-off.png' -crop 120x20+$((client_x + 184))+$((client_y + 210)) +repage rgb:-)"
  keys "$w" Escape
  check "closes without asking" wait_end 10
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
  click_client "$w" $first_row_xy
  keys "$w" End
  sleep 0.5
  screenshot "$w" "$work/headings-after.png"
  name=$(copy_after "$w" Tab)
  check "the last group is selected ($name)" [ "$name" = 49 ]
  check "the headings did not move" cmp -s \
    <(convert "$work/headings-before.png" -crop 760x16+$((client_x + 10))+$((client_y + 25)) +repage rgb:-) \
    <(convert "$work/headings-after.png" -crop 760x16+$((client_x + 10))+$((client_y + 25)) +repage rgb:-)
  check "the list did scroll" bash -c "! cmp -s \
    <(convert '$work/headings-before.png' -crop 760x100+$((client_x + 10))+$((client_y + 60)) +repage rgb:-) \
    <(convert '$work/headings-after.png' -crop 760x100+$((client_x + 10))+$((client_y + 60)) +repage rgb:-)"
  keys "$w" Escape
  check "closes without asking" wait_end 10
  check "nothing is written" settings_untouched
else
  fail "the window opens"
fi

# ---------------------------------------------------------------------------
# History shows the selected group's journal rows and a chart of its
# balance, and writes nothing.
new_case history
(cd "$dir" && wine ./Korvu.exe 3 東京 中山 5 4 1015 0.0 "${odds[@]}" \
  >"$dir/pass.out" 2>&1 </dev/null)
cp "$dir/KorvuG.ini" "$dir/KorvuG.ini.before"
start_envset
if w=$(find_window "$caption"); then
  # shellcheck disable=SC2086
  click_client "$w" $history_xy  # group 3, the first row, is selected
  if h=$(find_window "$history" 10); then
    pass "History opens the group's history"
    screenshot "$h" "$work/history.png"
    [ -n "$screenshot_file" ] && cp "$work/history.png" "${screenshot_file%.png}-history.png"
    check "the chart draws the balance's line" \
      [ "$(blue_pixels "$work/history.png" $((client_x + 10)) $((client_y + 10)) 740 170)" -gt 100 ]
    keys "$h" Escape
    check "Escape closes it" window_gone "$history" 10
  else
    fail "History opens the group's history"
  fi
  keys "$w" Escape
  check "the settings window closes without asking" wait_end 10
  check "nothing is written" settings_untouched
else
  fail "the window opens"
fi

# ---------------------------------------------------------------------------
# The risk page: the group's figures and chart for its settings as they
# stand; other figures once Plus is changed (typed, not saved); Cancel stops
# a run with its figures kept; korvu-sim's command line is reached by Tab;
# Open report writes korvu-sim.exe's page beside the settings file and has
# the shell open it, which under Wine reaches the Unix browser through
# xdg-open: a stand-in first in PATH records what it was given. That a run
# has ended shows in the process: its worker threads are gone.
risk_xy='676 542' settings_xy='676 542' cancel_xy='726 512' report_xy='83 416' days_y=194
# The areas (client coordinates) of the plain words, the figures, the chart
# and the progress line.
area() { echo $((client_x + $1)) $((client_y + $2)) "$3" "$4"; }
summary_area=$(area 8 210 764 82) figures_area=$(area 204 296 148 96)
chart_area=$(area 360 294 412 138) progress_area=$(area 8 504 660 16)
# The Unix process of KorvuEnvSet.exe (wine's own pid becomes it).
threads() { ls "/proc/$korvu_pid/task" 2>/dev/null | wc -l; }
wait_idle() {  # wait_idle [SECONDS]: until the threads are those of the idle window
  local deadline=$(($(date +%s) + ${1:-180}))
  until [ "$(threads)" -le "$idle_threads" ]; do
    [ "$(date +%s)" -ge "$deadline" ] && return 1
    sleep 0.2
  done
}
wait_figures() {  # wait_figures WINDOW SHOT [AREA]: until the figures stand on the page
  local deadline=$(($(date +%s) + 120)) at=${3:-$figures_area}
  while :; do
    screenshot "$1" "$2"
    # shellcheck disable=SC2086
    [ "$(dark_pixels "$2" $at)" -gt 100 ] && return 0
    [ "$(date +%s)" -ge "$deadline" ] && return 1
  done
}
new_case risk
cp "$build/korvu-sim.exe" "$dir/"
mkdir -p "$dir/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s/browser.log"\n' "$dir" >"$dir/bin/xdg-open"
chmod +x "$dir/bin/xdg-open"
(cd "$dir" && PATH="$dir/bin:$PATH" exec wine ./KorvuEnvSet.exe >"$dir/stdout" 2>"$dir/stderr" </dev/null) &
korvu_pid=$!
if w=$(find_window "$caption"); then
  sleep 1
  idle_threads=$(threads)
  # shellcheck disable=SC2086
  click_client "$w" $risk_xy
  if wait_figures "$w" "$work/risk-first.png"; then
    pass "the risk page shows the group's figures"
  else
    fail "the risk page shows the group's figures"
  fi
  check "the run ends by itself" wait_idle
  screenshot "$w" "$work/risk.png"
  if [ -n "$screenshot_file" ]; then
    case $screenshot_file in
      *-wine.png) cp "$work/risk.png" "${screenshot_file%-wine.png}-risk-wine.png" ;;
      *) cp "$work/risk.png" "${screenshot_file%.png}-risk.png" ;;
    esac
  fi
  # shellcheck disable=SC2086
  check "the plain words are written" [ "$(dark_pixels "$work/risk.png" $summary_area)" -gt 300 ]
  # shellcheck disable=SC2086
  check "the chart draws the curve" [ "$(blue_pixels "$work/risk.png" $chart_area)" -gt 100 ]
  # shellcheck disable=SC2086
  check "and marks the balance" [ "$(red_pixels "$work/risk.png" $chart_area)" -gt 40 ]

  # shellcheck disable=SC2086
  click_client "$w" $settings_xy
  set_field "$w" "$plus_y" 3000
  # shellcheck disable=SC2086
  click_client "$w" $risk_xy
  wait_figures "$w" "$work/risk-plus.png"
  check "the run for Plus 3000 ends" wait_idle
  screenshot "$w" "$work/risk-plus.png"
  # shellcheck disable=SC2086
  check "other figures for Plus 3000" other_area "$work/risk.png" "$work/risk-plus.png" $figures_area
  # shellcheck disable=SC2086
  check "both runs ended the same way (all their seasons)" \
    same_area "$work/risk.png" "$work/risk-plus.png" $progress_area
  check "nothing is saved" settings_untouched

  # A season of 1000 days runs long enough to be stopped.
  click_client "$w" 466 "$days_y"
  keys "$w" End shift+Home BackSpace
  timeout 5 xdotool type --delay 40 1000
  wait_figures "$w" "$work/risk-long.png"
  # shellcheck disable=SC2086
  click_client "$w" $cancel_xy
  check "Cancel ends the run" wait_idle 30
  screenshot "$w" "$work/risk-cancelled.png"
  # shellcheck disable=SC2086
  check "the page says it was stopped, not finished" \
    other_area "$work/risk-plus.png" "$work/risk-cancelled.png" $progress_area
  # shellcheck disable=SC2086
  check "its figures stay" [ "$(dark_pixels "$work/risk-cancelled.png" $figures_area)" -gt 100 ]

  click_client "$w" 150 194  # the bankroll field
  command=$(copy_after "$w" Tab Tab Tab Tab)
  check "korvu-sim's command line is reached by Tab ($command)" \
    grep -q -- "--plus \"\\?3000\"\\? .*--days \"\\?1000" <<<"$command"

  # shellcheck disable=SC2086
  click_client "$w" $report_xy
  deadline=$(($(date +%s) + 120))
  until [ -s "$dir/browser.log" ] || [ "$(date +%s)" -ge "$deadline" ]; do sleep 0.2; done
  # Wine names the page by a file URL through its drive of the folder (K:).
  opened=$(head -n1 "$dir/browser.log" 2>/dev/null)
  opened_once() {
    [ "$(wc -l <"$dir/browser.log")" = 1 ] &&
      [ "$(realpath -m "${opened#file://}")" = "$(realpath "$dir/KorvuG-risk.html")" ]
  }
  check "Open report starts the browser once, on the page beside the settings file ($opened)" \
    opened_once
  check "the page is korvu-sim's report" grep -q '<html' "$dir/KorvuG-risk.html"
  check "of the settings as they stand (Plus 3000)" grep -q '3,\?000' "$dir/KorvuG-risk.html"
  keys "$w" Escape
  if q=$(find_window "$question" 10); then keys "$q" y; fi  # the typed Plus is thrown away
  check "the window closes" wait_end 10
  check "nothing is saved" settings_untouched
else
  fail "the window opens"
fi

# ---------------------------------------------------------------------------
# Korvu.exe without arguments starts the settings program beside it.
new_case from-korvu
(cd "$dir" && wine ./Korvu.exe >"$dir/korvu.out" 2>&1 </dev/null)
check "Korvu.exe without arguments ends with 0" [ $? = 0 ]
if w=$(find_window "$caption"); then
  pass "and the settings window opens"
  keys "$w" Escape
  check "Escape closes it" window_gone "$caption" 10
else
  fail "and the settings window opens"
fi

# ---------------------------------------------------------------------------
# A screen at 150% (144 dots per inch): KorvuEnvSet.exe declares itself
# aware of the scale and lays its window out for it, every length of the
# table half as large again, rather than being stretched by the system.
# A screen set to 150% is a large one: the cases run on a screen of 1920 by
# 1080, a virtual X server of their own, and the window (client area 1170
# by 900, in the frame Wine draws at that scale) is centred on it. On the
# harness's screen of 1024 by 768 at the same setting, which a user can
# only set by hand, the window takes the largest scale at which it fits
# whole. The setting is read when Wine starts, so Wine is restarted around
# the cases.
# area_150 X Y W H: an area given in client coordinates at 96 dpi, on the
# window at 150%.
area_150() {
  echo $((client_x_150 + $1 * 3 / 2)) $((client_y_150 + $2 * 3 / 2)) $(($3 * 3 / 2)) $(($4 * 3 / 2))
}
# Wine's frame at 144 dpi: a border of 3 and a title bar of 28 above the
# client area (3 and 19 at 96).
client_x_150=3 client_y_150=31
# big_screen: starts a screen of 1920 by 1080 and makes it DISPLAY until
# stop_program; fails when it gives no display in 30 s.
big_screen() {
  : >"$work/big-display"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset \
    3>"$work/big-display" </dev/null >"$work/big-xvfb.log" 2>&1 &
  big_xvfb_pid=$!
  local n=
  for _ in $(seq 600); do
    if read -r n <"$work/big-display"; then break; fi
    n=
    kill -0 "$big_xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  case $n in '' | *[!0-9]*) end_big_screen; return 1 ;; esac
  export DISPLAY=":$n"
}
log_pixels() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1 </dev/null
}
# outer_geometry WINDOW: "X Y W H" of the window with its frame.
outer_geometry() {
  timeout 5 xdotool getwindowgeometry "$1" |
    sed -n 's/.*Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p; s/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p' |
    tr '\n' ' '
}

new_case scale_150
stop_program
# Wine takes in the screen when its server starts: the display first.
if big_screen && log_pixels 144; then
  start_envset
  if w=$(find_window "$caption"); then
    read -r gx gy gw gh <<<"$(outer_geometry "$w")"
    check "at 150% the client area is 1170x900 (780x600 scaled): outer ${gw}x${gh}" \
      [ "${gw}x$gh" = "$((1170 + 2 * client_x_150))x$((900 + client_y_150 + client_x_150))" ]
    check "centred on the screen of 1920x1080 (at $gx,$gy)" \
      [ "$gx,$gy" = "$(((1920 - gw) / 2)),$(((1080 - gh) / 2))" ]
    screenshot "$w" "$work/scale-150.png"
    [ -n "$screenshot_file" ] && cp "$work/scale-150.png" "${screenshot_file%.png}-150.png"
    # The risk page at 150%: its figures, words and chart where the table
    # puts them, scaled.
    idle_threads=$(threads)
    click "$w" $((client_x_150 + 676 * 3 / 2)) $((client_y_150 + 542 * 3 / 2))
    if wait_figures "$w" "$work/risk-150.png" "$(area_150 204 296 148 96)"; then
      pass "at 150% the risk page shows the figures in their scaled place"
    else
      fail "at 150% the risk page shows the figures in their scaled place"
    fi
    wait_idle
    screenshot "$w" "$work/risk-150.png"
    # shellcheck disable=SC2046
    check "at 150% the plain words are written" [ "$(dark_pixels "$work/risk-150.png" $(area_150 8 210 764 82))" -gt 450 ]
    # shellcheck disable=SC2046
    check "at 150% the chart draws the curve" [ "$(blue_pixels "$work/risk-150.png" $(area_150 360 294 412 138))" -gt 150 ]
    click "$w" $((client_x_150 + 676 * 3 / 2)) $((client_y_150 + 542 * 3 / 2))  # back to the settings
    sleep 0.5
    # The reason beside a refused value stands where the table puts it, scaled.
    click "$w" $((client_x_150 + 360)) $((client_y_150 + popularity_y * 3 / 2))
    keys "$w" End shift+Home BackSpace
    timeout 5 xdotool type --delay 40 6
    keys "$w" Return
    screenshot "$w" "$work/refused-150.png"
    check "at 150% a refused value's reason stands beside its field, scaled" \
      [ "$(red_pixels "$work/refused-150.png" $((client_x_150 + 468)) $((client_y_150 + popularity_y * 3 / 2 - 15)) 690 27)" -gt 30 ]
    check "and none beside the other fields" \
      [ "$(red_pixels "$work/refused-150.png" $((client_x_150 + 468)) $((client_y_150 + plus_y * 3 / 2 - 15)) 690 27)" -eq 0 ]
    keys "$w" Escape
    if q=$(find_window "$question" 10); then keys "$q" y; fi
    check "closes" wait_end 10
    check "nothing is saved" settings_untouched
  else
    fail "the window appears at 150%"
  fi
  # History at 150%: its chart and lines laid out for the scale.
  new_case history_150
  (cd "$dir" && wine ./Korvu.exe 3 東京 中山 5 4 1015 0.0 "${odds[@]}" \
    >"$dir/pass.out" 2>&1 </dev/null)
  cp "$dir/KorvuG.ini" "$dir/KorvuG.ini.before"
  start_envset
  if w=$(find_window "$caption"); then
    click "$w" $((client_x_150 + 728 * 3 / 2)) $((client_y_150 + 408 * 3 / 2))
    if h=$(find_window "$history" 10); then
      read -r _ _ hw hh <<<"$(outer_geometry "$h")"
      check "at 150% the history window's client area is 1140x810 (760x540 scaled): outer ${hw}x${hh}" \
        [ "${hw}x$hh" = "$((1140 + 2 * client_x_150))x$((810 + client_y_150 + client_x_150))" ]
      screenshot "$h" "$work/history-150.png"
      check "its chart draws the balance's line in the scaled chart" \
        [ "$(blue_pixels "$work/history-150.png" $((client_x_150 + 15)) $((client_y_150 + 15)) 1110 255)" -gt 150 ]
      keys "$h" Escape
      window_gone "$history" 10
    else
      fail "History opens at 150%"
    fi
    keys "$w" Escape
    check "closes" wait_end 10
  else
    fail "the window appears at 150%"
  fi
else
  fail "a screen of 1920x1080 for 150%"
fi
stop_program

new_case scale_150_small_screen
log_pixels 144
start_envset
if w=$(find_window "$caption"); then
  read -r gx gy gw gh <<<"$(outer_geometry "$w")"
  check "at 150% on 1024x768 the window fits the screen whole (${gw}x${gh} at $gx,$gy)" \
    [ "$gx" -ge 0 -a "$gy" -ge 0 -a $((gx + gw)) -le 1024 -a $((gy + gh)) -le 768 ]
  check "and is still laid out larger than at 96 dpi" [ "$gw" -gt 786 -a "$gh" -gt 625 ]
  keys "$w" Escape
  check "closes" wait_end 10
else
  fail "the window appears at 150% on 1024x768"
fi
stop_program
log_pixels 96
stop_program

echo "$checks checks, $failures failed"
[ "$failures" -eq 0 ]
