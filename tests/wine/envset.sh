#!/bin/sh
# KorvuEnvSet.exe's command line under Wine: --check on broken settings
# files (each problem with its line), --list, --set and --remove through
# the checked batch, byte for byte, and --risk against korvu-sim.exe.
#
#   tests/wine/envset.sh BUILD-FOLDER
#
# BUILD-FOLDER is the MinGW-w64 build holding KorvuEnvSet.exe (and
# korvu-sim.exe, for --risk). Each case
# copies it into a folder of its own, whose name holds a blank and a
# Shift-JIS character with a "\" trail byte (表 is 95 5C), beside a settings
# file from tests/fixtures/envset. Started from a shell, the program has
# standard handles: its lines arrive in the ANSI code page (Shift-JIS) with
# CR LF ends. The Wine prefix is BUILD-FOLDER/wine-prefix-envset.
# Exits 0 when every check passed, 1 when one failed, 2 when a tool is
# missing.
set -u

here=$(cd "$(dirname "$0")" && pwd)
fixtures=$here/../fixtures/envset
if [ $# -ne 1 ] || [ ! -f "$1/KorvuEnvSet.exe" ]; then
  echo "usage: $0 BUILD-FOLDER (with KorvuEnvSet.exe)" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
for tool in wine wineserver iconv cmp od; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 2; }
done
. "$here/common.sh"
wine_environment "$build" wine-prefix-envset || exit 2
unset DISPLAY WAYLAND_DISPLAY

. "$here/checks.sh"
wine_scratch korvu-envset

# The program's output as UTF-8 without CRs.
utf8() { tr -d '\r' <"$1" | iconv -f CP932 -t UTF-8; }
holds() { utf8 "$1" | grep -qF -- "$2"; }
status_is() { [ "$(cat "$1/status")" = "$2" ]; }

# new_case DIR FIXTURE: the program and the fixture, its VontaroRead pointed
# at DIR's instruction folder (in Windows form, ending in "\").
new_case() {
  mkdir -p "$1/投票"
  cp "$build/KorvuEnvSet.exe" "$1/KorvuEnvSet.exe"
  vote=$(winpath "$1/投票/" | sed 's/[\\&|]/\\&/g')
  LC_ALL=C sed "s|/data/vote/|$vote|" "$fixtures/$2" >"$1/KorvuG.ini"
  cp "$1/KorvuG.ini" "$1/KorvuG.ini.before"
}
# envset DIR ARGS...: runs the program, keeping out, err and status in DIR.
envset() {
  dir=$1
  shift
  wine "$dir/KorvuEnvSet.exe" "$@" >"$dir/out" 2>"$dir/err"
  echo $? >"$dir/status"
}

# --- A sound file: no problems ----------------------------------------------
dir="$tmp/表 札"
new_case "$dir" good.ini
envset "$dir" --check
check "good file: exit 0" status_is "$dir" 0
check "good file: no problems found" holds "$dir/out" "no problems found"
check "good file: untouched by --check" same "$dir/KorvuG.ini.before" "$dir/KorvuG.ini"

# --- --list: the settings and the progression as a pass reads them --------
envset "$dir" --list
check "list: exit 0" status_is "$dir" 0
check "list: the group's settings" holds "$dir/out" "Active=True  Type=U (馬連)  Popularity=2  Plus=1000  MinOdd=2.0"
check "list: the group's progression" holds "$dir/out" "Step=2  Total=1500  Bet=600  Odd=6.1  R=4  PN=50000"
check "list: a group with a Japanese name" holds "$dir/out" "Group東京"
check "list: the mode" holds "$dir/out" "[Options] OKStep=True  確認モード"

