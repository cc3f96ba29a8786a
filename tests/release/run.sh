#!/usr/bin/env bash
# The release as a user gets it: the Windows zip and the Linux tarball that
# scripts/package made.
#
#   tests/release/run.sh DIST-FOLDER
#
# The zip is unpacked into a folder whose path holds a blank and Japanese
# characters (表 is 95 5C in Shift-JIS, a "\" trail byte), in a Wine prefix
# of its own made for this run (a fresh machine, with the Japanese code page
# of tests/wine/common.sh) and a virtual X server. The zip holds one folder,
# Korvu/, whatever the version, with the sample settings KorvuG.sample.ini
# (every ledger reset, confirm mode on, the instruction folder C:\Vote\)
# and no settings file or journal of its own. There Korvu.exe without
# arguments opens KorvuEnvSet's window, whose first start makes KorvuG.ini
# from the sample; KorvuEnvSet.exe --check finds no problem in it; a pass,
# started by full path from another folder as the race-data program does,
# opens the confirm window and, at Execute, writes its instruction file into
# C:\Vote\ with the expected bytes and books the stake; korvu-sim.exe, run
# with the command the read-me quotes, prints the ruin figure the read-me
# quotes. Then the zip is unpacked again over that folder, as an upgrade is
# made: the ledger (a group in the middle of its progression) and the journal
# stay byte for byte, Korvu.exe keeps its path, and the next race's pass goes
# on from the ledger. Each .exe is read as Windows reads it (check_exe.py):
# stripped, no imports beyond the DLLs it calls, its manifest, its version
# information and its icon's sizes; races.csv carries a byte-order mark;
# --version and --help answer, and korvu-sim.exe's help reads in Japanese in
# a console window. The Linux tarball is unpacked into a fresh
# folder and a pass runs from it, writing the same bytes as the example's;
# bin/korvu without arguments opens the settings window there; its programs
# are stripped, need no newer C library than the README states, and its doc
# folder holds the pictures the READMEs show. The READMEs' release sections
# name what the zip and the tarball hold.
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
main_caption="^Korvu version $version"
case_name=release

holds_line() { grep -qxF -- "$(printf '%s\r' "$2")" "$1"; }

# The race of the README's sample: group 3, race 5 after a miss in race 4.
args=(3 東京 東京 5 4 1015 0.0
  1.8 3.2 5.5 8.0 12.4  1.1 1.4 1.9 2.6 3.3  4.2 7.9 11.0 15.2 22.8
  5.1 8.5 14.3 20.6 31.0  1.9 2.7 3.8 5.2 7.4)
# instruction STAKE: its instruction file, a stake on the quinella of rank 2.
instruction() {
  {
    printf '3 1015 投票項目入力 東京    5R 馬連         U2 %11s\r\n' "$1"
    printf '3 1015 投票%46s\r\n' ''
  } | iconv -f UTF-8 -t CP932
}
# examples/KorvuG.ini, in the middle of a progression (Total 1500): 400.
instruction 400 >"$work/expected.INS"
# The zip's reset sample (Total 0, Plus 1000, odds 8.5): 200.
instruction 200 >"$work/expected-sample.INS"

# --- The zip: one folder with the programs, the sample and the read-me -------
parent="$work/競馬 表/Korvu 配布"
mkdir -p "$parent"
listing=$(python3 -c 'import sys, zipfile; print("\n".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' "$zip_file")
expected_listing=$(printf 'Korvu/%s\n' "" KorvuEnvSet.exe Korvu.exe KorvuG.sample.ini README-ja.txt \
  korvu-sim.exe races.csv | LC_ALL=C sort)
check "the zip holds one folder Korvu/ with the programs, the sample and the read-me" \
  [ "$listing" = "$expected_listing" ]
python3 -m zipfile -e "$zip_file" "$parent" || fail "the zip unpacks"
program=$parent/Korvu
check "Korvu.exe unpacked" [ -f "$program/Korvu.exe" ]
sample=$program/KorvuG.sample.ini
check "the sample's instruction folder is C:\\Vote\\" holds_line "$sample" 'VontaroRead=C:\Vote\'
check "the sample starts in confirm mode" holds_line "$sample" OKStep=True
for key in R=0 Step=0 Total=0 Bet=0 Odd=0.0 PN=50000; do
  check "the sample's group 3 starts afresh: $key" \
    python3 - "$sample" "$key" <<'PY'
import configparser, sys
ini = configparser.ConfigParser(interpolation=None, strict=False)
ini.read_string(open(sys.argv[1], "rb").read().decode("cp932"))
key, value = sys.argv[2].split("=")
sys.exit(ini.get("Group3", key, fallback=None) != value)
PY
done

