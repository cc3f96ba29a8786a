// The risk of a group's settings: what one season of races does to a
// bankroll, for the settings window's risk view and `KorvuEnvSet --risk`.
//
// The seasons run in this process on korvu-sim's own engine and statistics
// (sim/engine, sim/stats): the same money rules, the same random streams,
// the same figures, so that korvu-sim given RiskCommandLine's options
// prints the same numbers for the same seed and seasons.
//
// The race model is the market model of the group's bet type: odds fitted
// from the journal's own races of the group when it holds enough of them,
// otherwise the documented default odds of the bet type and popularity,
// named as such.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/GroupLedger.h"
#include "sim/stats/Stats.h"

namespace korvu {

struct RiskRequest {
  std::string Group;        // $g, Shift-JIS
  TGroupLedger Ledger;      // the group's values as they stand, saved or not
  int64_t Bankroll = 0;     // the bankroll asked about: the balance unless another is typed
  int Days = 100;           // race days in the season (korvu-sim's default)
  int RacesPerDay = 12;     // (korvu-sim's default)
  int64_t Seasons = 2000;
  uint64_t Seed = 1;
  int Threads = 0;          // 0: one per core
  std::string SettingsPath;  // the settings file (for the command line)
  std::string JournalPath;   // the journal beside it; empty or missing: none
  // Added by the risk computation: whether the settings file holds the
  // group's section (a group not saved yet has none: korvu-sim is then given
  // the group's values alone, without --ini). RiskRequestFor sets it.
  bool GroupInFile = true;
};

// Where the odds of the simulated races come from.
struct RiskModel {
  bool FromJournal = false;
  int64_t JournalRaces = 0;  // the group's races of the journal the odds were fitted from
  double Mu = 0, Sigma = 0;  // lognormal odds: the mean and spread of their logarithm
  double ReturnRate = 0;     // the pool's share paid back on the bet type
  // The journal's own payout per unit staked (FromJournal only).
  std::optional<sim::Interval> RealisedReturn;
  // Shift-JIS, Japanese with English: what the model is, and for the
  // default odds why the journal's were not used, or for the journal's the
  // realised return; lines separated by '\n'.
  std::string Description;
};

// A point of the ruin curve: the probability that a season's fall passes
// the bankroll, with its 95% interval.
struct RuinPoint {
  int64_t Bankroll = 0;
  sim::Interval Ruin;
};

struct RiskFigures {
  int64_t Seasons = 0;   // seasons run
  int64_t Bankroll = 0;  // the bankroll asked about
  sim::Interval Ruin;    // of the bankroll: share of seasons whose fall passes it (Wilson)
  // The bankrolls that 5% and 1% of seasons pass, with their intervals;
  // Beyond: the figure lies beyond the 32-bit range and cannot be computed.
  sim::QuantileEstimate Bankroll5, Bankroll1;
  bool Bankroll5Beyond = false, Bankroll1Beyond = false;
  sim::Interval Ahead;           // share of seasons that end above their start
  double MedianFinal = 0;        // the median balance at the season's end
  sim::Interval ExpectedProfit;  // per season (negative: a loss), or unreliable
  double LargestStake = 0;       // the largest stake of any season (+infinity: beyond)
  int LongestMisses = 0;         // the longest run of misses of any season
  int64_t Refused = 0;           // seasons a pass korvu refuses ended
  std::vector<RuinPoint> Curve;  // bankrolls rising, on a logarithmic grid
  RiskModel Model;
  // Added by the risk computation: what the lines need besides.
  bool ProfitDerived = false;  // the profit from the turnover under the model's return
  double WorstFall = 0;        // the worst season's fall (+infinity: beyond)
  int Days = 0, RacesPerDay = 0;
  uint64_t Seed = 0;
  int64_t Beyond = 0;  // seasons that asked for a stake beyond the 32-bit range (ruined for every bankroll)
};

// The model for the request (reads the journal). Raises EIniFileException
// with a Shift-JIS message when the group cannot be simulated (no bet type
// korvu stakes on, no Plus that stakes).
RiskModel RiskModelOf(const RiskRequest& request);

// Runs the request's seasons. progress (may be null) counts finished
// seasons; cancel (may be null), once set, ends the run early and the
// result is nullopt.
std::optional<RiskFigures> ComputeRisk(const RiskRequest& request, const RiskModel& model,
                                       std::atomic<int64_t>* progress,
                                       const std::atomic<bool>* cancel);

// The view's figures as lines (Shift-JIS, Japanese first with English),
// in plain words first: the chance of ruin of the bankroll and the
// bankrolls for 5% and 1%, then the rest, numbers grouped.
std::vector<std::string> RiskLines(const RiskFigures& figures);

// korvu-sim's arguments that simulate the same seasons and write its HTML
// report to html_path (empty: no report), each one argument (never a
// shell's text); RiskCommandText joins them for copying into cmd.exe or a
// shell, quoted as each needs.
std::vector<std::string> RiskCommandLine(const RiskRequest& request, const RiskModel& model,
                                         const std::string& html_path);
std::string RiskCommandText(const std::vector<std::string>& arguments);

// Added to the contract by the risk computation:

// The least judged races (hits and misses) of the group in the journal for
// its odds to be fitted from them; with fewer the default odds are used.
inline constexpr int64_t kRiskJournalLeast = 50;
// The most seasons a request runs (every season is kept for the figures).
inline constexpr int64_t kRiskMostSeasons = 1'000'000;

// How RiskCommandText quotes: for cmd.exe (each argument as the C runtime
// splits a command line, cmd's metacharacters escaped with ^, Shift-JIS
// characters kept whole), or for a POSIX shell (single quotes). The native
// style is cmd's on Windows and the shell's elsewhere.
enum class CommandStyle { kNative, kCmd, kPosix };
// The arguments of RiskCommandLine are in the encoding the system hands a
// program: Shift-JIS (the ANSI code page) on Windows, UTF-8 elsewhere (the
// group's name converted, paths as the system spells them). The text is
// "korvu-sim" (korvu-sim.exe on Windows) followed by the arguments, in the
// same encoding.
std::string RiskCommandText(const std::vector<std::string>& arguments, CommandStyle style);

// A request for the group's ledger as it stands, read beside the settings
// file at settings_path (the journal after links, as a pass finds it), with
// the group's balance as the bankroll; in_file: whether the file as read
// holds the group's section (the caller's model knows).
class Env;
RiskRequest RiskRequestFor(Env& env, const std::string& settings_path, const std::string& group,
                           const TGroupLedger& ledger, bool in_file);

// Where korvu-sim is for the running program: beside it (a build folder,
// Windows), or in the bin folder of a Linux installation (the program folder
// is lib/korvu); the first that exists, or beside it when none does.
std::string KorvuSimPath(Env& env);

// Writes korvu-sim's HTML report of the request's seasons to html_path by
// running korvu-sim with RiskCommandLine's arguments (an argument vector,
// never a shell). nullopt when it was written, else why not (Shift-JIS).
std::optional<std::string> WriteRiskReport(Env& env, const RiskRequest& request,
                                           const RiskModel& model, const std::string& html_path);
// The same for the model of a run's figures (figures.Model).
std::optional<std::string> WriteRiskReport(Env& env, const RiskRequest& request,
                                           const RiskFigures& figures, const std::string& html_path);

// A risk run on a worker thread of its own: started at once, cancelled (and
// waited for) when destroyed. It first runs request.Seasons seasons, then,
// unless cancelled, ever more (ten times as many each round, up to a bound)
// so that the intervals narrow while the user reads; each round's figures
// replace the last. changed is called on the worker thread after each
// round and at the end (the view posts it to its own thread).
class RiskRun {
 public:
  RiskRun(RiskRequest request, std::function<void()> changed);
  ~RiskRun();
  RiskRun(const RiskRun&) = delete;
  RiskRun& operator=(const RiskRun&) = delete;

  void Cancel();
  // The share of the current round done, 0 to 1.
  double Progress() const;
  bool Finished() const;  // the last round ended, was cancelled or failed
  bool Cancelled() const;
  // The figures of the last round that ended (nullopt before the first).
  std::optional<RiskFigures> Latest() const;
  // The failure's message (Shift-JIS), when the run failed.
  std::optional<std::string> Failure() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace korvu