# --- --set: refused whole, then written key by key --------------------------
envset "$dir" --set 3 Type=K Popularity=6
check "set refused: exit 1" status_is "$dir" 1
check "set refused: the field and its reason" holds "$dir/err" "[Group3] Popularity: '6' は 1 から 5 の範囲にありません"
check "set refused: nothing written" same "$dir/KorvuG.ini.before" "$dir/KorvuG.ini"
envset "$dir" --set 3 Type=K PN=60000
check "set: exit 0" status_is "$dir" 0
# Only the two lines change; the settings file is still Shift-JIS with CR LF.
LC_ALL=C sed 's/^Type=U\r$/Type=K\r/; s/^PN=50000\r$/PN=60000\r/' "$dir/KorvuG.ini.before" >"$tmp/expected.ini"
check "set: only its keys change, byte for byte" same "$tmp/expected.ini" "$dir/KorvuG.ini"
check "set: no temporary file left" test ! -e "$dir/KorvuG.ini.tmp"
# Wine hands arguments over through Unicode: the UTF-8 reading of the path.
envset "$dir" --option "VontaroRead=$(printf '%s' "Z:$dir/投票" | tr / '\\')"
check "option without its separator: refused" status_is "$dir" 1
check "option without its separator: the value offered" holds "$dir/err" "$(printf '%s' "Z:$dir/投票/" | tr / '\\')"

# --- --remove: the group's section out, every other line byte for byte ------
cp "$dir/KorvuG.ini" "$tmp/before-remove.ini"
envset "$dir" --remove 東京
check "remove: exit 0" status_is "$dir" 0
check "remove: says so" holds "$dir/out" "[Group東京] 削除 (removed)"
check "remove: and what went with it" holds "$dir/out" "(lost): Step=0  Total=0  Bet=0"
LC_ALL=C sed "/^\[Group$(sjis 東京)\]\r\$/,\$d" "$tmp/before-remove.ini" >"$tmp/expected.ini"
check "remove: the section was there" test "$(wc -c <"$tmp/expected.ini")" -lt "$(wc -c <"$tmp/before-remove.ini")"
check "remove: the file less the section, byte for byte" same "$tmp/expected.ini" "$dir/KorvuG.ini"
envset "$dir" --check
check "remove: the result checks clean" status_is "$dir" 0
envset "$dir" --remove 東京
check "remove again: no such group, exit 1" status_is "$dir" 1
check "remove again: nothing written" same "$tmp/expected.ini" "$dir/KorvuG.ini"

# --- --risk: the figures of korvu-sim.exe, run from the command it names -----
# The command line KorvuEnvSet.exe prints (cmd's quoting, the folder's blank
# and 表 included) is run by cmd from a batch file in that folder, beside
# korvu-sim.exe; the figures must be the same.
dir="$tmp/表 札 risk"
new_case "$dir" good.ini
cp "$build/korvu-sim.exe" "$dir/korvu-sim.exe"
envset "$dir" --risk 3 --bankroll 200000
check "risk: exit 0" status_is "$dir" 0
check "risk: in plain words first" holds "$dir/out" "この設定で1シーズン（100日、1日 12 レース）続けると、残高 200,000 円を使い切る確率は"
check "risk: the default odds named as an assumption" holds "$dir/out" "an assumption, not measured"
tr -d '\r' <"$dir/out" | LC_ALL=C sed -n 's/^korvu-sim \x82\xC5\x93\xAF\x82\xB6\x8Cv\x8EZ (the same in korvu-sim): //p' |
  LC_ALL=C sed 's/$/\r/' >"$dir/run.cmd"
check "risk: the command line printed" grep -q "korvu-sim.exe --ini" "$dir/run.cmd"
(cd "$dir" && wine cmd /c run.cmd >"$dir/sim.raw" 2>"$dir/sim.err")
echo $? >"$dir/sim.status"
iconv -f CP932 -t UTF-8 <"$dir/sim.raw" | tr -d '\r' >"$dir/sim.out"
check "risk: korvu-sim.exe ran from the command" [ "$(cat "$dir/sim.status")" = 0 ]
ours() { utf8 "$dir/out" | sed -n "$1"; }
# korvu-sim's first line of each figure: its report's own (a comparison
# follows it).
theirs() { sed -n "$1" "$dir/sim.out" | head -n 1; }
same_figure() {
  [ -n "$(ours "$2")" ] && [ "$(ours "$2")" = "$(theirs "$3")" ] && return 0
  echo "--- risk $1: KorvuEnvSet '$(ours "$2")', korvu-sim '$(theirs "$3")'"
  false
}
check "risk: ruin of the bankroll and its interval as korvu-sim's" same_figure ruin \
  's/.*確率は \([0-9.]*%\)（\([0-9.]*%\)～\([0-9.]*%\)）.*/\1 \2 \3/p' \
  's/.*bankroll 200,000 *\([0-9.]*%\)  (\([0-9.]*%\) to \([0-9.]*%\)).*/\1 \2 \3/p'