# --- The executables as Windows and Explorer read them ----------------------
windows_dlls=KERNEL32.dll,msvcrt.dll
for exe in Korvu.exe:USER32.dll,GDI32.dll KorvuEnvSet.exe:USER32.dll,GDI32.dll,SHELL32.dll,ole32.dll \
           korvu-sim.exe:SHELL32.dll; do
  dlls=$windows_dlls,${exe#*:} exe=${exe%%:*}
  for aspect in stripped imports manifest version icons; do
    check "$exe: $aspect" python3 "$here/check_exe.py" "$program/$exe" "$version" "$aspect" "$dlls"
  done
done
check "races.csv is examples/races.csv after a UTF-8 byte-order mark" \
  cmp -s "$program/races.csv" <(printf '\357\273\277'; cat "$here/../../examples/races.csv")

wine_start
# No window manager: Wine draws the frames itself.
wine_window_prefix "$work" || fail "the Wine prefix is set up"
# The sample's instruction folder, C:\Vote\, as the user makes it.
vote=$WINEPREFIX/drive_c/Vote
mkdir -p "$vote"

# open_settings_window WHAT: Korvu.exe without arguments, as a double click
# starts it, opens KorvuEnvSet's window; Escape closes it.
open_settings_window() {
  (cd "$program" && wine ./Korvu.exe >"$work/korvu.out" 2>&1 </dev/null)
  check "$1: Korvu.exe without arguments ends with 0" [ $? = 0 ]
  if w=$(find_window "$caption"); then
    pass "$1: KorvuEnvSet's window opens"
    keys "$w" Escape
    check "$1: Escape closes it" window_gone "$caption" 10
  else
    fail "$1: KorvuEnvSet's window opens"
  fi
}
envset_check() {
  (cd "$program" && wine ./KorvuEnvSet.exe --check >"$work/check.out" 2>"$work/check.err" </dev/null)
}
# confirmed_pass INS ARGS...: a pass started by full path from another
# folder, as the race-data program starts it; the sample's confirm mode
# opens the window, and Enter presses Execute, the button it opens on. INS
# is the instruction file the pass is to write.
confirmed_pass() {
  local ins=$1; shift
  (cd "$work" && exec wine "$program/Korvu.exe" "$@" >"$work/pass.out" 2>&1 </dev/null) &
  korvu_pid=$!
  if w=$(find_window "$main_caption"); then
    pass "the pass opens the confirm window"
    check "nothing is written before Execute" [ ! -e "$vote/$ins" ]
    keys "$w" Return
  else
    fail "the pass opens the confirm window"
  fi
  wait_end 30
  check "the pass exits 0 after Execute" [ "$status" = 0 ]
}

# --- The first start: KorvuEnvSet makes KorvuG.ini from the sample ----------
check "no settings file before the first start" [ ! -e "$program/KorvuG.ini" ]
open_settings_window "first start"
check "the first start makes KorvuG.ini from the sample, byte for byte" \
  cmp -s "$program/KorvuG.ini" "$sample"
# Without it the rest has nothing to run on: the user's copy by hand.
[ -f "$program/KorvuG.ini" ] || cp "$sample" "$program/KorvuG.ini"
cp "$program/KorvuG.ini" "$work/KorvuG.ini.first"

# --- KorvuEnvSet --check on the settings as made -----------------------------
envset_check
check "KorvuEnvSet.exe --check on the new settings exits 0" [ $? = 0 ]
check "and finds no problems" grep -q 'no problems found' "$work/check.out"
check "and leaves them as they were" cmp -s "$program/KorvuG.ini" "$work/KorvuG.ini.first"

# --- --version and --help, from a console -----------------------------------
# answers NAME STATUS TEXT ARGS...: the program exits with STATUS, its
# standard output holds TEXT, and the settings are left as they were.
answers() {
  local exe=$1 status=$2 text=$3; shift 3
  (cd "$program" && wine "./$exe" "$@" >"$work/answer.out" 2>"$work/answer.err" </dev/null)
  check "$exe $*: exits with $status" [ $? = "$status" ]
  check "$exe $*: prints $text" grep -qF -- "$text" "$work/answer.out"
  check "$exe $*: leaves the settings as they were" cmp -s "$program/KorvuG.ini" "$work/KorvuG.ini.first"
}
answers korvu-sim.exe 0 "korvu-sim $version" --version
answers korvu-sim.exe 0 "--simulate" --help
answers KorvuEnvSet.exe 0 "KorvuEnvSet $version" --version
answers KorvuEnvSet.exe 0 "KorvuEnvSet --check" --help

# --- What korvu-sim.exe shows in a console window (ConsoleRead reads the
# console's cells back: Japanese, not one character per byte) --------------
console_read=${KORVU_CONSOLE_READ_EXE:-$here/../../build-package-win/tests-wine/ConsoleRead.exe}
if [ -f "$console_read" ]; then
  (cd "$program" && wine "$console_read" console.txt korvu-sim.exe --help </dev/null >/dev/null 2>&1 &&
    mv console.txt "$work/console.txt")
  check "korvu-sim.exe --help in a console window reads in Japanese" \
    grep -q "使い方 (日本語の要約" "$work/console.txt"
  check "and its examples continue lines as cmd does" grep -q -- "--fit races.csv ^" "$work/console.txt"
else
  fail "ConsoleRead.exe is missing: $console_read"
fi

# --- A pass in confirm mode, started by full path from another folder --------
confirmed_pass 35.INS "${args[@]}"
check "the instruction file C:\\Vote\\35.INS appears" [ -f "$vote/35.INS" ]
check "with the expected bytes (a stake of 200 from a reset ledger)" \
  cmp -s "$work/expected-sample.INS" "$vote/35.INS"
for line in PN=49800 Step=1 Total=200 Bet=200 R=5; do
  check "the ledger books the stake ($line)" holds_line "$program/KorvuG.ini" "$line"
done
check "the journal KorvuG-journal.csv is written" [ -s "$program/KorvuG-journal.csv" ]
envset_check
check "KorvuEnvSet.exe --check after the pass exits 0" [ $? = 0 ]
check "and finds no problems" grep -q 'no problems found' "$work/check.out"

# --- The read-me's ruin figure is what korvu-sim.exe prints -----------------
readme_text() { python3 -c 'import sys; print(open(sys.argv[1], "rb").read().decode("utf-8-sig").replace("\r\n", "\n"), end="")' "$program/README-ja.txt"; }
sim_command=$(readme_text | sed -n 's/^ *\(korvu-sim\.exe --ini KorvuG\.sample\.ini .*\)$/\1/p' | head -n1)
check "the read-me quotes a korvu-sim.exe command on the sample" [ -n "$sim_command" ]
read -r -a sim_args <<<"${sim_command#korvu-sim.exe }"
(cd "$program" && wine ./korvu-sim.exe "${sim_args[@]}" >"$work/sim.out" 2>"$work/sim.err" </dev/null)
check "korvu-sim.exe runs that command with 0" [ $? = 0 ]
check "and the read-me quotes the ruin figure it prints" \
  python3 - "$work/sim.out" "$program/README-ja.txt" <<'PY'
import re, sys
out = open(sys.argv[1], "rb").read().decode("cp932", "replace")
readme = re.sub(r"\s+", " ", open(sys.argv[2], "rb").read().decode("utf-8-sig"))
ruin = re.search(r"bankroll 50,000\s+([\d.]+%)\s+\(([\d.]+%) to ([\d.]+%)\)\s+([\d,]+) of ([\d,]+) seasons", out)
if not ruin:
    sys.exit("korvu-sim printed no ruin figure for 50,000")
quotes = [f"{ruin[1]} (95% 信頼区間 {ruin[2]} 〜 {ruin[3]}、{ruin[5]} シーズン中 {ruin[4]})"]
stopped = re.search(r"\((\d+) seasons stopped at a pass korvu refused", out)
quotes.append(f"止まったシーズン ({stopped[1]})" if stopped else "")
for quote in quotes:
    if quote and quote not in readme:
        sys.exit(f"the read-me does not quote: {quote}")
if not stopped and "止まったシーズン (" in readme:
    sys.exit("the read-me counts seasons stopped by a refused pass; korvu-sim no longer reports any")
PY

# --- An upgrade: the zip unpacked again over the folder in use ---------------
case_name=upgrade
cp "$program/KorvuG.ini" "$work/KorvuG.ini.before"
cp "$program/KorvuG-journal.csv" "$work/journal.before"
printf 'old\r\n' >"$program/README-ja.txt"   # the old version's files
python3 -m zipfile -e "$zip_file" "$parent" || fail "the zip unpacks over the folder"
check "the new read-me replaces the old one" cmp -s "$program/README-ja.txt" <(
  python3 -c 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read("Korvu/README-ja.txt"))' "$zip_file")
check "Korvu.exe is where the race-data program starts it" [ -f "$program/Korvu.exe" ]
check "the ledger (group 3 in the middle of its progression) stays byte for byte" \
  cmp -s "$program/KorvuG.ini" "$work/KorvuG.ini.before"
check "the journal stays byte for byte" cmp -s "$program/KorvuG-journal.csv" "$work/journal.before"
open_settings_window "after the upgrade"
check "KorvuEnvSet's start after the upgrade leaves the ledger as it was" \
  cmp -s "$program/KorvuG.ini" "$work/KorvuG.ini.before"
# The next race, by the same path: the progression goes on (Total 200 + Plus
# 1000 at 8.5: 200 more).
next_args=("${args[@]}")
next_args[3]=6 next_args[4]=5
confirmed_pass 36.INS "${next_args[@]}"
check "the next race's instruction file C:\\Vote\\36.INS appears" [ -f "$vote/36.INS" ]
for line in PN=49600 Step=2 Total=400 R=6; do
  check "the ledger goes on from where it was ($line)" holds_line "$program/KorvuG.ini" "$line"
done
check "the journal grows from where it was" \
  cmp -s "$work/journal.before" <(head -c "$(stat -c %s "$work/journal.before")" "$program/KorvuG-journal.csv")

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

check "bin/KorvuEnvSet is a link to the settings program" \
  [ "$(readlink -f "$top/bin/KorvuEnvSet")" = "$(readlink -f "$top/lib/korvu/KorvuEnvSet.exe")" ]
for exe in korvu-sim KorvuEnvSet; do
  check "bin/$exe --version prints $exe $version" \
    grep -qxF "$exe $version" <("$top/bin/$exe" --version 2>&1 </dev/null)
done
programs=(lib/korvu/korvu lib/korvu/korvu-window lib/korvu/KorvuEnvSet.exe bin/korvu-sim)
for f in "${programs[@]}"; do
  check "$f carries no symbols or debug sections" \
    bash -c '! readelf -S --wide "$1" | grep -qE "\.(symtab|debug)"' _ "$top/$f"
done
check "lib/korvu/korvu is a static program" bash -c '! readelf -d "$1" | grep -q NEEDED' _ \
  "$top/lib/korvu/korvu"
# The newest glibc and libstdc++ symbol versions the programs need, and the
# README (as installed) states them as the requirement.
newest() { objdump -T "${programs[@]/#/$top/}" | grep -o "$1[0-9.]*[0-9]" | sort -uV | tail -n1; }
glibc=$(newest GLIBC_) glibcxx=$(newest GLIBCXX_)
doc=$top/share/doc/Korvu
check "the README states the glibc the programs need (${glibc#GLIBC_})" \
  grep -qF "glibc ${glibc#GLIBC_} or later" "$doc/README.md"
check "the Japanese README states it too" grep -qF "glibc ${glibc#GLIBC_}" "$doc/README.ja.md"
check "the READMEs state the libstdc++ the programs need ($glibcxx)" \
  bash -c 'grep -qF "\`$1\`" "$2" && grep -qF "\`$1\`" "$3"' _ "$glibcxx" "$doc/README.md" "$doc/README.ja.md"
check "the doc folder holds every picture the READMEs show" python3 - "$doc" <<'PY'
import os, re, sys
doc = sys.argv[1]
missing = [link for name in ("README.md", "README.ja.md")
           for link in re.findall(r"\]\(([^)#:]+\.(?:png|svg|jpg))\)", open(os.path.join(doc, name)).read())
           if not os.path.isfile(os.path.join(doc, link))]
sys.exit(f"missing: {missing}" if missing else 0)
PY

# --- The READMEs' release sections name what the packages hold ---------------
case_name=readme
tar_listing=$(tar -tzf "$tar_file" | sed -n "s|^korvu-$version/\(bin/[^/][^/]*\)\$|\1|p" | LC_ALL=C sort)
check "the tarball's bin/ is korvu, KorvuEnvSet and korvu-sim" \
  [ "$tar_listing" = "$(printf 'bin/%s\n' KorvuEnvSet korvu korvu-sim | LC_ALL=C sort)" ]
for readme in README.md README.ja.md; do
  check "$readme's release sections name the packages and what they hold" \
    python3 - "$here/../../$readme" "$version" "$listing" "$tar_listing" <<'PY'
import re, sys
readme, version, zip_listing, tar_listing = sys.argv[1:]
text = open(readme, encoding="utf-8").read()
# From the Linux build and install section to the end: the build, the
# release and its installation.
start = re.search(r"^## (Building and installing on Linux|Linux でのビルドとインストール)$", text, re.M)
if not start:
    sys.exit("no Linux build and install section")
sections = text[start.start():]
names = [f"Korvu-{version}-windows.zip", f"korvu-{version}-linux-x86_64.tar.gz", f"korvu-{version}/"]
names += [n.split("/", 1)[1] for n in zip_listing.split() if n.split("/", 1)[1]]
names += tar_listing.split()
missing = [n for n in names if f"`{n}`" not in sections]
sys.exit(f"not named: {missing}" if missing else 0)
PY
done

echo "release: $checks checks, $failures failed"
[ "$failures" -eq 0 ]
