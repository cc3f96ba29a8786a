#!/bin/sh
# Runs Korvu.exe under Wine in automatic mode and checks what it leaves on
# disk, byte for byte.
#
#   tests/wine/run.sh BUILD-FOLDER
#
# BUILD-FOLDER is the MinGW-w64 build (holding Korvu.exe and
# tests-wine/StandIn.exe). Each case copies Korvu.exe into a folder of its
# own with a Shift-JIS KorvuG.ini. One wineserver serves the whole run; the
# Wine prefix is WINEPREFIX when set, otherwise one inside the build folder.
# Exits non-zero when any check failed.
set -u

if [ $# -ne 1 ] || [ ! -f "$1/Korvu.exe" ] || [ ! -f "$1/tests-wine/StandIn.exe" ]; then
  echo "usage: $0 BUILD-FOLDER (with Korvu.exe and tests-wine/StandIn.exe)" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
for tool in wine wineserver iconv cmp od; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 2; }
done

# Japanese ANSI code page (932), no messages of Wine's own; the prefix is
# WINEPREFIX when set, otherwise one inside the build folder.
here=$(cd "$(dirname "$0")" && pwd)
given_prefix=${WINEPREFIX:-}
. "$here/common.sh"
wine_environment "$build" wine-prefix || exit 2
[ -n "$given_prefix" ] && WINEPREFIX=$given_prefix && mkdir -p "$WINEPREFIX"
unset DISPLAY WAYLAND_DISPLAY
. "$here/checks.sh"
wine_scratch korvu-wine
missing() { [ ! -e "$1" ]; }
# Shows the difference of two files when a byte check failed.
explain() {
  if ! cmp -s "$1" "$2"; then
    echo "  expected:"; od -c "$1" | head -20
    echo "  got:"; od -c "$2" 2>&1 | head -20
  fi
}

