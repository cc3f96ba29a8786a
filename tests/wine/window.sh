#!/usr/bin/env bash
# Window tests of Korvu.exe under Wine, on a virtual X server of their own.
#
#   tests/wine/window.sh BUILD-FOLDER [--screenshot FILE]
#
# BUILD-FOLDER is the MinGW-w64 build holding Korvu.exe. Each case copies
# Korvu.exe into a folder of its own with a Shift-JIS KorvuG.ini and an
# instruction folder, starts it under Wine on Xvfb (a display of its own, the
# first free one of :54 to :59) and drives the window with xdotool; the edit
# boxes are read through the clipboard (xclip), and what the window shows is
# checked pixel by pixel on screenshots (tests/window/pixels.py).
#
# The Wine prefix is BUILD-FOLDER/wine-prefix-window, apart from the one of
# run.sh so that both can run at once. Its set-up (every run, it is quick):
#   - the X11 driver does not hand its windows to a window manager
#     ("Managed"="N"): there is none on this X server, so Wine draws each
#     window's frame, title bar and close box itself and handles clicks on
#     them as Windows does. A click on that close box is the close-box test.
#   - Wine's own fonts (Debian: fonts-wine), among them Marlett, which
#     draws the frame's caption buttons, linked into the prefix's Fonts
#     folder: Debian's Wine 8 does not find them where the package puts them
#     (/usr/share/wine/fonts), and without them the caption buttons show as
#     the letters 0, 1 and r.
#   - font replacements for the three faces of the window, which Windows has
#     and Wine does not, each by the IPA face closest to it in width:
#     "ＭＳ Ｐゴシック" -> IPAGothic (its digits and Latin letters are half
#     an em wide, as that face's are; IPAPGothic's are wider), "ＭＳ ゴシック"
#     -> IPAGothic, "ＭＳ 明朝" -> IPAMincho (Debian: fonts-ipafont-gothic,
#     fonts-ipafont-mincho).
# FILE, when given, receives a picture of the window as it opens.
#
# Exits 0 when every check passed, 1 when one failed, 2 when a tool is
# missing (Debian: wine xvfb xdotool xclip imagemagick python3).
set -u

