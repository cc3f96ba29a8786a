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
# that section, byte for byte, and checking clean); Korvu.exe without
# arguments opens the window.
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
# opens. Exits 0 when every check passed, 1 when one failed, 2 when a tool
# is missing (Debian: wine xvfb xdotool imagemagick fonts-ipafont-gothic).
set -u

here=$(cd "$(dirname "$0")" && pwd)
if [ $# -lt 1 ] || [ ! -f "$1/KorvuEnvSet.exe" ] || [ ! -f "$1/Korvu.exe" ]; then
  echo "usage: $0 BUILD-FOLDER [--screenshot FILE] (with KorvuEnvSet.exe and Korvu.exe)" >&2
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
harness_start korvu-wine-envset 95 99 420
stop_program() {
  wineserver -k >/dev/null 2>&1
  rm -f "$WINEPREFIX/dosdevices/k:"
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

echo "$checks checks, $failures failed"
[ "$failures" -eq 0 ]