# The settings file: CR LF lines, Shift-JIS comment and values, a key with
# blanks around "=" and sections that no pass writes.
# write_ini FILE VONTARO-READ R STEP TOTAL BET ODD PN [PLUS [MINODD [LASTPASS]]]
# (PLUS 1000 and MINODD 2.0 unless given; LASTPASS, when given, is the line
# LastPass=LASTPASS that a booking adds after the group's last key)
write_ini() {
  {
    printf '%s\r\n' "; $(sjis 'Korvu の設定 (グループ 3 と 30)')"
    printf '%s\r\n' '[Options]' 'OKStep=False' '' '[Dir]' 'PatData=C:\Pat\'
    printf '%s\r\n' "VontaroRead=$2"
    printf '%s\r\n' '[Group3]' 'Active=True' 'Type=U' 'Popularity=2' 'Bb=0'
    printf '%s\r\n' "R=$3" "Step=$4" "Total=$5" "Bet=$6" "Odd=$7"
    printf '%s\r\n' "Plus = ${9:-1000}" 'Skip=0' "MinOdd=${10:-2.0}" 'Maxstep=10'
    printf '%s\r\n' "PN=$8" "Memo=$(sjis '東京の第三グループ')"
    if [ $# -ge 11 ]; then printf '%s\r\n' "LastPass=${11}"; fi
    printf '\r\n'
    printf '%s\r\n' '[Group30]' 'Total=777' 'PN=5'
  } >"$1"
}

# A case folder: Korvu.exe, the stand-in settings program and KorvuG.ini.
# new_case DIR
new_case() {
  mkdir -p "$1/投票"
  cp "$build/Korvu.exe" "$1/Korvu.exe"
  cp "$build/tests-wine/StandIn.exe" "$1/KorvuEnvSet.exe"
  write_ini "$1/KorvuG.ini" "$(winpath "$1/投票/")" 4 2 1500 300 5.0 10000
  cp "$1/KorvuG.ini" "$1/KorvuG.ini.before"
}

# The 25 odds of positions 8 to 32: position 24 (type U, popularity 2) is
# 8.5; every other position holds a value that would give another stake.
odds=""
p=8
while [ $p -le 32 ]; do
  if [ $p -eq 24 ]; then odds="$odds 8.5"; else odds="$odds $p.0"; fi
  p=$((p + 1))
done

# run_korvu DIR RESULT [ODDS]: the typical pass of group 3, race 5, $R 4,
# $h RESULT, with ODDS at position 24 when given. Leaves the exit status in
# DIR/status, the error output in DIR/stderr.
run_korvu() {
  these_odds=$odds
  [ $# -ge 3 ] && these_odds=$(echo "$odds" | sed "s/ 8\.5 / $3 /")
  # shellcheck disable=SC2086
  wine "$1/Korvu.exe" 3 東京 中山 5 4 1015 "$2" $these_odds >"$1/stdout" 2>"$1/stderr"
  echo $? >"$1/status"
}
status_is() { [ "$(cat "$1/status")" = "$2" ]; }
empty() { [ ! -s "$1" ]; }
# Only the case's own files, the lock and the journal beside the settings
# file and the instruction file 35.INS remain: no temporary file of the
# settings file, the journal or the instruction file ("35.INS.tmp").
no_leftovers() {
  [ -z "$(cd "$1" && find . -mindepth 1 | LC_ALL=C grep -v -x -F \
    -e ./Korvu.exe -e ./KorvuEnvSet.exe -e ./KorvuG.ini -e ./KorvuG.ini.before \
    -e ./stdout -e ./stderr -e ./status -e ./投票 -e ./投票/35.INS \
    -e ./KorvuG.ini.lock -e ./KorvuG-journal.csv)" ]
}
# The journal's rows, the cells No, プログラム, グループ and 区分 and those
# given after DIR, one row a line, tab between the cells:
# rows_of DIR [N...]
rows_of() {
  rows_dir=$1
  shift
  journal_cells "$rows_dir/KorvuG-journal.csv" 1 3 4 5 "$@"
}

# --- The executable needs no DLL of the compiler's ------------------------
# MinGW's own run-time DLLs (libstdc++-6, libgcc_s_seh-1, libwinpthread-1)
# are all named lib*; Windows' own are not.
if command -v x86_64-w64-mingw32-objdump >/dev/null; then
  x86_64-w64-mingw32-objdump -p "$build/Korvu.exe" | sed -n 's/^.*DLL Name: //p' >"$tmp/dlls"
  check "Korvu.exe imports DLLs" test -s "$tmp/dlls"
  check "Korvu.exe imports only system DLLs" test -z "$(grep -i '^lib' "$tmp/dlls")"
fi

# --- No arguments: the settings program beside the executable starts -------
# The folder's name holds a blank and a Shift-JIS character whose trail byte
# is "\" (表 is 95 5C). A program named like the path up to the blank is a
# decoy: an unquoted command line alone would start it instead.
dir="$tmp/表 札"
new_case "$dir"
cp "$build/tests-wine/StandIn.exe" "$tmp/表.exe"
wine "$dir/Korvu.exe" >"$dir/stdout" 2>"$dir/stderr"
echo $? >"$dir/status"
i=0
while [ ! -e "$dir/KorvuEnvSet.exe.started" ] && [ $i -lt 100 ]; do
  sleep 0.1
  i=$((i + 1))
done
winpath "$dir/KorvuEnvSet.exe" >"$tmp/expected-command-line"
check "no arguments: the settings program starts" [ -e "$dir/KorvuEnvSet.exe.started" ]
check "no arguments: its command line is its path, unquoted" \
  same "$tmp/expected-command-line" "$dir/KorvuEnvSet.exe.started"
check "no arguments: no other program starts" missing "$tmp/表.exe.started"
check "no arguments: exit status 0" status_is "$dir" 0
check "no arguments: nothing on standard error" empty "$dir/stderr"
check "no arguments: the settings file is untouched" same "$dir/KorvuG.ini.before" "$dir/KorvuG.ini"
check "no arguments: no lock, no instruction file" \
  test -z "$(cd "$dir" && ls -A KorvuG.ini.lock 投票/* 2>/dev/null)"
rm -f "$dir/KorvuEnvSet.exe.started"

# --- A typical automatic pass, in the same folder ---------------------------
run_korvu "$dir" 0.0
# The miss changes nothing; the stake is the least multiple of 100 with
# stake x 7.5 >= 1500 + 1000: 400. The booking names itself in the group's
# LastPass: the number of its journal row and the pass's identity.
last_pass=$(journal_booking "$dir/KorvuG-journal.csv" 3)
check "automatic pass: the journal's last row is the booking (記帳), its LastPass naming it" \
  test -n "$last_pass"
write_ini "$tmp/expected.ini" "$(winpath "$dir/投票/")" 5 3 1900 400 8.5 9600 1000 2.0 "$last_pass"
{
  # Line 1, 58 bytes: "3 1015 ", 投票項目入力, " ", 東京, "   ", " 5R ",
  # 馬連 and 8 blanks, " U2", "   " and 400 right-aligned in 9 bytes.
  printf '3 1015 \223\212\225\133\215\200\226\332\223\374\227\315 \223\214\213\236   '
  printf ' 5R \224\156\230\101%8s U2   %9s\r\n' '' 400
  # Line 2: "3 1015 " 投票 and 46 blanks; 57 bytes.
  printf '3 1015 \223\212\225\133%46s\r\n' ''
} >"$tmp/expected.ins"
check "automatic pass: exit status 0" status_is "$dir" 0
check "automatic pass: nothing on standard error" empty "$dir/stderr"
check "automatic pass: the instruction file is 119 bytes" \
  test "$(wc -c <"$tmp/expected.ins" | tr -d ' ')" = 119
check "automatic pass: 35.INS holds the two lines" same "$tmp/expected.ins" "$dir/投票/35.INS"
explain "$tmp/expected.ins" "$dir/投票/35.INS"
check "automatic pass: the ledger is written, other lines unchanged" \
  same "$tmp/expected.ini" "$dir/KorvuG.ini"
explain "$tmp/expected.ini" "$dir/KorvuG.ini"
check "automatic pass: no temporary file is left" no_leftovers "$dir"
check "automatic pass: the settings program is not started" \
  missing "$dir/KorvuEnvSet.exe.started"

# The journal beside the settings file: UTF-8 with a byte-order mark, the
# header row; as it is new, a carried row (繰越) for each group with its keys
# as found, then the booking with the stake, the keys as the file now holds
# them, the instruction file's name and the LastPass.
printf '\357\273\277No,日時,プログラム,グループ,区分,$r,$R,$h,オッズ,精算,払戻,賭け金,R,Step,Total,Bet,Odd,PN,指示ファイル,LastPass,備考\r\n' \
  >"$tmp/expected-header"
head -n 1 "$dir/KorvuG-journal.csv" >"$tmp/journal-header" 2>&1
check "journal: begins with the UTF-8 byte-order mark and the header row" \
  same "$tmp/expected-header" "$tmp/journal-header"
explain "$tmp/expected-header" "$tmp/journal-header"
{
  printf '1\tkorvu\t3\t繰越\t\t4\t2\t1500\t300\t5.0\t10000\t\t\n'
  printf '2\tkorvu\t30\t繰越\t\t\t\t777\t\t\t5\t\t\n'
  printf '3\tkorvu\t3\t記帳\t400\t5\t3\t1900\t400\t8.5\t9600\t%s\t%s\n' \
    "$(printf 'Z:%s' "$dir/投票/35.INS" | tr / '\\')" "$last_pass"
} >"$tmp/expected-rows"
rows_of "$dir" 12 13 14 15 16 17 18 19 20 >"$tmp/journal-rows" 2>&1
check "journal: the carried rows of both groups, then the booking" \
  same "$tmp/expected-rows" "$tmp/journal-rows"
explain "$tmp/expected-rows" "$tmp/journal-rows"

# --- The same pass again: a repeat of the group's last booked pass ---------
# It books nothing: the settings file stays as the pass left it and no
# instruction file is written (the first one is moved away to show it); one
# notice line goes to standard error under the program's title, and the journal records the repeat
# (重複) with the LastPass it found.
cp "$dir/KorvuG.ini" "$tmp/after-pass.ini"
mv "$dir/投票/35.INS" "$tmp/first.ins"
run_korvu "$dir" 0.0
{
  printf 'Korvu: '
  sjis '[Group3] のこのパスは記帳済みです (前回と同じ引数)。何も記帳していません'
  printf '\n'
} >"$tmp/expected.err"
check "repeat: exit status 0" status_is "$dir" 0
check "repeat: one notice line on standard error, in Shift-JIS" same "$tmp/expected.err" "$dir/stderr"
explain "$tmp/expected.err" "$dir/stderr"
check "repeat: the settings file is as the first pass left it" same "$tmp/after-pass.ini" "$dir/KorvuG.ini"
check "repeat: no instruction file" test -z "$(ls -A "$dir/投票")"
check "repeat: the journal's last row is the repeat (重複), with the booked LastPass" \
  test "$(rows_of "$dir" 20 | tail -n 1)" = "$(printf '4\tkorvu\t3\t重複\t%s' "$last_pass")"
check "repeat: the journal holds one booking" \
  test "$(rows_of "$dir" | grep -c '	記帳$')" = 1
check "repeat: no temporary file is left" no_leftovers "$dir"

# --- A failure: $h abc is no number ----------------------------------------
dir="$tmp/plain"
new_case "$dir"
run_korvu "$dir" abc
{ printf 'Korvu: '; sjis "'abc' は浮動小数点数ではありません."; printf '\n'; } >"$tmp/expected.err"
check "failure: exit status 1" status_is "$dir" 1
check "failure: the error line on standard error, in Shift-JIS" \
  same "$tmp/expected.err" "$dir/stderr"
explain "$tmp/expected.err" "$dir/stderr"
check "failure: the settings file is untouched" same "$dir/KorvuG.ini.before" "$dir/KorvuG.ini"
check "failure: no instruction file" test -z "$(ls -A "$dir/投票")"

# --- The read-only attribute refuses the batch ------------------------------
ini_win=$(winpath "$dir/KorvuG.ini")
wine attrib +r "$(printf '%s' "Z:$dir/KorvuG.ini" | tr / '\\')" >/dev/null 2>&1
run_korvu "$dir" 0.0
{ printf 'Korvu: %s ' "$ini_win"; sjis 'に書き込めません.'; printf '\n'; } >"$tmp/expected.err"
check "read-only: the attribute is set (no write bit left)" \
  test -z "$(find "$dir/KorvuG.ini" -perm /222)"
check "read-only: exit status 1" status_is "$dir" 1
check "read-only: the refusal on standard error" same "$tmp/expected.err" "$dir/stderr"
explain "$tmp/expected.err" "$dir/stderr"
check "read-only: the settings file is untouched" same "$dir/KorvuG.ini.before" "$dir/KorvuG.ini"
check "read-only: no instruction file" test -z "$(ls -A "$dir/投票")"
check "read-only: no temporary file is left" no_leftovers "$dir"

# --- Results that need the x87 unit at 64-bit precision ----------------------
# The stake boundaries of the worked examples (the odds have no exact base-2
# form, so the quotient lands just above a multiple of 100 and takes the next
# one), the hit threshold (the text 0.9 is the extended value nearest 0.9,
# not above it) and a payout rounded half away from zero. Korvu.exe sets the
# precision itself when it starts: none of this may depend on what the C
# runtime left.
# expected_ins FILE AMOUNT: 35.INS of the typical pass staking AMOUNT.
expected_ins() {
  {
    printf '3 1015 \223\212\225\133\215\200\226\332\223\374\227\315 \223\214\213\236   '
    printf ' 5R \224\156\230\101%8s U2   %9s\r\n' '' "$2"
    printf '3 1015 \223\212\225\133%46s\r\n' ''
  } >"$1"
}
# precision_case NAME RESULT ODDS  STEP TOTAL BET PLUS PN  (the ledger before)
#                STEP TOTAL BET PN AMOUNT                  (the ledger after)
precision_case() {
  case_name=$1
  dir="$tmp/precision $case_name"
  new_case "$dir"
  write_ini "$dir/KorvuG.ini" "$(winpath "$dir/投票/")" 4 "$4" "$5" "$6" 5.0 "$8" "$7" 1.0
  run_korvu "$dir" "$2" "$3"
  last_pass=$(journal_booking "$dir/KorvuG-journal.csv" 3)
  check "$case_name: the journal's last row is the booking (記帳), its LastPass naming it" \
    test -n "$last_pass"
  write_ini "$tmp/expected.ini" "$(winpath "$dir/投票/")" 5 "$9" "${10}" "${11}" "$3" "${12}" "$7" 1.0 \
    "$last_pass"
  expected_ins "$tmp/expected.ins" "${13}"
  check "$case_name: exit status 0" status_is "$dir" 0
  check "$case_name: nothing on standard error" empty "$dir/stderr"
  check "$case_name: the ledger" same "$tmp/expected.ini" "$dir/KorvuG.ini"
  explain "$tmp/expected.ini" "$dir/KorvuG.ini"
  check "$case_name: the instruction file" same "$tmp/expected.ins" "$dir/投票/35.INS"
  explain "$tmp/expected.ins" "$dir/投票/35.INS"
}
#              name                               $h   odds  Step Total Bet Plus PN    Step Total Bet  PN    amount
precision_case "100 at 1.2 stakes 600"            0.0  1.2   0    0     0   100  1000  1    600   600  400   600
precision_case "700 at 1.7 stakes 1100"           0.0  1.7   0    0     0   700  1000  1    1100  1100 -100  1100
precision_case "200 at 1.4 stakes 600"            0.0  1.4   0    0     0   200  1000  1    600   600  400   600
# Seventeen digits accumulate exactly in 64 bits (not in 53): the odds are
# the double above 1.2, and 100 at those odds stakes 500.
precision_case "100 at 1.2000000000000001 stakes 500" 0.0 1.2000000000000001 0 0 0 100 1000 1 500 500 500 500
# Not a hit: Total 3000 stays and is staked on at 5.0 (800); a hit would
# have paid 900 and staked 600.
precision_case "0.9 is no hit"                    0.9  5.0   2    3000  1000 0   1000  3    3800  800  200   800
# 2.5 x 101 = 252.5 pays 253: Total 4747, PN 1253, then 1200 at 5.0.
precision_case "a payout of 252.5 pays 253"       2.5  5.0   2    5000  101  0   1000  1    5947  1200 53    1200

checks_end wine
