/*
 * Estimates by simulation how likely a group's ledger is to ruin a given bankroll, and words the
 * result in Shift-JIS. RiskRequestFor gathers the input, RiskModelOf picks the odds model (fitted
 * to the journal, else the defaults), ComputeRisk simulates the seasons and RiskLines turns the
 * figures into text. RiskCommandLine spells the same request and model as korvu-sim arguments,
 * which RiskCommandText quotes for a shell and WriteRiskReport hands to the program. RiskRun goes
 * through model and simulation on a worker thread in growing rounds; readers see its results
 * through a mutex and atomics shared in State.
 */
#include "envset/Risk.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "base/Convert.h"
#include "base/Env.h"
#include "base/Exceptions.h"
#include "base/Path.h"
#include "base/Sjis.h"
#include "base/SjisUtf8.h"
#include "base/Texts.h"
#include "envset/EnvSetTexts.h"
#include "envset/RiskTexts.h"
#include "envset/Validation.h"
#include "ledger/Journal.h"
#include "ledger/NextStake.h"
#include "sim/common/Console.h"
#include "sim/common/SimText.h"
#include "sim/engine/DefaultOdds.h"
#include "sim/engine/JournalRaces.h"
#include "sim/engine/Market.h"
#include "sim/engine/RaceCsv.h"
#include "sim/stats/Expectation.h"
#include "sim/stats/Figures.h"
#include "sim/stats/Fit.h"
#include "sim/stats/Simulation.h"

