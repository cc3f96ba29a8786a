#!/usr/bin/env bash
# The release as a user gets it: the Windows zip and the Linux tarball that
# scripts/package made.
#
#   tests/release/run.sh DIST-FOLDER
#
# The zip is unpacked into a folder whose path holds a blank and Japanese
# characters (表 is 95 5C in Shift-JIS, a "\" trail byte), in a Wine prefix
# of its own made for this run (a fresh machine, with the Japanese code page
# of tests/wine/common.sh) and a virtual X server (the first free display of
# :85 to :88). There Korvu.exe without arguments opens KorvuEnvSet's window;
# a pass on the sample settings, started by full path from another folder as
# the race-data program does, writes its instruction file into the sample's
# C:\Vote\ with the expected bytes and books the stake; KorvuEnvSet.exe
# --check finds no problem in the sample, before the pass and after it. The
# Linux tarball is unpacked into a fresh folder and a pass runs from it,
# writing the same bytes; bin/korvu without arguments opens the settings
# window there.
# Exits 0 when every check passed, 1 when one failed, 2 when a tool or a
# package is missing (Debian: wine xvfb xdotool python3 locales).
set -u

here=$(cd "$(dirname "$0")" && pwd)
if [ $# -ne 1 ] || [ ! -d "$1" ]; then
  echo "usage: $0 DIST-FOLDER (made by scripts/package)" >&2
  exit 2
fi
dist=$(cd "$1" && pwd)
version=$(sed -n 's/^project(Korvu VERSION \([0-9.]*\) .*/\1/p' "$here/../../CMakeLists.txt")
zip_file=$dist/Korvu-$version-windows.zip
tar_file=$dist/korvu-$version-linux-x86_64.tar.gz
for f in "$zip_file" "$tar_file"; do
  [ -f "$f" ] || { echo "$0: $f is missing (run scripts/package)" >&2; exit 2; }
done
for tool in wine wineserver Xvfb xdotool iconv cmp python3 tar; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 2; }
done

. "$here/../window/harness.sh"
harness_start korvu-release 85 88 300
. "$here/../wine/common.sh"
wine_environment "$work" wine-prefix || exit 2
stop_program() { wineserver -k >/dev/null 2>&1; }
window_wait=30
caption="KorvuEnvSet .* version $version"
case_name=release

holds_line() { grep -qxF -- "$(printf '%s\r' "$2")" "$1"; }

# The race of the README's sample: group 3, race 5 after a miss in race 4.
args=(3 東京 東京 5 4 1015 0.0
  1.8 3.2 5.5 8.0 12.4  1.1 1.4 1.9 2.6 3.3  4.2 7.9 11.0 15.2 22.8
  5.1 8.5 14.3 20.6 31.0  1.9 2.7 3.8 5.2 7.4)
# Its instruction file: a stake of 400 on the quinella of rank 2.
{
  printf '3 1015 投票項目入力 東京    5R 馬連         U2         400\r\n'
  printf '3 1015 投票%46s\r\n' ''
} | iconv -f UTF-8 -t CP932 >"$work/expected.INS"

# --- The zip: one folder with the programs, the sample and the read-me -------
folder="$work/競馬 表/Korvu 配布"
mkdir -p "$folder"
listing=$(python3 -c 'import sys, zipfile; print("\n".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' "$zip_file")
expected_listing=$(printf 'Korvu-%s/%s\n' "$version" "" "$version" KorvuEnvSet.exe \
  "$version" Korvu.exe "$version" KorvuG.ini "$version" README-ja.txt \
  "$version" korvu-sim.exe "$version" races.csv | LC_ALL=C sort)
check "the zip holds one folder with the programs, the sample and the read-me" \
  [ "$listing" = "$expected_listing" ]
python3 -m zipfile -e "$zip_file" "$folder" || fail "the zip unpacks"
program=$folder/Korvu-$version
check "Korvu.exe unpacked" [ -f "$program/Korvu.exe" ]
cp "$program/KorvuG.ini" "$work/KorvuG.ini.sample"
check "the sample's instruction folder is C:\\Vote\\" holds_line "$program/KorvuG.ini" 'VontaroRead=C:\Vote\'

