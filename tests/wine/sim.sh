#!/bin/sh
# Runs korvu-sim.exe under Wine and holds it to the Linux korvu-sim: the
# same figures from the same seed, Japanese output in the console's code
# page (932), files in UTF-8, exit statuses as documented.
#
#   tests/wine/sim.sh WIN-BUILD-FOLDER LINUX-BUILD-FOLDER
#
# WIN-BUILD-FOLDER holds korvu-sim.exe (the MinGW-w64 build),
# LINUX-BUILD-FOLDER korvu-sim. Exits non-zero when any check failed.
set -u

if [ $# -ne 2 ] || [ ! -f "$1/korvu-sim.exe" ] || [ ! -x "$2/korvu-sim" ]; then
  echo "usage: $0 WIN-BUILD-FOLDER LINUX-BUILD-FOLDER (with korvu-sim.exe and korvu-sim)" >&2
  exit 2
fi
win=$(cd "$1" && pwd)
linux=$(cd "$2" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
for tool in wine wineserver iconv cmp; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 2; }
done

# Japanese code page (932), no messages of Wine's own, a real ja_JP.UTF-8
# locale for Wine's conversions; a Wine prefix of its own.
. "$source_dir/tests/wine/common.sh"
wine_environment "$win" wine-prefix-sim || exit 2
unset DISPLAY WAYLAND_DISPLAY

. "$source_dir/tests/wine/checks.sh"
wine_scratch korvu-sim-wine

cp "$source_dir/examples/KorvuG.ini" "$source_dir/examples/races.csv" "$tmp/"
cd "$tmp" || exit 2
# sim NAME ARGS...: runs both programs in the case folder; NAME.linux and
# NAME.wine hold standard output (Wine's converted from code page 932),
# NAME.*.err standard error and NAME.*.rc the exit status.
sim() {
  name=$1
  shift
  "$linux/korvu-sim" "$@" >"$name.linux" 2>"$name.linux.err"
  echo $? >"$name.linux.rc"
  wine "$win/korvu-sim.exe" "$@" >"$name.raw" 2>"$name.wine.err.raw"
  echo $? >"$name.wine.rc"
  iconv -f CP932 -t UTF-8 <"$name.raw" | tr -d '\r' >"$name.wine"
  iconv -f CP932 -t UTF-8 <"$name.wine.err.raw" | tr -d '\r' >"$name.wine.err"
}
# same_output NAME: both programs wrote the same standard output; when not,
# both sides are shown (their first lines and Wine's standard error), so that
# a difference can be told from a fault of the run.
same_output() {
  cmp -s "$1.linux" "$1.wine" && return 0
  echo "--- $1: Linux $(wc -l <"$1.linux") lines, Wine $(wc -l <"$1.wine") lines"
  diff "$1.linux" "$1.wine" | head -40
  echo "--- $1: Wine's standard error"
  head -20 "$1.wine.err"
  false
}
status_is() { [ "$(cat "$1.wine.rc")" = "$2" ] && [ "$(cat "$1.linux.rc")" = "$2" ]; }
has() { grep -q -- "$2" "$1"; }

# The README's commands, smaller: the same figures on both platforms.
sim replay --ini KorvuG.ini --group 3 races.csv --csv replay.csv
mv replay.csv replay.csv.wine
"$linux/korvu-sim" --ini KorvuG.ini --group 3 races.csv --csv replay.csv >/dev/null 2>&1
check "replay exits 0" status_is replay 0
check "replay table and figures as on Linux" same_output replay
check "replay CSV as on Linux, in UTF-8" cmp -s replay.csv replay.csv.wine
check "Japanese in code page 932" has replay.wine "最終残高 final balance"

sim season --ini KorvuG.ini --group 3 --simulate 30 --days 20 --fit races.csv --bankroll 50000 \
  --seed 7 --threads 3 --quiet --csv seasons.csv --dump-season 4 season4.csv
check "simulation exits 0" status_is season 0
check "simulation figures as on Linux (same seed, other thread count)" same_output season
check "the market's return stated" has season.wine "0.775 (the model's)"
sim dumped --ini KorvuG.ini --group 3 season4.csv
check "the dumped season replays under Wine" status_is dumped 0
check "the dumped season's replay as on Linux" same_output dumped
final=$(awk -F, 'NR==5 {print $3}' seasons.csv)
shown=$(grep 'final balance' dumped.wine | awk '{print $NF}' | tr -d ,)
check "the dumped season's final balance is the simulated one" [ "$final" = "$shown" ]

printf 'odds,result\r\n3.4,0.0\r\n5.0,0\r\n' >bad.csv
sim bad --ini KorvuG.ini --group 3 bad.csv
check "a result that is no code exits 2" status_is bad 2
check "its line and column are named" has bad.wine.err "bad.csv:3: column 2 (result): '0'"

# A sweep: the same table and CSV; the money rules and the whole pass agree.
sim sweep --ini KorvuG.ini --group 3 --simulate 20 --days 10 --fit races.csv --bankroll 50000 \
  --seed 5 --quiet --sweep plus=500,1000 --sweep min-odd=1.5:2.5:0.5 --csv sweep.csv --chart sweep.svg
mv sweep.csv sweep.csv.wine
mv sweep.svg sweep.svg.wine
"$linux/korvu-sim" --ini KorvuG.ini --group 3 --simulate 20 --days 10 --fit races.csv --bankroll 50000 \
  --seed 5 --quiet --sweep plus=500,1000 --sweep min-odd=1.5:2.5:0.5 --csv sweep.csv --chart sweep.svg \
  >/dev/null 2>&1
check "sweep exits 0" status_is sweep 0
check "sweep table as on Linux" same_output sweep
check "sweep CSV as on Linux" cmp -s sweep.csv sweep.csv.wine
check "sweep heatmap as on Linux" cmp -s sweep.svg sweep.svg.wine
# The same sweep on 8 threads with Wine's heap checks: a thread that ends
# frees nothing twice (the Windows runtime once did, for a thread-local
# object with a destructor, and a sweep then crashed now and then).
WINEDEBUG=warn+heap wine "$win/korvu-sim.exe" --ini KorvuG.ini --group 3 --simulate 20 --days 10 \
  --fit races.csv --bankroll 50000 --seed 5 --quiet --threads 8 --sweep plus=500,1000 \
  --sweep min-odd=1.5:2.5:0.5 >/dev/null 2>heap.err
check "threads end with the heap whole" bash -c "! grep -q 'warn:heap' heap.err"
sim whole --ini KorvuG.ini --group 3 --simulate 30 --days 20 --fit races.csv --bankroll 50000 \
  --seed 7 --threads 3 --quiet --csv whole.csv --whole-pass
check "the whole pass gives the money rules' seasons under Wine" cmp -s whole.csv seasons.csv

sim report --ini KorvuG.ini --group 3 --simulate 20 --days 10 --fit races.csv --bankroll 50000 \
  --seed 7 --quiet --report report.html
mv report.html report.html.wine
"$linux/korvu-sim" --ini KorvuG.ini --group 3 --simulate 20 --days 10 --fit races.csv --bankroll 50000 \
  --seed 7 --quiet --report report.html >/dev/null 2>&1
check "report exits 0" status_is report 0
check "the report page as on Linux" cmp -s report.html report.html.wine

# The tail: a stake beyond the 32-bit range, a hit korvu refuses to book,
# a replay's ruin.
sim beyond --type U --popularity 2 --plus 100000 --min-odd 1.1 --simulate 2000 --odds uniform:1.2,1.2 \
  --days 1 --races-per-day 12 --seed 1 --bankroll 1000000000 --threads 3 --quiet
check "a stake beyond the 32-bit range: exits 0" status_is beyond 0
check "a stake beyond the 32-bit range: figures as on Linux" same_output beyond
check "a stake beyond the 32-bit range: said in code page 932" has beyond.wine "範囲外 beyond"
printf 'odds,result\r\n2.0,2.0\r\n3.0,0.0\r\n' >paid.csv
sim paid --type T --popularity 1 --plus 50000000 paid.csv
check "a hit korvu refuses to book replays to its figures" status_is paid 0
check "a hit korvu refuses to book: as on Linux" same_output paid
printf 'odds,result\r\n2.0,0.0\r\n2.0,0.0\r\n2.0,2.0\r\n' >ruin.csv
sim ruin --type T --popularity 1 --plus 1000 --stop-at 5000 ruin.csv
check "a replay's ruin: as on Linux" same_output ruin
check "a replay's ruin places no stake" has ruin.wine "破産 ruined"
mkdir -p folder
sim folder --type T --popularity 1 --plus 1000 folder
check "a folder as the race file exits 2" status_is folder 2
check "a folder cannot be read" has folder.wine.err "folder: cannot be read"

# The intervals: one the seasons support, one they cannot (said in code page
# 932), a fitted return rate carried into the profit, and the same figures
# from a sketch of the seasons.
sim light --type T --popularity 2 --plus 100 --min-odd 1.1 --pn 0 --odds uniform:3.0,3.0 --days 2 \
  --races-per-day 3 --simulate 2000 --seed 1 --threads 3 --quiet
check "an interval the seasons support: as on Linux" same_output light
check "an interval the seasons support: given" has light.wine "expected profit per season: -206 (95% CI"
sim heavy --type T --popularity 2 --plus 100 --min-odd 1.1 --pn 0 --odds uniform:3.0,3.0 --days 4 \
  --races-per-day 8 --simulate 2000 --seed 1 --threads 3 --quiet
check "an interval the seasons cannot support: as on Linux" same_output heavy
check "an interval the seasons cannot support: said in code page 932" has heavy.wine "信頼できない unreliable: the largest 20"
printf 'odds,result\r\n' >fit.csv
for k in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do printf '4.0,0.0\r\n4.0,0.0\r\n4.0,0.0\r\n4.0,0.0\r\n4.0,4.0\r\n' >>fit.csv; done
sim fitted --type U --popularity 2 --plus 1000 --min-odd 2.0 --pn 0 --days 2 --races-per-day 6 \
  --simulate 3000 --seed 3 --fit fit.csv --return-rate fit --threads 3 --quiet
check "a fitted return rate carried into the profit: as on Linux" same_output fitted
check "a fitted return rate carried into the profit: its interval" has fitted.wine "the fitted return rate's"
sim sketched --type T --popularity 2 --plus 100 --min-odd 1.1 --pn 0 --odds uniform:3.0,3.0 --days 4 \
  --races-per-day 8 --simulate 3000 --exact-seasons 500 --seed 1 --threads 3 --quiet
check "the intervals from a sketch of the seasons: as on Linux" same_output sketched
sim sweep_axes --ini KorvuG.ini --group 3 --simulate 20 --fit races.csv --seed 7 --quiet \
  --sweep popularity=1..5 --sweep type=T,F,W,U,K
check "a sweep over popularity and bet type exits 2" status_is sweep_axes 2
check "a sweep over popularity and bet type: said in code page 932" has sweep_axes.wine.err "人気・券種ごとのオッズがありません no odds per popularity or bet type"

sim help --help
check "--help exits 0" status_is help 0
check "--help in Japanese first" has help.wine "使い方 (日本語の要約"
check "--help's examples continue lines as cmd does" has help.wine "--fit races.csv ^"

# What a console window shows (ConsoleRead reads its cells back): Japanese,
# not one character per byte. Under Wine a console needs a display: a
# virtual one of its own.
if command -v Xvfb >/dev/null && [ -f "$win/tests-wine/ConsoleRead.exe" ]; then
  : >display.txt
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>display.txt \
    </dev/null >/dev/null 2>&1 &
  xvfb=$!
  # Wine's desktop process started without a display lets no console open:
  # the server starts anew, with the display.
  wineserver -k >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
  n=
  for _ in $(seq 600); do
    read -r n <display.txt && break
    sleep 0.05
  done
  DISPLAY=":$n" wine "$win/tests-wine/ConsoleRead.exe" console.txt "$win/korvu-sim.exe" \
    --type U --popularity 2 --plus 1000 --simulate 10 --odds uniform:2,3 --days 1 --quiet \
    --bankroll 5000 </dev/null >/dev/null 2>&1
  DISPLAY=":$n" wine "$win/tests-wine/ConsoleRead.exe" console_help.txt "$win/korvu-sim.exe" \
    --help </dev/null >/dev/null 2>&1
  wineserver -k >/dev/null 2>&1
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  check "a console window shows the report's Japanese" has console.txt "破産確率 probability of ruin"
  check "a console window shows --help's Japanese" has console_help.txt "使い方 (日本語の要約"
else
  echo "skip - console window: no Xvfb or no ConsoleRead.exe"
fi

checks_end "korvu-sim under Wine"