namespace korvu {
namespace {

#ifdef _WIN32
// Decides the encoding of paths and arguments, the name of korvu-sim's executable, the places it
// is looked for and the native quoting style.
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// A path as the system spells it (Shift-JIS on Windows) as korvu-sim's
// file functions take it (UTF-8).
std::string SimPath(const std::string& path) { return kWindows ? SjisToUtf8(path) : path; }

// A Shift-JIS text as the system hands it to a program.
std::string ArgumentText(const std::string& sjis) { return kWindows ? sjis : SjisToUtf8(sjis); }

// A real number as its shortest text that reads back as the same double.
std::string ExactText(double value) {
  // 64 bytes are ample: the shortest form of a double takes at most 24 characters. to_chars also
  // ignores the locale, so the decimal point stays a point.
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : std::string("nan");
}

// Figures as korvu-sim writes them.
using sim::Fixed;
std::string Percent(double share, int digits = 2) { return sim::PercentText(share, digits); }
// llround has no meaningful result for an infinity, which is why BankrollLine and the largest
// stake's line in RiskLines test isinf before they come here.
std::string Money(double value) { return GroupedDigits(std::llround(value)); }

// The bet type's name (単勝 … ワイド) without its padding.
std::string TypeName(const std::string& type) {
  // An unknown type is shown as it was written.
  const TBetTypeInfo* row = FindBetType(type);
  if (row == nullptr) return type;
  std::string name(row->Name);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

// Works on a copy, so that the request keeps the group's real Active setting.
sim::GroupSettings SettingsOf(const RiskRequest& request) {
  sim::GroupSettings settings{request.Group, request.Ledger};
  // korvu-sim simulates a group switched off as if it were on.
  settings.Ledger.Active = std::string(texts::kTrue);
  return settings;
}

// Thrown and caught inside RiskModelOf alone: this and NoRaces carry no text, they only select
// which reason is given for using the default odds.
struct JournalMissing {};
struct NoRaces {};

// Whether the journal holds a booking of the group (its name matched as a
// pass matches it).
bool BookedIn(const std::string& journal, const std::string& group) {
  const std::string name = SjisToUtf8(group);
  for (const JournalRow& row : ParseJournal(journal)) {
    // Only a kCommit row counts as a booking. A group with nothing but refusals, repeats or
    // removals in the journal has no races to fit.
    if (row.Kind == JournalKind::kCommit && sjis::SameNameIgnoringCase(row.Group, name)) return true;
  }
  return false;
}

// The group cannot be simulated: raised with its reason.
[[noreturn]] void Refuse(const std::string& message) { throw EIniFileException(message); }

// Refuses at the first fault, in the order Type, Popularity, MinOdd, stake, with the key's name
// before the reason. RiskModelOf and ComputeRisk both call it first, so each can be used without
// the other and the code after it may rely on a known type and a popularity of 1 to 5.
void CheckSimulable(const TGroupLedger& l) {
  if (FindBetType(l.Type) == nullptr) Refuse("Type: " + Fill(envtexts::kNotBetType, {l.Type}));
  if (l.Popularity < 1 || l.Popularity > 5) {
    Refuse("Popularity: " + Fill(envtexts::kPopularityRange, {IntToStr(l.Popularity)}));
  }
  // Needed only as the conversion's target; what matters here is whether MinOdd converts.
  Extended min_odd = 0;
  if (!TryStrToFloat(l.MinOdd, '.', &min_odd)) {
    Refuse("MinOdd: " + Fill(envtexts::kNotDecimal, {l.MinOdd}));
  }
  if (const Verdict v = CheckStakeable(l.Total, l.Plus); !v.ok()) Refuse("Plus: " + v.problem);
}

// The simulated return is the model's ReturnRate, the pool's rate for the bet type. The return
// realised in the journal is reported in the description but does not enter the simulation.
sim::RaceModel RaceModelOf(const RiskModel& model) {
  sim::RaceModel race;
  race.Kind = sim::RaceModel::Kind::kMarket;
  race.Odds = {sim::OddsDistribution::Kind::kLognormal, model.Mu, model.Sigma};
  race.ReturnRate = model.ReturnRate;
  return race;
}

// The bankrolls of the ruin curve: a logarithmic grid from half the asked
// bankroll (at least 100) to the worst finite fall (at least ten times the
// lowest), rounded to whole hundreds.
std::vector<int64_t> CurveBankrolls(int64_t asked, double worst) {
  const double low = std::max(100.0, std::floor(double(asked) / 2));
  // An infinite worst fall gives the grid no end, so twice the largest 32-bit integer stands in
  // for it.
  double high = std::isfinite(worst) ? worst : double(INT32_MAX) * 2;
  high = std::max(high, low * 10);
  constexpr int kPoints = 48;
  std::vector<int64_t> grid;
  // With 0 asked and a worst fall of 500, low is 100 and high 1,000; the 49 points then round to
  // the ten values 100, 200 and so on up to 1,000.
  for (int k = 0; k <= kPoints; ++k) {
    const double b = low * std::pow(high / low, double(k) / kPoints);
    const int64_t rounded = std::max<int64_t>(100, std::llround(b / 100) * 100);
    // Neighbouring points often round to the same hundred. Keeping only a larger value leaves the
    // grid strictly ascending, which the binary search below requires.
    if (grid.empty() || rounded > grid.back()) grid.push_back(rounded);
  }
  // The asked bankroll is seldom a whole grid point, so it is inserted in its place and the curve
  // passes through it exactly. An asked 0 is left out.
  if (asked > 0 && !std::binary_search(grid.begin(), grid.end(), asked)) {
    grid.insert(std::lower_bound(grid.begin(), grid.end(), asked), asked);
  }
  return grid;
}

// Replaces the expected profit's range when the interval is not reliable; derived chooses whether
// the explanation speaks of stakes or of profits, in both languages.
std::string UnreliableLine(const sim::Interval& profit, int64_t seasons, bool derived) {
  const std::string ja(derived ? risktexts::kRiskOfStakesJa : risktexts::kRiskOfProfitsJa);
  const std::string en(derived ? risktexts::kRiskOfStakesEn : risktexts::kRiskOfProfitsEn);
  return Fill(risktexts::kRiskProfitUnreliable,
              {Money(profit.Value), GroupedDigits(seasons), GroupedDigits(profit.Tail.Top), ja,
               Percent(profit.Tail.Share, 0), en});
}

// The bankroll for a probability of ruin, as korvu-sim gives it.
std::string BankrollLine(const std::string& share, const sim::QuantileEstimate& q, bool beyond,
                         double worst_fall) {
  // beyond means that q.Value is infinite, so no amount can be written at all.
  if (beyond) return Fill(risktexts::kRiskBankrollBeyond, {share});
  // The upper bound has three forms: an infinite one is worded as beyond the range; a missing one
  // is worded as above the worst fall, or as beyond the range when that fall is itself infinite;
  // any other is written as an amount.
  const bool high_beyond = q.High ? std::isinf(*q.High) : std::isinf(worst_fall);
  const std::string high = high_beyond ? std::string(risktexts::kRiskBeyondRange)
                           : !q.High   ? Fill(risktexts::kRiskAboveWorst, {Money(worst_fall)})
                                       : Money(*q.High);
  return Fill(risktexts::kRiskBankrollFor, {share, Money(q.Value), Money(q.Low), high});
}

// Lists what may stand bare instead of what must be quoted, so a character nobody thought of, or a
// byte of a UTF-8 character, is quoted. An empty argument needs quotes too, or the shell would
// drop it.
bool NeedsQuotesPosix(const std::string& a) {
  if (a.empty()) return true;
  for (const char c : a) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
    if (!plain) return true;
  }
  return false;
}

// Nothing can be escaped inside single quotes, so a quote in the text closes the quoted part, adds
// \' and opens a new one: it's becomes 'it'\''s'.
std::string QuotePosix(const std::string& a) {
  if (!NeedsQuotesPosix(a)) return a;
  std::string out = "'";
  for (const char c : a) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// One argument as the C runtime's command-line scanner reads it back:
// quoted when it holds a blank, a tab or a quote (or is empty), a quote
// inside as \", backslashes doubled only before a quote. Shift-JIS
// characters step whole (a trail byte is never a backslash or a quote).
std::string QuoteForRuntime(const std::string& a) {
  const bool quote = a.empty() || a.find_first_of(" \t\"") != std::string::npos;
  if (!quote) return a;
  std::string out = "\"";
  // The length of the run of backslashes just before position i. The run is already written once;
  // it has to be doubled only if a quote turns out to follow it.
  std::size_t backslashes = 0;
  for (std::size_t i = 0; i < a.size();) {
    const std::size_t n = sjis::CharLength(a, i);
    if (n == 1 && a[i] == '\\') {
      ++backslashes;
      out += '\\';
    } else if (n == 1 && a[i] == '"') {
      // One backslash more for each in the run, and one for the quote itself: a backslash and a
      // quote in the text come out as three backslashes and a quote.
      out.append(backslashes + 1, '\\');
      out += '"';
      backslashes = 0;
    } else {
      out.append(a, i, n);
      backslashes = 0;
    }
    i += n;
  }
  out.append(backslashes, '\\');  // before the closing quote
  return out + "\"";
}

// The same for cmd.exe: an argument whose text holds one of cmd's
// metacharacters (or a quote inside) has every metacharacter, its quotes
// too, escaped with ^, so that cmd passes it on unchanged and does not
// expand %NAME%.
std::string QuoteCmd(const std::string& a) {
  const std::string quoted = QuoteForRuntime(a);
  constexpr std::string_view kMeta = "()%!^\"<>&|";
  bool meta = false;
  // Looks at a and not at quoted, because the quotes that QuoteForRuntime puts round a blank would
  // count as metacharacters. Thus a b stays "a b", while 50% x becomes ^"50^% x^". Inside quotes
  // cmd takes ^ literally, hence the escaped quotes.
  for (std::size_t i = 0; i < a.size();) {
    const std::size_t n = sjis::CharLength(a, i);
    if (n == 1 && kMeta.find(a[i]) != std::string_view::npos) meta = true;
    i += n;
  }
  if (!meta) return quoted;
  std::string out;
  for (std::size_t i = 0; i < quoted.size();) {
    // A Shift-JIS trail byte can have the value of ^ or |. Stepping by whole characters keeps a
    // caret from being put into the middle of one.
    const std::size_t n = sjis::CharLength(quoted, i);
    if (n == 1 && kMeta.find(quoted[i]) != std::string_view::npos) out += '^';
    out.append(quoted, i, n);
    i += n;
  }
  return out;
}

}  // namespace

// Trouble with the journal does not end the estimate: a missing or unreadable journal, or one with
// too few races, becomes the reason in why, and the default odds are used. A ledger that cannot be
// simulated does end it, since CheckSimulable throws outside the try.
RiskModel RiskModelOf(const RiskRequest& request) {
  const TGroupLedger& l = request.Ledger;
  CheckSimulable(l);
  RiskModel model;
  model.ReturnRate = sim::PoolReturnRate(l.Type);
  const std::string type_name = TypeName(l.Type);
  // Why the default odds, when they are used.
  std::string why;
  if (!request.JournalPath.empty()) {
    try {
      const std::string path = SimPath(request.JournalPath);
      std::error_code error;
      // With an error_code, exists returns false instead of throwing, so a path that cannot be
      // examined is reported as a missing journal too.
      if (!std::filesystem::exists(sim::NativePath(path), error)) {
        throw JournalMissing();
      }
      std::string bytes = sim::ReadFileBytes(path);
      // Caught below like the reader's own UsageError, so a file of another kind is named as an
      // unreadable journal.
      if (!sim::IsJournal(bytes)) throw sim::UsageError(path + ": not a korvu journal");
      if (!BookedIn(bytes, request.Group)) throw NoRaces();
      const sim::JournalRaces journal =
          sim::ParseJournalRaces(path, bytes, request.Group, /*lenient=*/false);
      const sim::FileReturn back = sim::ReturnOfRaces(journal.Table.Races);
      // Exactly kRiskJournalLeast judged races are enough for the fit; with one fewer the default
      // odds are used and both counts are told.
      if (back.Judged < kRiskJournalLeast) {
        why = Fill(risktexts::kRiskFewRaces, {GroupedDigits(back.Judged), GroupedDigits(kRiskJournalLeast)});
      } else {
        const sim::Fit fit = sim::FitRaces(path, journal.Table);
        // Set only after FitRaces has returned: if the fit throws, this stays false and the
        // default odds below fill the model.
        model.FromJournal = true;
        model.JournalRaces = fit.with_odds;
        model.Mu = fit.mu;
        model.Sigma = fit.sigma;
        model.RealisedReturn = sim::FileReturnInterval(fit.back);
        // The interval supplies the bounds, while the value between them is the mean itself, the
        // same number that the description shows.
        model.RealisedReturn->Value = fit.back.Mean;
        // The exponential of mu is the median of a lognormal distribution, which is easier to read
        // than mu: 1.609 is shown as 5.0.
        model.Description = Fill(risktexts::kRiskModelJournal,
                                 {GroupedDigits(fit.with_odds), Fixed(fit.mu, 3), Fixed(fit.sigma, 3),
                                  Fixed(std::exp(fit.mu), 1), Fixed(model.ReturnRate, 3)});
        // The realised return, beside it.
        model.Description += "\n" + Fill(risktexts::kRiskRealised,
                                         {Fixed(fit.back.Mean, 3), Fixed(model.RealisedReturn->Low, 3),
                                          Fixed(model.RealisedReturn->High, 3),
                                          GroupedDigits(fit.back.Judged)});
      }
    } catch (const NoRaces&) {
      why = Fill(risktexts::kRiskFewRaces, {"0", GroupedDigits(kRiskJournalLeast)});
    } catch (const JournalMissing&) {
      why = Fill(risktexts::kRiskNoJournal, {request.JournalPath});
    } catch (const sim::UsageError& e) {
      // A journal that cannot be read is said, and the default model used.
      why = Fill(risktexts::kRiskJournalUnreadable, {request.JournalPath, Utf8ToSjis(e.Message())});
    }
  } else {
    // No path was given, so a dash takes its place in the text.
    why = Fill(risktexts::kRiskNoJournal, {std::string("-")});
  }
  if (!model.FromJournal) {
    // The result is used without a test because CheckSimulable has already turned away unknown
    // types and popularities outside 1 to 5.
    const std::optional<sim::OddsDistribution> odds = sim::DefaultOdds(l.Type, l.Popularity);
    model.Mu = odds->A;
    model.Sigma = odds->B;
    model.Description = Fill(risktexts::kRiskModelDefault,
                             {type_name, IntToStr(l.Popularity), Fixed(model.Mu, 3), Fixed(model.Sigma, 2),
                              Fixed(std::exp(model.Mu), 1), Fixed(model.ReturnRate, 3)}) +
                        "\n" + why;
  }
  return model;
}

// Returns nothing when cancelled, never partial figures. progress and cancel are passed on to the
// simulation, so another thread can watch it and stop it.
std::optional<RiskFigures> ComputeRisk(const RiskRequest& request, const RiskModel& model,
                                       std::atomic<int64_t>* progress,
                                       const std::atomic<bool>* cancel) {
  CheckSimulable(request.Ledger);
  const sim::GroupSettings settings = SettingsOf(request);
  const sim::RaceModel race = RaceModelOf(model);
  sim::SimulationPlan plan;
  // At least one season, because this count is the denominator of the shares below.
  plan.Seasons = std::clamp<int64_t>(request.Seasons, 1, kRiskMostSeasons);
  plan.Days = request.Days;
  plan.RacesPerDay = request.RacesPerDay;
  plan.Seed = request.Seed;
  // hardware_concurrency may return 0 when the number is unknown; one thread is used then.
  plan.Threads = request.Threads > 0
                     ? request.Threads
                     : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  plan.KeptPaths = 0;
  // The number of seasons is clamped to the same constant, so no plan made here goes over this
  // limit.
  plan.ExactLimit = kRiskMostSeasons;
  const int64_t bankroll = std::max<int64_t>(0, request.Bankroll);
  // The only bankroll of the plan, so index 0 of f.above below is the count for it. A negative
  // request counts as 0.
  plan.Bankrolls = {bankroll};
  const sim::SimulationResult result = sim::Simulate(settings, race, plan, progress, cancel);
  // The flag is looked at again because it may be set just as the simulation ends; such a result
  // is dropped as well.
  if (result.Cancelled || (cancel != nullptr && cancel->load())) return std::nullopt;

  const std::optional<sim::Interval> unit_return = sim::UnitReturn(race);
  const sim::SeasonFigures f = sim::FiguresOf(result.Seasons, plan.Bankrolls, unit_return);
  const int64_t n = plan.Seasons;
  RiskFigures out;
  out.Seasons = n;
  out.Bankroll = bankroll;
  out.Ruin = sim::Wilson(f.above[0], n);
  out.Bankroll5 = f.bankroll[0];
  out.Bankroll1 = f.bankroll[1];
  // An infinite value says that no finite bankroll was found. The flag lets BankrollLine word that
  // case without writing the number.
  out.Bankroll5Beyond = std::isinf(f.bankroll[0].Value);
  out.Bankroll1Beyond = std::isinf(f.bankroll[1].Value);
  out.Ahead = sim::Wilson(f.ahead, n);
  out.MedianFinal = f.finals.P50;
  out.ExpectedProfit = f.expect.Profit;
  out.ProfitDerived = f.expect.Derived;
  out.LargestStake = f.stakes.Worst;
  out.LongestMisses = static_cast<int>(f.misses.Worst);
  out.Refused = f.refused;
  out.WorstFall = f.worst_fall;
  out.Days = request.Days;
  out.RacesPerDay = request.RacesPerDay;
  out.Seed = request.Seed;
  out.Beyond = f.beyond;
  // Every curve point counts the ruined seasons anew, over the same seasons as the figures above.
  // That is at most 50 walks through them: 49 grid points and the asked bankroll.
  for (const int64_t b : CurveBankrolls(bankroll, f.worst_fall)) {
    int64_t above = 0;
    for (const sim::SeasonResult& s : result.Seasons) above += s.Ruins(b) ? 1 : 0;
    out.Curve.push_back({b, sim::Wilson(above, n)});
  }
  // Kept with the figures so that a report made from them later uses the very odds they were
  // computed with.
  out.Model = model;
  return out;
}

std::vector<std::string> RiskLines(const RiskFigures& f) {
  std::vector<std::string> lines;
  lines.push_back(Fill(risktexts::kRiskHeadline,
                       {IntToStr(f.Days), IntToStr(f.RacesPerDay), GroupedDigits(f.Bankroll),
                        Percent(f.Ruin.Value), Percent(f.Ruin.Low), Percent(f.Ruin.High)}));
  // Said only when some refusals are not accounted for by Beyond: 12 refused with 10 beyond gives
  // a line about 2.
  if (f.Refused > f.Beyond) {
    lines.push_back(Fill(risktexts::kRiskRefusedUnknown, {GroupedDigits(f.Refused - f.Beyond)}));
  }
  lines.push_back(BankrollLine("5%", f.Bankroll5, f.Bankroll5Beyond, f.WorstFall));
  lines.push_back(BankrollLine("1%", f.Bankroll1, f.Bankroll1Beyond, f.WorstFall));
  lines.push_back(Fill(risktexts::kRiskAhead, {Percent(f.Ahead.Value), Percent(f.Ahead.Low), Percent(f.Ahead.High)}));
  lines.push_back(Fill(risktexts::kRiskMedian, {Money(f.MedianFinal)}));
  const sim::Interval& p = f.ExpectedProfit;
  lines.push_back(p.Reliable() ? Fill(risktexts::kRiskProfit, {Money(p.Value), Money(p.Low), Money(p.High)})
                               : UnreliableLine(p, f.Seasons, f.ProfitDerived));
  lines.push_back(std::isinf(f.LargestStake) ? std::string(risktexts::kRiskLargestStakeBeyond)
                                             : Fill(risktexts::kRiskLargestStake, {Money(f.LargestStake)}));
  lines.push_back(Fill(risktexts::kRiskLongestMisses, {IntToStr(f.LongestMisses)}));
  // The model, each of its lines.
  std::size_t start = 0;
  // The description holds one line per newline-separated part, for example the default model and,
  // below it, the reason for using it. At the last part end is npos, and substr then takes
  // everything that is left.
  for (;;) {
    const std::size_t end = f.Model.Description.find('\n', start);
    lines.push_back(f.Model.Description.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  lines.push_back(Fill(risktexts::kRiskSeasons,
                       {GroupedDigits(f.Seasons), std::to_string(f.Seed), GroupedDigits(f.Refused)}));
  return lines;
}

// Repeats ComputeRisk's clamping of seasons and bankroll and passes the same seed, so that the
// command asks for the run whose figures are shown. The ledger's values are spelled out even when
// --ini names the file, so the command carries the request's own ledger.
std::vector<std::string> RiskCommandLine(const RiskRequest& request, const RiskModel& model,
                                         const std::string& html_path) {
  const TGroupLedger& l = request.Ledger;
  std::vector<std::string> a;
  if (request.GroupInFile) a.insert(a.end(), {"--ini", request.SettingsPath});
  a.insert(a.end(), {
      "--group",      ArgumentText(request.Group),
      "--type",       ArgumentText(l.Type),
      "--popularity", IntToStr(l.Popularity),
      "--plus",       IntToStr(l.Plus),
      "--min-odd",    ArgumentText(l.MinOdd),
      "--total",      IntToStr(l.Total),
      "--step",       IntToStr(l.Step),
      "--pn",         IntToStr(l.PN),
      "--simulate",   IntToStr(std::clamp<int64_t>(request.Seasons, 1, kRiskMostSeasons)),
      "--days",       IntToStr(request.Days),
      "--races-per-day", IntToStr(request.RacesPerDay),
      "--seed",       std::to_string(request.Seed),
      "--bankroll",   IntToStr(std::max<int64_t>(0, request.Bankroll)),
  });
  if (model.FromJournal) {
    a.insert(a.end(), {"--fit", request.JournalPath});
  } else {
    // The description rounds both parameters to a few decimals; here they are written exactly, so
    // that korvu-sim starts from the same doubles.
    a.insert(a.end(), {"--odds", "lognormal:" + ExactText(model.Mu) + "," + ExactText(model.Sigma)});
  }
  if (!html_path.empty()) a.insert(a.end(), {"--report", html_path});
  return a;
}

// A caller can name either style on any system; kNative is resolved first, so the rest deals with
// two styles only. The style decides the program's name as well as the quoting.
std::string RiskCommandText(const std::vector<std::string>& arguments, CommandStyle style) {
  if (style == CommandStyle::kNative) style = kWindows ? CommandStyle::kCmd : CommandStyle::kPosix;
  std::string text = style == CommandStyle::kCmd ? "korvu-sim.exe" : "korvu-sim";
  for (const std::string& a : arguments) {
    text += ' ';
    text += style == CommandStyle::kCmd ? QuoteCmd(a) : QuotePosix(a);
  }
  return text;
}

std::string RiskCommandText(const std::vector<std::string>& arguments) {
  return RiskCommandText(arguments, CommandStyle::kNative);
}

// The bankroll starts as the ledger's PN. The journal is looked for beside the file that a link
// leads to, as ReadGroupHistory does, while SettingsPath keeps the path as given.
RiskRequest RiskRequestFor(Env& env, const std::string& settings_path, const std::string& group,
                           const TGroupLedger& ledger, bool in_file) {
  RiskRequest request;
  request.Group = group;
  request.Ledger = ledger;
  request.Bankroll = ledger.PN;
  request.SettingsPath = settings_path;
  request.JournalPath = JournalPathFor(env.ResolveLinks(settings_path));
  request.GroupInFile = in_file;
  return request;
}

// Returns the first candidate that can be read. When there is none it still returns the path
// beside the executable, so that the caller has a path to name in its message; a caller must
// therefore test the result.
std::string KorvuSimPath(Env& env) {
  const std::string_view delimiters = env.PathDelimiters();
  const std::string folder = FolderOf(env.ExecutablePath(), delimiters);
  const std::string name = kWindows ? "korvu-sim.exe" : "korvu-sim";
  std::vector<std::string> candidates = {folder + name};
  if (!kWindows) {
    // lib/korvu (or lib/<arch>/korvu) of an installation, and its bin.
    candidates.push_back(folder + "../../bin/" + name);
    candidates.push_back(folder + "../../../bin/" + name);
  }
  for (const std::string& path : candidates) {
    std::string tail;
    uint64_t size = 0;
    // Asks for no bytes of the tail: only whether the file can be opened and read matters.
    if (env.ReadFileTail(path, 0, &tail, &size) == ReadResult::kOk) return path;
  }
  return candidates.front();
}

// Returns nothing on success and otherwise the reason as Shift-JIS text. The program is tested
// again here because KorvuSimPath also returns a path where nothing was found.
std::optional<std::string> WriteRiskReport(Env& env, const RiskRequest& request,
                                           const RiskModel& model, const std::string& html_path) {
  const std::string program = KorvuSimPath(env);
  std::string tail;
  uint64_t size = 0;
  if (env.ReadFileTail(program, 0, &tail, &size) != ReadResult::kOk) {
    return Fill(risktexts::kRiskNoKorvuSim, {program});
  }
  std::vector<std::string> arguments = RiskCommandLine(request, model, html_path);
  arguments.push_back("--quiet");
  std::string errors;
  const int status = env.RunProgram(program, arguments, &errors);
  if (status < 0) return Fill(risktexts::kRiskCannotStart, {program});
  if (status != 0) {
    // korvu-sim's messages are UTF-8.
    while (!errors.empty() && (errors.back() == '\n' || errors.back() == '\r')) errors.pop_back();
    // Bytes that are not valid UTF-8 are passed on as they came instead of being converted.
    return Fill(risktexts::kRiskSimFailed, {IntToStr(status), sim::IsUtf8(errors) ? Utf8ToSjis(errors) : errors});
  }
  return std::nullopt;
}

// A RiskRun multiplies the seasons from round to round while its request keeps the first number.
// Figures of 20,000 seasons from a request for 2,000 must be reported with 20,000, or the report
// would show other results.
std::optional<std::string> WriteRiskReport(Env& env, const RiskRequest& request,
                                           const RiskFigures& figures, const std::string& html_path) {
  RiskRequest same = request;
  same.Seasons = figures.Seasons;  // the seasons the figures are of
  return WriteRiskReport(env, same, figures.Model, html_path);
}

// --- RiskRun ------------------------------------------------------------------

namespace {
// Rounds after the first: ten times as many seasons each, up to this.
constexpr int64_t kRiskRunMost = 200'000;
}  // namespace

// Shared by the worker and the threads that ask. request and changed are written before the worker
// starts and only read afterwards; latest and failure are guarded by mutex; the atomics are read
// without it.
struct RiskRun::State {
  RiskRequest request;
  std::function<void()> changed;
  std::atomic<bool> cancel{false};
  std::atomic<int64_t> done{0};
  // Starts at 1, so that Progress gives 0 of 1 before the first round has begun.
  std::atomic<int64_t> round_seasons{1};
  std::atomic<bool> finished{false};
  mutable std::mutex mutex;
  std::optional<RiskFigures> latest;
  std::optional<std::string> failure;
  std::thread worker;
};

// The worker holds a plain pointer to the state, which stays valid because the destructor joins it
// before the state goes. changed is called on the worker thread, so it must not destroy this
// object: the destructor would then wait for its own thread.
RiskRun::RiskRun(RiskRequest request, std::function<void()> changed)
    : state_(std::make_shared<State>()) {
  state_->request = std::move(request);
  state_->changed = std::move(changed);
  State* s = state_.get();
  s->worker = std::thread([s] {
    try {
      // The model is made once, so all rounds share it and differ only in their number of seasons.
      const RiskModel model = RiskModelOf(s->request);
      int64_t seasons = std::clamp<int64_t>(s->request.Seasons, 1, kRiskMostSeasons);
      for (;;) {
        RiskRequest round = s->request;
        round.Seasons = seasons;
        // Cleared before the new total is set, so that the old count is not measured against the
        // new round.
        s->done.store(0);
        s->round_seasons.store(seasons);
        std::optional<RiskFigures> figures = ComputeRisk(round, model, &s->done, &s->cancel);
        // A cancelled round leaves the figures of the round before it in latest.
        if (!figures) break;
        {
          // The lock ends with this block, before changed is called, so that changed can call
          // Latest without a deadlock.
          std::lock_guard<std::mutex> lock(s->mutex);
          s->latest = std::move(figures);
        }
        // A request for 2,000 is followed by 20,000 and 200,000, if kRiskMostSeasons allows them;
        // 2,000,000 would pass the limit. A request above 20,000 gets a single round. The last
        // round skips the call of changed below, since the one after the loop announces it.
        if (s->cancel.load() || seasons * 10 > std::max(kRiskRunMost, s->request.Seasons)) break;
        if (s->changed) s->changed();
        seasons *= 10;
      }
    } catch (const Exception& e) {
      std::lock_guard<std::mutex> lock(s->mutex);
      s->failure = e.Message();
    } catch (const std::bad_alloc&) {
      // bad_alloc is a std::exception too, so this handler has to stand before the general one to
      // give its own text.
      std::lock_guard<std::mutex> lock(s->mutex);
      s->failure = std::string(texts::kOutOfMemory);
    } catch (const std::exception& e) {
      std::lock_guard<std::mutex> lock(s->mutex);
      s->failure = std::string(e.what());
    }
    // Set after the last figures or the failure are stored, so whoever sees Finished finds them in
    // place. changed comes after it and is called whether the run ended, failed or was cancelled.
    s->finished.store(true);
    if (s->changed) s->changed();
  });
}

// Blocks until the worker has noticed the flag and ended. Destroying a thread that is still
// joinable would terminate the program.
RiskRun::~RiskRun() {
  state_->cancel.store(true);
  if (state_->worker.joinable()) state_->worker.join();
}

// Only raises the flag and returns at once; Finished tells when the worker has really stopped.
void RiskRun::Cancel() { state_->cancel.store(true); }

// Measures the current round, so it falls back towards 0 when a larger one begins. A round may
// begin between the two loads, giving for instance 5,000 done of an old total of 2,000; the
// minimum holds that at 1.
double RiskRun::Progress() const {
  if (state_->finished.load()) return 1;
  const double total = double(state_->round_seasons.load());
  return total > 0 ? std::min(1.0, double(state_->done.load()) / total) : 0;
}

bool RiskRun::Finished() const { return state_->finished.load(); }
bool RiskRun::Cancelled() const { return state_->cancel.load(); }

// Returns a copy taken under the lock, which a later round cannot change.
std::optional<RiskFigures> RiskRun::Latest() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->latest;
}

// May be set while Latest still holds the figures of an earlier round that succeeded.
std::optional<std::string> RiskRun::Failure() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->failure;
}

}  // namespace korvu