here=$(cd "$(dirname "$0")" && pwd)
if [ $# -lt 1 ] || [ ! -f "$1/Korvu.exe" ]; then
  echo "usage: $0 BUILD-FOLDER [--screenshot FILE] (BUILD-FOLDER with Korvu.exe)" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
screenshot=
if [ "${2:-}" = --screenshot ]; then
  screenshot=${3:?--screenshot needs a file}
  case $screenshot in /*) ;; *) screenshot=$PWD/$screenshot ;; esac
fi
for tool in wine wineserver Xvfb xdotool xclip iconv cmp od; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 2; }
done
for tool in import convert python3; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 2; }
done

. "$here/common.sh"
wine_environment "$build" wine-prefix-window || exit 2
unset DISPLAY WAYLAND_DISPLAY

. "$here/../window/harness.sh"
harness_start korvu-wine-window 54 59 240
# Ends every Windows process of this prefix: a Korvu.exe stuck in a window.
stop_program() { wineserver -k >/dev/null 2>&1; }
window_wait=15
# The captions show the version the build was made with.
version=$(sed -n 's/^#define KORVU_VERSION_TEXT "\(.*\)"$/\1/p' "$build/generated/KorvuVersion.h")
[ -n "$version" ] || { echo "$0: no version in $build/generated/KorvuVersion.h" >&2; exit 2; }
caption="Korvu version $version"
box_caption='^Korvu$'   # the error box: the program's title

# The prefix (made by the first start, several seconds) and its settings,
# before any case; one wineserver serves the whole run.
wine_start
# replace_fonts P-GOTHIC: the window prefix, "ＭＳ Ｐゴシック" drawn by P-GOTHIC.
replace_fonts() {
  wine_window_prefix "$work" "$(printf '"ＭＳ Ｐゴシック"="%s"\r\n"ＭＳ ゴシック"="IPAGothic"\r\n"ＭＳ 明朝"="IPAMincho"' "$1")"
}
replace_fonts IPAGothic || { echo "FAIL: the Wine prefix could not be set up"; exit 1; }

# The settings file: CR LF lines, a Shift-JIS comment and value, a key with
# blanks around "=" and a section that no pass writes.
# write_ini FILE OKSTEP VONTARO-READ R STEP TOTAL BET ODD PN [GROUP [LASTPASS]]
# (the ledger is group GROUP's, 3 unless given; LASTPASS, when given, is the
# line LastPass=LASTPASS that a booking adds after the group's last key)
write_ini() {
  {
    printf '%s\r\n' "; $(sjis 'Korvu の設定')"
    printf '%s\r\n' '[Options]' "OKStep=$2" '' '[Dir]' 'PatData=C:\Pat\'
    printf '%s\r\n' "VontaroRead=$3"
    printf '%s\r\n' "[Group${10:-3}]" 'Active=True' 'Type=U' 'Popularity=2' 'Bb=0'
    printf '%s\r\n' "R=$4" "Step=$5" "Total=$6" "Bet=$7" "Odd=$8"
    printf '%s\r\n' 'Plus = 1000' 'Skip=0' 'MinOdd=2.0' 'Maxstep=10'
    printf '%s\r\n' "PN=$9" "Memo=$(sjis '東京の第三グループ')"
    if [ $# -ge 11 ]; then printf '%s\r\n' "LastPass=${11}"; fi
    printf '\r\n'
    printf '%s\r\n' '[Group30]' 'Total=777' 'PN=5'
  } >"$1"
}

# new_case NAME [OKSTEP [GROUP [PN]]]: a fresh folder with Korvu.exe, the
# settings file (group GROUP, 3 unless given, with the balance PN) and an
# empty instruction folder; sets case_name and dir.
new_case() {
  case_name=$1
  dir="$work/$1"
  mkdir -p "$dir/vote"
  cp "$build/Korvu.exe" "$dir/Korvu.exe"
  write_ini "$dir/KorvuG.ini" "${2:-True}" "$(winpath "$dir/vote/")" 4 2 1500 300 5.0 \
    "${4:-10000}" "${3:-3}"
  cp "$dir/KorvuG.ini" "$dir/KorvuG.ini.before"
}

# The 25 odds of positions 8 to 32: position 24 (type U, popularity 2) is
# 8.5; every other position holds a value that would give another stake.
odds=()
for p in $(seq 8 32); do
  if [ "$p" -eq 24 ]; then odds+=(8.5); else odds+=("$p.0"); fi
done

# start_korvu RESULT [RR [GROUP]]: group GROUP (3), $j 東京, $J 中山, race 5,
# $R RR (4), $T 1015, $h RESULT, the odds; in the background, its pid in
# korvu_pid.
start_korvu() {
  (cd "$dir" && exec wine ./Korvu.exe "${3:-3}" 東京 中山 5 "${2:-4}" 1015 "$1" "${odds[@]}" \
    >"$dir/stdout" 2>"$dir/stderr" </dev/null) &
  korvu_pid=$!
}

nothing_written() { settings_untouched && no_instruction; }
same() { cmp -s "$1" "$2"; }
explain() {  # shows the difference of two files when a byte check failed
  if ! cmp -s "$1" "$2"; then
    echo "  expected:"; od -c "$1" | head -20
    echo "  got:"; od -c "$2" 2>&1 | head -20
  fi
}

# Places in window coordinates. The window is 536 x 258 with the frame
# that Wine draws: a border of 4 and a title bar of 19 above the client area.
client_x=4 client_y=23
execute_x=$((client_x + 212)) execute_y=$((client_y + 200))
cancel_x=$((client_x + 352)) cancel_y=$((client_y + 160))
close_box_x=525 close_box_y=12   # the close box at the title bar's right end

# The commit of the typical pass: the miss changes nothing; the stake is the
# least multiple of 100 with stake x 7.5 >= 1500 + 1000: 400. The booking
# names itself in the group's LastPass, which the journal's last row holds.
# expected_commit DIR: writes DIR/expected.ini and DIR/expected.ins; sets
# last_pass (empty when the journal's last row is not the booking).
expected_commit() {
  last_pass=$(journal_booking "$1/KorvuG-journal.csv" 3)
  write_ini "$1/expected.ini" True "$(winpath "$1/vote/")" 5 3 1900 400 8.5 9600 3 "$last_pass"
  {
    # Line 1: "3 1015 ", 投票項目入力, " ", 東京, "   ", " 5R ", 馬連 and 8
    # blanks, " U2", "   " and 400 right-aligned in 9 bytes.
    printf '3 1015 \223\212\225\133\215\200\226\332\223\374\227\315 \223\214\213\236   '
    printf ' 5R \224\156\230\101%8s U2   %9s\r\n' '' 400
    # Line 2: "3 1015 " 投票 and 46 blanks.
    printf '3 1015 \223\212\225\133%46s\r\n' ''
  } >"$1/expected.ins"
}

# ---------------------------------------------------------------------------
new_case automatic False
start_korvu 0.0
shown=no
for _ in $(seq 200); do
  window_gone "$caption" || shown=yes
  kill -0 "$korvu_pid" 2>/dev/null || break
  sleep 0.02
done
wait_end
last_pass=$(booked)
write_ini "$dir/expected.ini" False "$(winpath "$dir/vote/")" 5 3 1900 400 8.5 9600 3 "$last_pass"
check "ends by itself with status 0" [ "$status" = 0 ]
check "shows no window" [ "$shown" = no ]
check "the journal's last row is the booking (記帳), its LastPass naming it" [ -n "$last_pass" ]
check "commits: the ledger is written" same "$dir/expected.ini" "$dir/KorvuG.ini"
explain "$dir/expected.ini" "$dir/KorvuG.ini"

# ---------------------------------------------------------------------------
new_case enter
start_korvu 0.0
if w=$(find_window "$caption"); then
  pass "the window appears with its caption"
  geometry=$(timeout 5 xdotool getwindowgeometry "$w")
  check "outer size 536x258, centred on the screen" \
    grep -q -z 'Position: 244,255.*Geometry: 536x258' <<<"$geometry"
  check "nothing is written before Execute" nothing_written
  if [ -n "$screenshot" ]; then
    sleep 0.5
    import -window "$w" "$screenshot" && pass "screenshot $screenshot" || fail "screenshot"
  fi
  keys "$w" Return
  wait_end
  expected_commit "$dir"
  check "Enter right after opening ends the process (status 0)" [ "$status" = 0 ]
  check "the journal's last row is the booking (記帳), its LastPass naming it" [ -n "$last_pass" ]
  check "the ledger is written, every other line unchanged" same "$dir/expected.ini" "$dir/KorvuG.ini"
  explain "$dir/expected.ini" "$dir/KorvuG.ini"
  check "the instruction file holds the two lines" same "$dir/expected.ins" "$dir/vote/35.INS"
  explain "$dir/expected.ins" "$dir/vote/35.INS"
  check "the window is gone" window_gone "$caption"
else
  fail "the window appears with its caption"; wait_end 1
fi

# ---------------------------------------------------------------------------
new_case cancel_click
start_korvu 0.0
if w=$(find_window "$caption"); then
  click "$w" $cancel_x $cancel_y
  wait_end
  check "Cancel ends the process (status 0)" [ "$status" = 0 ]
  check "Cancel leaves the settings file byte for byte, no instruction file" nothing_written
else
  fail "the window appears"; wait_end 1
fi

# ---------------------------------------------------------------------------
new_case close_box
start_korvu 0.0
if w=$(find_window "$caption"); then
  click "$w" $close_box_x $close_box_y
  wait_end
  check "the close box ends the process (status 0)" [ "$status" = 0 ]
  check "the close box writes nothing" nothing_written
else
  fail "the window appears"; wait_end 1
fi

# ---------------------------------------------------------------------------
new_case keyboard
start_korvu 0.0
if w=$(find_window "$caption"); then
  keys "$w" Escape
  check "Escape neither closes nor cancels" still_running
  check "Escape leaves the window shown" window_shown "$caption"
  check "Escape writes nothing" nothing_written

  # The arrow keys do nothing on either button.
  arrows_keep_focus "$w" Execute 3
  keys "$w" Tab
  arrows_keep_focus "$w" Cancel 3
  keys "$w" shift+Tab

  # Tab runs Execute, Cancel, then the edit boxes by tab order; an edit box
  # reached by Tab has its text selected, so ctrl+c copies the field.
  copied_after_tabs() {  # copied_after_tabs N: Tab N times, copy
    clear_clipboard
    local k=()
    for _ in $(seq "$1"); do k+=(Tab); done
    keys "$w" "${k[@]}" ctrl+c
    clipboard
  }
  # Tabs from the previous stop | field | its text as the clipboard gives it
  # (Edit_Type's text ends in two blanks).
  while IFS='|' read -r tabs field text; do
    check "Tab +$tabs: $field" [ "$(copied_after_tabs "$tabs")" = "$text" ]
  done <<'EOF'
2|Edit_g|3
1|Edit_j|東京
1|Edit_JJ|中山
1|Edit_h|0.0
1|Edit_Total1|1500
1|Edit_RR|4
1|Edit_preOdd|5.0
1|Edit_preBet|300
5|Edit_T|1015
1|Edit_r|5
1|Edit_nextOdd|8.5
1|Edit_nextBet|400
1|Edit_Total3|1900
1|Edit_Plus|1000
1|Edit_Type|馬連  
1|Edit_Popu|2
1|Edit_mOdd|2.0
1|Edit_maxStep|10
1|Edit_nStep|3
1|Edit_PN|10000
EOF
  # The edit boxes take no typing: type over the selected text, then copy.
  for typed in x BackSpace ctrl+x; do
    clear_clipboard
    keys "$w" ctrl+a "$typed" ctrl+a ctrl+c
    check "an edit box keeps its text under $typed" [ "$(clipboard)" = 10000 ]
  done
  # Shift+Tab goes back by the same order.
  clear_clipboard
  keys "$w" shift+Tab ctrl+c
  check "Shift+Tab: Edit_nStep" [ "$(clipboard)" = 3 ]
  # Enter on an edit box presses nothing.
  keys "$w" Return
  check "Enter on an edit box does nothing" still_running
  check "Enter on an edit box writes nothing" nothing_written
  # From Edit_nStep: Tab to Edit_PN, wrap to Execute, on to Cancel; Space
  # presses the focused button.
  keys "$w" Tab Tab Tab space
  wait_end
  check "Space presses the focused button (Cancel)" [ "$status" = 0 ]
  check "Cancel by keyboard writes nothing" nothing_written
else
  fail "the window appears"; wait_end 1
fi

# ---------------------------------------------------------------------------
new_case failed_commit
rmdir "$dir/vote"
start_korvu 0.0
if w=$(find_window "$caption"); then
  keys "$w" Return
  if box=$(find_window "$box_caption" 5); then
    pass "a failed commit shows the error box"
    check "the window stays open behind the box" window_shown "$caption"
    # The box is modal: the window takes no click while it is up.
    click "$w" $execute_x $execute_y
    keys "$box" Return
    check "Enter dismisses the box" window_gone "$box_caption" 3
    check "a click on the window while the box was up pressed nothing" \
      bash -c "sleep 0.7; [ -z \"\$(timeout 5 xdotool search --onlyvisible --name '$box_caption')\" ]"
    check "the window stays open after the box" still_running 0.3
    # The commit is all or nothing: without its instruction file nothing is
    # booked; the journal records the refusal.
    check "the failed commit writes nothing: the settings file byte for byte" settings_untouched
    check "the journal records the refusal (拒否)" journal_is '3 繰越' '30 繰越' '3 拒否'
    # Execute can be pressed again; the focus is back on it.
    keys "$w" Return
    if box=$(find_window "$box_caption" 5); then
      pass "Enter on the window after the box presses Execute again"
      keys "$box" Return
      window_gone "$box_caption" 3
    else
      fail "Enter on the window after the box presses Execute again"
    fi
    keys "$w" alt+F4
    wait_end
    check "Alt+F4 ends the process, status 1 after a failure" [ "$status" = 1 ]
    check "both failed commits wrote nothing: the settings file byte for byte" settings_untouched
    check "the journal records two refusals and no booking" \
      journal_is '3 繰越' '30 繰越' '3 拒否' '3 拒否'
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
start_korvu 0.0
if w=$(find_window "$caption"); then
  keys "$w" Return
  if box=$(find_window "$box_caption" 5); then
    keys "$box" Return
    window_gone "$box_caption" 3
    check "the failed commit writes nothing: the settings file byte for byte" settings_untouched
    check "the journal records the refusal (拒否)" journal_is '3 繰越' '30 繰越' '3 拒否'
    mkdir "$dir/vote"
    keys "$w" Return
    wait_end
    expected_commit "$dir"
    check "Execute again commits and ends the process (status 1 after the failure)" \
      [ "$status" = 1 ]
    check "the journal's last row is the booking (記帳), its LastPass naming it" [ -n "$last_pass" ]
    check "exactly one booking: the refusal, then one commit (記帳)" \
      journal_is '3 繰越' '30 繰越' '3 拒否' '3 記帳'
    check "the balance is lowered once: the ledger as after one commit" \
      same "$dir/expected.ini" "$dir/KorvuG.ini"
    explain "$dir/expected.ini" "$dir/KorvuG.ini"
    check "the instruction file holds the two lines" same "$dir/expected.ins" "$dir/vote/35.INS"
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
start_korvu 0.0 4 88
if w=$(find_window "$caption"); then
  screenshot "$w" "$dir/shot.png"
  check_layout "$dir/shot.png" $client_x $client_y 88 -1999999400
  # Reached by Tab, Edit_g selects its text and still shows all of it.
  keys "$w" Tab Tab
  screenshot "$w" "$dir/focused.png"
  check "Edit_g reached by Tab shows '88' whole" \
    pixels "$dir/focused.png" glyphs $((client_x + 26)) $((client_y + 10)) 29 33 88
  click "$w" $close_box_x $close_box_y
  wait_end
  check "nothing is written" nothing_written
else
  fail "the window appears"; wait_end 1
fi

# ---------------------------------------------------------------------------
# With a face of other heights in place of "ＭＳ Ｐゴシック" (IPAPGothic: a
# caption of 16 pixels is 17 pixels tall), no caption paints over the box
# below it.
new_case wide_font
replace_fonts IPAPGothic
start_korvu 0.0
if w=$(find_window "$caption"); then
  screenshot "$w" "$dir/shot.png"
  check_frames "$dir/shot.png" $client_x $client_y
  click "$w" $close_box_x $close_box_y
  wait_end
else
  fail "the window appears"; wait_end 1
fi
replace_fonts IPAGothic

# ---------------------------------------------------------------------------
new_case failed_startup
start_korvu abc
if box=$(find_window "$box_caption"); then
  pass "a failed start-up shows the error box first"
  check "the window waits for the box" window_gone "$caption"
  keys "$box" Return
  if w=$(find_window "$caption"); then
    pass "the window opens after the box"
    click "$w" $execute_x $execute_y
    check "Execute is disabled" still_running
    check "the disabled Execute writes nothing" nothing_written
    keys "$w" Return  # the focus is on Cancel, the first control that takes it
    wait_end
    check "Enter presses Cancel" [ "$status" = 1 ]
    check "nothing is written" nothing_written
  else
    fail "the window opens after the box"; wait_end 1
  fi
else
  fail "a failed start-up shows the error box first"; wait_end 1
fi

# ---------------------------------------------------------------------------
new_case automatic_failure False
start_korvu abc
if box=$(find_window "$box_caption"); then
  pass "an automatic pass shows a failure in the error box"
  keys "$box" Return
  wait_end
  check "the pass ends after the box (status 1)" [ "$status" = 1 ]
  check "no window in automatic mode" window_gone "$caption"
  check "no line on standard error while a box can be shown" [ ! -s "$dir/stderr" ]
else
  fail "an automatic pass shows a failure in the error box"; wait_end 1
fi

# ---------------------------------------------------------------------------
new_case no_display
(cd "$dir" && unset DISPLAY && exec wine ./Korvu.exe 3 東京 中山 5 4 1015 0.0 "${odds[@]}" \
  >"$dir/stdout" 2>"$dir/stderr" </dev/null) &
korvu_pid=$!
wait_end
# "確認画面を表示できないため実行できません."
{ printf 'Korvu: '; sjis '確認画面を表示できないため実行できません.'; printf '\n'; } >"$dir/expected.err"
check "without a display confirm mode ends (status 1)" [ "$status" = 1 ]
check "without a display the refusal goes to standard error" same "$dir/expected.err" "$dir/stderr"
explain "$dir/expected.err" "$dir/stderr"
check "without a display nothing is written" nothing_written

# ---------------------------------------------------------------------------
# A screen at 150% (144 dots per inch): Korvu.exe declares itself aware of
# the scale and lays the window out for it, every length half as large
# again, rather than being stretched by the system. The setting is read when
# Wine starts, so Wine is restarted around the case.
new_case scale_150
stop_program
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
start_korvu 0.0
if w=$(find_window "$caption"); then
  geometry=$(timeout 5 xdotool getwindowgeometry "$w")
  check "at 150% the outer size is 804x387 (536x258 scaled), centred on the screen" \
    grep -q -z 'Position: 110,190.*Geometry: 804x387' <<<"$geometry"
  if [ -n "$screenshot" ]; then
    sleep 0.5
    import -window "$w" "${screenshot%.png}-150.png" && pass "screenshot ${screenshot%.png}-150.png" ||
      fail "screenshot at 150%"
  fi
  keys "$w" Return
  wait_end
  expected_commit "$dir"
  check "at 150% Enter still executes (status 0)" [ "$status" = 0 ]
  check "at 150% the instruction file holds the two lines" same "$dir/expected.ins" "$dir/vote/35.INS"
else
  fail "the window appears at 150%"; wait_end 1
fi
stop_program
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1

echo "wine window tests: $((checks - failures)) of $checks checks passed"
[ "$failures" = 0 ]