wine_start
# No window manager: Wine draws the frames itself.
wine_window_prefix "$work" || fail "the Wine prefix is set up"
# The sample's instruction folder, C:\Vote\, as the user makes it.
vote=$WINEPREFIX/drive_c/Vote
mkdir -p "$vote"

# --- KorvuEnvSet --check on the sample as shipped ----------------------------
envset_check() {
  (cd "$program" && wine ./KorvuEnvSet.exe --check >"$work/check.out" 2>"$work/check.err" </dev/null)
}
envset_check
check "KorvuEnvSet.exe --check on the sample exits 0" [ $? = 0 ]
check "and finds no problems" grep -q 'no problems found' "$work/check.out"
check "and leaves the sample as it was" cmp -s "$program/KorvuG.ini" "$work/KorvuG.ini.sample"

# --- Korvu.exe without arguments opens the settings window -------------------
(cd "$program" && wine ./Korvu.exe >"$work/korvu.out" 2>&1 </dev/null)
check "Korvu.exe without arguments ends with 0" [ $? = 0 ]
if w=$(find_window "$caption"); then
  pass "and KorvuEnvSet's window opens"
  keys "$w" Escape
  check "Escape closes it" window_gone "$caption" 10
else
  fail "and KorvuEnvSet's window opens"
fi
check "the window left the sample as it was" cmp -s "$program/KorvuG.ini" "$work/KorvuG.ini.sample"

# --- A pass, started by full path from another folder ------------------------
(cd "$work" && wine "$program/Korvu.exe" "${args[@]}" >"$work/pass.out" 2>&1 </dev/null)
check "the pass exits 0" [ $? = 0 ]
check "the instruction file C:\\Vote\\35.INS appears" [ -f "$vote/35.INS" ]
check "with the expected bytes" cmp -s "$work/expected.INS" "$vote/35.INS"
check "the ledger books the stake (PN=49600)" holds_line "$program/KorvuG.ini" PN=49600
envset_check
check "KorvuEnvSet.exe --check after the pass exits 0" [ $? = 0 ]
check "and finds no problems" grep -q 'no problems found' "$work/check.out"

# --- The Linux tarball, unpacked into a fresh folder -------------------------
case_name=linux
linux="$work/linux root"
mkdir -p "$linux"
tar -C "$linux" -xzf "$tar_file" || fail "the tarball unpacks"
top=$linux/korvu-$version
for f in bin/korvu bin/korvu-sim lib/korvu/korvu lib/korvu/korvu-window \
         lib/korvu/KorvuEnvSet.exe share/korvu/examples/KorvuG.ini share/korvu/examples/races.csv; do
  check "holds $f" [ -e "$top/$f" ]
done
# Unpacked over an installation, it must not replace the ledger there.
check "holds no settings file in lib/korvu" [ ! -e "$top/lib/korvu/KorvuG.ini" ]
cp "$top/share/korvu/examples/KorvuG.ini" "$top/lib/korvu/KorvuG.ini"
mkdir -p "$linux/work/vote"   # the example's VontaroRead, "vote/"
linux_args=("${args[@]}")
linux_args[1]=$(sjis 東京) linux_args[2]=$(sjis 東京)
(cd "$linux/work" && env -u DISPLAY "$top/bin/korvu" "${linux_args[@]}" >"$work/linux.out" 2>&1 </dev/null)
check "a pass through bin/korvu exits 0" [ $? = 0 ]
check "writes the same instruction file" cmp -s "$work/expected.INS" "$linux/work/vote/35.INS"
check "and books the stake in lib/korvu/KorvuG.ini" holds_line "$top/lib/korvu/KorvuG.ini" PN=49600
# bin/korvu without arguments starts the settings program in lib/korvu.
(cd "$linux/work" && "$top/bin/korvu" >"$work/linux-envset.out" 2>&1 </dev/null)
check "bin/korvu without arguments ends with 0" [ $? = 0 ]
if w=$(find_window "$caption"); then
  pass "and KorvuEnvSet's window opens"
  keys "$w" Escape
  check "Escape closes it" window_gone "$caption" 10
else
  fail "and KorvuEnvSet's window opens"
fi

echo "release: $checks checks, $failures failed"
[ "$failures" -eq 0 ]
