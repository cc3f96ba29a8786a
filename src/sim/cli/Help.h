// korvu-sim --help.
#pragma once

namespace korvu::sim {

// The examples, as the platform's own shell continues a line: cmd's "^" on
// Windows, "\" elsewhere.
#ifdef _WIN32
#define KORVU_SIM_EXE "korvu-sim.exe"
// The caret is the last character on its line in the help text, because the raw string that
// follows this macro begins with the line break. Keep it so: cmd continues a line when "^" stands
// right before the line end, and a space after it would break the example when pasted.
#define KORVU_SIM_MORE "^"
#else
// This has to stay a macro for a string literal. The compiler joins it with the raw strings on
// either side of it in kHelpText, which it does for adjacent literals but not for a constant or a
// variable.
#define KORVU_SIM_EXE "korvu-sim"
// An ordinary literal, so the two backslashes give one in the text. Inside the raw strings of
// kHelpText a backslash stands for itself, and doubling it there would print two.
#define KORVU_SIM_MORE "\\"
#endif

// The text is a chain of raw strings with the platform macros between them. A macro name inside a
// raw string would be printed as it stands, so each use closes the string, names the macro and
// opens the next. The space before the macro name is needed: a name directly after the closing
// quote would be read as a literal suffix. A closing parenthesis followed at once by a double
// quote ends a raw string, so the help text itself must not hold that pair. Line breaks and column
// alignment are printed just as typed here. The figures stated here are typed by hand and tied to
// no constant. A changed default has to be changed here too, and in both languages where both give
// it, as with the 100 days and the 12 races a day.
inline constexpr const char* kHelpText = R"(korvu-sim - グループの賭け金回収型プログレッションが 1 シーズンでどうなるか
(how a group's stake-recovery progression fares over a season)

使い方 (日本語の要約、英語の説明は下にあります):
  レースの記録を korvu と同じ金額の規則で再生するか、ランダムなシーズンを
  多数回シミュレーションして、残高が足りなくなる (破産する) 確率、その確率を
  5% と 1% に抑える残高、シーズンの損益と回収率を、信頼区間つきで表示します。
  ディスク上のものは何も変えません。

  )" KORVU_SIM_EXE R"( --ini KorvuG.ini --group 3 RACES.csv
        記録したレースの再生 (レースの記録は CSV か korvu のジャーナル KorvuG-journal.csv)
  )" KORVU_SIM_EXE R"( --ini KorvuG.ini --group 3 --simulate 2000 --fit RACES.csv --bankroll 50000
        2,000 シーズンのシミュレーション (オッズはレースの記録から当てはめ)、残高 50,000 の破産確率

  主なオプション:
  --ini FILE --group G   設定ファイルのグループ (Group<G> のセクション)
  --type --popularity --plus --min-odd --pn   設定の値を指定または上書き
  --simulate N           N シーズンのシミュレーション
  --fit FILE             レースの記録からオッズを当てはめる
  --bootstrap FILE       レースの記録から引き直す
  --odds DIST            オッズの分布 (uniform:A,B、lognormal:MU,SIGMA など)
  --days D               1 シーズンの開催日数 (既定 100)
  --races-per-day N      1 日のレース数 (既定 12)
  --bankroll B[,B...]    破産確率を求める残高 (破産までの日数も表示)
  --flat-stake YEN       同じレースに定額 YEN 円 (例 100) で賭けた場合と比べる
  --reset-above YEN      次の賭け金がこの額を超えるとき進行をリセット
  --reset-after N        N 連敗したら進行をリセット (KorvuEnvSet --reset と同じ)
  --seed S               乱数の種 (同じ種なら同じ結果)
  --sweep KEY=VALUES     plus や min-odd を変えて比べる
  --csv FILE             結果を CSV に書く
  --chart FILE.svg       グラフを SVG に書く
  --report FILE.html     結果を 1 ページの HTML に書く
  --version              版の番号を表示 (--help はこの説明)
  「信頼できない (unreliable)」と出た数字は、少数のシーズンに左右されて
  いるため、当てにしないでください。


Every race is run through the very money rules that korvu's pass calls
(settlement, next stake, commit) on the group's ledger kept in memory, or
through the whole pass on a settings file in memory for a race whose texts
korvu treats in another way, so the stakes are exactly the ones korvu would
place. Nothing on disk is changed. The ledger is
carried from day to day as korvu carries it (each day ends with the closing
pass, $R 12, whose day-end save the next day's race 1 starts from), so a
losing run goes on across days.

Usage:
  korvu-sim SETTINGS RACES.csv [--csv OUT.csv] [--chart OUT.svg] [--stop-at B]
  korvu-sim SETTINGS --simulate N (--odds DIST | --fit RACES.csv | --bootstrap RACES.csv)
            [--days D] [--races-per-day N] [--return-rate R | --hit-rate P]
            [--bankroll B ...] [--stop-at B] [--seed S] [--threads N]
            [--flat-stake YEN] [--reset-above YEN] [--reset-after N]
            [--csv OUT.csv] [--dump-season K FILE.csv] [--chart OUT.svg]
  korvu-sim SETTINGS --simulate N ... --sweep KEY=VALUES [--sweep ...]
            [--sort ruin|median|p99-drawdown|profit] [--csv OUT.csv] [--chart HEAT.svg]

Settings (a group's section of KorvuG.ini, and/or single values on top of it):
  --ini FILE --group G   the section Group<G> of a settings file; it must
                         have the section, a MinOdd korvu can read and a Type
                         of the table (checked before any race is read)
  --type T               bet type: T (win), F (place), W (bracket quinella),
                         U (quinella), K (wide)
  --popularity N         popularity rank 1 to 5
  --plus N               profit each hit is to bring          (Plus)
  --total N              amount still to recover at the start (Total, 0)
  --step N               stakes since the last hit            (Step, 0)
  --min-odd X            odds floor                           (MinOdd, 1.0)
  --pn N                 balance at the start                 (PN, 0)
  Without --ini, --type, --popularity and --plus are needed; the group is 1.
  A group switched off (Active=False) is simulated as if it were on.

Race files:
  one row per race, in order: odds,result or day,odds,result, or any columns
  under a header naming odds (オッズ), result (結果), day (日付).
  odds: the odds at the group's position ("0.0": none offered); result: 0.0
  miss, -1.0 refund, -10.0 skip, -5.0 not judged, or the payout odds of a
  hit (above 0.9). A result that is none of these codes and not above 0.9
  ("0", "-1", "0.00") is refused with its line and column, since korvu would
  book it as no result at all; --lenient keeps such rows as korvu takes
  them, and counts them. UTF-8 (byte-order mark optional), UTF-16 (with its
  byte-order mark) or Shift-JIS.
  --races-per-day N      without a day column, days of N races (default 12,
                         at most 12)
  JOURNAL                korvu's journal (KorvuG-journal.csv beside the
                         settings file, known by its header row) is read as
                         a race file of your own races wherever one is
                         taken (the replay, --fit, --bootstrap). The rows of
                         one group count: --group G, or without it the only
                         group that booked (several: they are listed). A
                         race is a booking (記帳) at its odds (オッズ); its
                         result is the $h of the group's next booking or
                         day-end save (日締め). Skipped, as they booked
                         nothing: repeats (重複), refusals (拒否), rolled-back
                         and void rows (取消, 未完) and the bookings these
                         take back. Left out, with no result: the last
                         booking, and one followed by a race 1 ($r 1). A day
                         ends at a day-end save, a race 1, a new date or
                         after race 12 (no --races-per-day). The output
                         counts the races, the days and every row skipped,
                         by why

Replay:
  --csv FILE             the table as CSV (UTF-8)
  --chart FILE.svg       balance and stake per race, the lowest point marked
                         (any number of races: columns are thinned to ~2,000)
  --stop-at B            stop where a stake would take the balance below the
                         start minus B, as --simulate does

Simulation: N seasons of D race days each, every season from the settings as
given and from its own random stream (made from the seed and the season's
number alone: the same seed gives the same result with any number of
threads, on Linux and on Windows).
  --simulate N           the number of seasons
  --exact-seasons M      the seasons whose figures are all kept (default
                         1,000,000, about 300 bytes each). Beyond M the
                         memory stays that of M seasons: each percentile is
                         then within 1/4,096 of its exact value (exact below
                         4,096), the worst, the ruins and the counts stay
                         exact, the means come from exact sums, the charts
                         draw the first M seasons, and --csv is refused
  --days D               race days per season (default 100, about a year of
                         one group's racing)
  --races-per-day N      races a day (default 12)
  --odds lognormal:MU,SIGMA | uniform:A,B
                         the odds offered at the group's position (rounded to
                         0.1, at least 1.1)
  --fit FILE             the odds fitted (lognormal) from a race file; also
                         reports the file's realised payout per unit staked
                         with its 95% interval, and which races it skipped
  --bootstrap FILE       whole days of the file's races, drawn at random with
                         replacement, in place of a model
  Market model (the default): a race at odds o is a hit with probability
  R / o and pays o, so every unit staked returns R on average. R is the
  share the pool pays back: 0.80 for T and F, 0.775 for W, U and K.
  --return-rate R        another R; "fit" takes the file's realised payout
                         per unit staked (from --fit)
  --hit-rate P           the constant model instead: a hit with probability P
                         whatever the odds ("fit": the file's hit rate). It
                         pays back P x mean odds per unit staked, which can be
                         more than it takes; the report says so.
  --bankroll B           the probability of ruin for a bankroll of B: the
                         share of seasons with a stake the bankroll cannot
                         cover (the balance would fall below the start minus
                         B), with a 95% Wilson score interval, and when the
                         ruin came: among the seasons it ruined, the day the
                         fall first passed B (earliest, p10, median, p90,
                         latest; exact beyond --exact-seasons too). Several
                         may be given (repeated, or B1,B2,...).
  --flat-stake YEN       the same drawn races at a flat stake of YEN on every
                         race that offers odds (a multiple of 100; 100 is
                         korvu's stake unit), to the season's last day, beside the
                         progression: its expected profit, its ruin at each
                         --bankroll (at --stop-at it stops there too) and its
                         chance of ending ahead. It changes nothing of the
                         progression's figures or random streams
  --reset-above YEN      the rule against a losing run: reset the progression
                         as KorvuEnvSet --reset does (Step, Total, Bet 0, Odd
                         0.0; the balance kept) once the next stake would be
                         above YEN
  --reset-after N        reset it after N misses in a row (with
                         --reset-above: whichever comes first). A reset comes
                         between two passes, only after a race that pays
                         nothing back (a miss, not judged), and gives up what
                         was still to recover (Total): the loss it locks in.
                         Every figure is then under the rule; the report adds
                         the resets per season and the loss locked in
  --stop-at B            end each season at its ruin for bankroll B
  --seed S               random seed (default 1)
  --threads N            threads (default: all cores)
  --csv FILE             one row per season (UTF-8)
  --dump-season K FILE   season K's races as a race file (day,odds,result):
                         replaying it (with the same settings and --stop-at)
                         gives exactly the figures of season K
  --chart FILE.svg       the ruin probability against the bankroll, a fan of
                         the seasons' balance over the days, and the spread
                         of final balances and drawdowns
  --report FILE.html     one self-contained page (no other files, no network,
                         the charts inline) with the settings, the model, the
                         seed, the headline answers and the charts; for a
                         sweep, its table and heatmap
  --quiet                no progress bar
  --version              the version, alone on the command line; --help this text
  --sweep KEY=VALUES     run the same seasons (the same random streams) for
                         every combination of values: plus or min-odd, as a
                         list (plus=500,1000,2000), a range of whole numbers
                         (plus=100..105) or a range with a step
                         (min-odd=1.5:3.0:0.5). Prints one row per
                         combination; --csv writes the table, --chart a
                         heatmap of the first two settings swept. popularity
                         and type take one value only: the odds model offers
                         the same odds at every popularity and bet type
  --sort MEASURE         the sweep's order, best first: ruin (at the first
                         --bankroll; the default with one), median (final
                         balance), p99-drawdown or profit (the default)
  --whole-pass           run every race as a whole pass on an in-memory
                         settings file, as korvu runs it (much slower; the
                         figures are the same, which this checks)

  The report gives the model's expected return per unit staked (for
  --hit-rate and --bootstrap the return of a flat stake, the same on every
  race) and the progression's, measured; the probability of ruin for each
  --bankroll; the bankroll for a ruin probability of 5% and 1% (from the
  seasons' deepest falls below the start, with a 95% interval from order
  statistics); the median, p90, p99 and worst of the final balance, the
  drawdown (deepest fall from a peak), the largest stake and the longest run
  of misses; the expected profit per season and per race with 95%
  intervals (under the market model (R - 1) x the expected stakes, as every
  unit staked returns R on average; a fitted R carries its own interval), or
  信頼できない unreliable and why when a few seasons carry most of the
  spread; and the seasons that a refused pass stopped (a payout of
  100,000,000 or more, the 32-bit range). A hit korvu refuses to book is paid
  as the pool pays it, and ends its season; a stake beyond the 32-bit range,
  which korvu cannot compute, ruins every bankroll. Beside them: the days
  to ruin for each --bankroll, with --flat-stake the same races at a flat
  stake, and, under --reset-above or --reset-after, the resets and the loss
  they locked in.
  --csv adds, at the end of each row, the day of each bankroll's ruin, the
  resets, the loss locked in (in all and the largest) and the flat stake's
  final balance, fall, stakes, payouts and day of ruin at --stop-at.

Exit status: 0 done (a replay that reaches a payout or a value korvu's
32-bit ledger refuses ends there with its figures); 1 a pass of a replay
failed on its texts under korvu's own rules, or out of memory (the message
is shown); 2 bad usage, bad settings or a bad row of a race file.

例 (Examples):
  )" KORVU_SIM_EXE R"( --ini KorvuG.ini --group 3 races.csv --chart season.svg
  )" KORVU_SIM_EXE R"( --ini KorvuG.ini --group 3 --simulate 2000 --fit races.csv )" KORVU_SIM_MORE R"(
            --bankroll 50000,200000 --seed 7 --chart seasons.svg
  )" KORVU_SIM_EXE R"( --ini KorvuG.ini --group 3 --simulate 2000 --bootstrap races.csv
  )" KORVU_SIM_EXE R"( --ini KorvuG.ini --group 3 KorvuG-journal.csv --chart mine.svg
  )" KORVU_SIM_EXE R"( --type U --popularity 2 --plus 1000 --min-odd 2.0 races.csv --csv out.csv
)";

#undef KORVU_SIM_EXE
#undef KORVU_SIM_MORE

}  // namespace korvu::sim