check "risk: the 5% bankroll as korvu-sim's" same_figure 5% \
  's/.*を 5% に抑える残高: \([0-9,]*\) 円 (95%区間 \([0-9,]*\)～.*/\1 \2/p' \
  's/^  5% *\([0-9,]*\)  (\([0-9,]*\) to .*/\1 \2/p'
check "risk: the 1% bankroll as korvu-sim's" same_figure 1% \
  's/.*を 1% に抑える残高: \([0-9,]*\) 円 (95%区間 \([0-9,]*\)～.*/\1 \2/p' \
  's/^  1% *\([0-9,]*\)  (\([0-9,]*\) to .*/\1 \2/p'
check "risk: the median final balance as korvu-sim's" same_figure median \
  's/^最終残高の中央値: \(-*[0-9,]*\) 円.*/\1/p' 's/^最終残高 final balance *\(-*[0-9,]*\) .*/\1/p'
check "risk: the expected profit as korvu-sim's" same_figure profit \
  's/^期待損益: 1シーズン \(-*[0-9,]*\) 円.*/\1/p' 's/.*expected profit per season: \(-*[0-9,]*\) .*/\1/p'
# --report: korvu-sim.exe beside the program writes its report of the same
# seasons, started with an argument vector (the name's blank and 東京 arrive
# whole).
envset "$dir" --risk 3 --bankroll 200000 --report "$(printf '%s' "Z:$dir/報告 東京.html" | tr / '\\')"
check "risk report: exit 0" status_is "$dir" 0
check "risk report: written by korvu-sim.exe" grep -q "<html" "$dir/報告 東京.html"
check "risk report: of the same bankroll" grep -q "bankroll 200,000" "$dir/報告 東京.html"
rm "$dir/korvu-sim.exe"
envset "$dir" --risk 3 --report "$(printf '%s' "Z:$dir/again.html" | tr / '\\')"
check "risk report without korvu-sim.exe: exit 1" status_is "$dir" 1
check "risk report without korvu-sim.exe: said" holds "$dir/err" "korvu-sim が見つかりません"

# --- --check on broken files: each problem on its line ----------------------
# check_file FIXTURE "LINE WHERE" ...
check_file() {
  fixture=$1
  shift
  dir="$tmp/${fixture%.ini}"
  new_case "$dir" "$fixture"
  envset "$dir" --check
  check "$fixture: exit 1" status_is "$dir" 1
  for expected in "$@"; do
    line=${expected%% *}
    where=${expected#* }
    check "$fixture: line $line $where" holds "$dir/out" "KorvuG.ini:$line: $where"
  done
  check "$fixture: untouched" same "$dir/KorvuG.ini.before" "$dir/KorvuG.ini"
}
check_file comment_after_value.ini "17 [Group3] PN: '50000 ; balance'"
check_file bad_values.ini "6 [Group3] Active" "7 [Group3] Type" "8 [Group3] Popularity" \
  "9 [Group3] MinOdd" "11 [Group3] Total" "14 [Group4] Popularity" "15 [Group4] MinOdd"
check_file missing_keys.ini "2 [Options] OKStep" "5 [Group5] Type" "5 [Group5] MinOdd"
check_file duplicates.ini "18 [Group3] pn" "19 [group3]"
check_file lone_cr.ini "6 行末が CR だけです"
check_file missing_folder.ini "4 [Dir] VontaroRead"

checks_end "wine envset"
