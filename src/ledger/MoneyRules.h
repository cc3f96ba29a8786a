// The rules that move money, as pure functions on a group's ledger.
//
// Settling a result, booking the next stake (with the odds floor) and
// lowering the balance at the commit are the whole arithmetic of a pass.
// Here they work on a TGroupLedger and a race's inputs, already converted,
// and touch nothing else: no settings file, no instruction file. The pass
// (Settlement.cpp, NextStake.cpp, Commit.cpp) converts the argument texts,
// calls them and then does its file work; korvu-sim calls the very same
// functions for its simulated races, without files.
//
// What a rule shows goes to a sink with two calls, Text(Field, text) and
// Int(Field, value), in the order in which the pass writes its display
// fields; the pass's sink formats into DisplayFields, the simulator's does
// nothing. Every refusal is the exception and message the pass raises,
// raised at the same point of the rule: what a rule changed before it
// stays changed, as in the pass.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/Convert.h"
#include "base/DisplayFields.h"
#include "base/Exceptions.h"
#include "base/GroupLedger.h"
#include "base/Texts.h"

namespace korvu {

// The day's closing race: a pass with $R 12 settles the day's last race and
// saves the day end; nothing is staked or committed after it.
inline constexpr int32_t kClosingRace = 12;

// An integer argument ($r, $R). The pass has it as text and converts it where
// a rule reads it, so that a text that is no integer fails at that point (and
// "0" and "00" stay different texts); the simulator has the number.
class IntegerArg {
 public:
  explicit IntegerArg(std::string_view text) : text_(text), is_text_(true) {}
  explicit IntegerArg(int32_t value) : value_(value) {}

  // The value under the integer rule; raises EConvertError for a text that
  // is none.
  int32_t Value() const { return is_text_ ? StrToInt(text_) : value_; }
  // Whether the argument is exactly this text (a number as its decimal
  // text: "-" for negatives, no leading zeros).
  bool IsText(std::string_view text) const {
    if (is_text_) return text_ == text;
    // One digit is the text of exactly the values 0 to 9.
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '9') return value_ == text[0] - '0';
    // The decimal text of the value, written from the right.
    char digits[12];
    char* at = digits + sizeof digits;
    int64_t rest = value_ < 0 ? -int64_t{value_} : int64_t{value_};
    do {
      *--at = static_cast<char>('0' + rest % 10);
      rest /= 10;
    } while (rest != 0);
    if (value_ < 0) *--at = '-';
    return std::string_view(at, static_cast<std::size_t>(digits + sizeof digits - at)) == text;
  }

 private:
  std::string_view text_;
  int32_t value_ = 0;
  bool is_text_ = false;
};

// The result codes, each matched as a whole text ("-1", "-1.00" or "0"
// match none).
enum class ResultCode : uint8_t { kNone, kRefund, kSkip, kUnjudged, kMiss };

inline ResultCode ResultCodeOf(std::string_view result_text) {
  if (result_text == "-1.0") return ResultCode::kRefund;
  if (result_text == "-10.0") return ResultCode::kSkip;
  if (result_text == "-5.0") return ResultCode::kUnjudged;
  if (result_text == "0.0") return ResultCode::kMiss;
  return ResultCode::kNone;
}

// The judgement that the pass shows for a settled result.
enum class Judgement : uint8_t { kNone, kHit, kRefund, kSkip, kUnjudged, kMiss };

// Which keys the day-end save writes: after a hit Total, Step (as 0) and PN;
// after a result code Total, Bet and PN.
enum class DayEndKind { kAfterHit, kAfterResultCode };

// The previous stake's result: $h converted to extended precision, which of
// the result codes its text is, and the text itself (shown after a hit).
struct RaceResult {
  Extended value = 0;
  ResultCode code = ResultCode::kNone;
  std::string_view text;
};

// What a settlement came to.
struct Settled {
  Judgement shown = Judgement::kNone;  // the judgement word the pass ends up showing
  bool day_end = false;                // the closing race: the day-end save is due
  DayEndKind day_end_kind = DayEndKind::kAfterHit;
};

// The run record's values of a hit's payout (before rounding, and rounded),
// written as the rule computes them; untouched when there is no hit.
struct PayoutValues {
  double& PayoutExact;
  int32_t& Payout;
};

namespace money_detail {

// The extended-precision number nearest to 0.9: the text 0.9 is not above it.
inline constexpr Extended kHitThreshold = 0.9L;
inline constexpr Extended kCodeLimit = 1.0L;
inline constexpr Extended kStakeUnit = 100.0L;

// Refund and skip give the stake back to the balance.
inline void GiveStakeBack(TGroupLedger& ledger) {
  const int32_t total = CheckedInt32(int64_t{ledger.Total} - ledger.Bet);
  const int32_t balance = CheckedInt32(int64_t{ledger.PN} + ledger.Bet);
  ledger.Total = total;
  ledger.PN = balance;
  ledger.Bet = 0;
}

inline std::string_view WordOf(Judgement judgement) {
  switch (judgement) {
    case Judgement::kHit: return texts::kHit;
    case Judgement::kRefund: return texts::kRefund;
    case Judgement::kSkip: return texts::kSkip;
    case Judgement::kUnjudged: return texts::kUnjudged;
    case Judgement::kMiss: return texts::kMiss;
    case Judgement::kNone: break;
  }
  return {};
}

// The least multiple of 100 not below a raw stake, as the pass works it out:
// the quotient Q by 100 kept in extended precision, and its ceiling, which
// goes toward zero for negative values.
inline Extended LeastHundredsByQuotient(double raw) {
  const Extended units = static_cast<Extended>(raw) / kStakeUnit;
  const Extended truncated = TruncExtended(units);
  const Extended ceiling = truncated + ((units - truncated) > 0.0L ? 1.0L : 0.0L);
  return ceiling * kStakeUnit;
}

// The same value as a whole number, for a raw stake from 0 to below 2^31
// (every stake that can be booked, and those just beyond): false for any
// other. Such a raw stake's quotient by 100 is whole exactly when the raw
// stake is a multiple of 100, and otherwise lies at least a unit in the last
// place of the raw stake, over 100, from the nearest whole number, which is
// more than two thousand times the rounding of a 64-bit quotient; so the
// quotient in extended precision has the ceiling of the exact one, read off
// the raw stake's whole part and fraction without two dependent extended
// operations.
inline bool LeastHundredsOfSmall(double raw, int64_t* stake) {
  if (!(raw >= 0 && raw < 2147483648.0)) return false;
  const auto whole = static_cast<int64_t>(raw);
  const bool multiple = whole % 100 == 0 && raw == static_cast<double>(whole);
  *stake = (whole / 100 + (multiple ? 0 : 1)) * 100;
  return true;
}

// The text of an out-of-range stake for the range error.
inline std::string StakeText(Extended stake) {
  if (std::fabs(stake) < 9.0e18L) return IntToStr(static_cast<int64_t>(stake));
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17g", static_cast<double>(stake));
  return buffer;
}

}  // namespace money_detail

// Books a result on the ledger: a hit (above 0.9) pays Bet times the result,
// rounded through eight digits, into PN and off Total (Total not below 0),
// and ends the progression (Step 0); a result below 1 is looked up among the
// codes (a refund or a skip gives the stake back; not judged and a miss
// change nothing). A result between 0.9 and 1 takes both branches, as the
// pass does. At the closing race ($R 12) the day-end save is due and the
// settlement ends there.
template <class Sink>
Settled SettleResult(TGroupLedger& ledger, const RaceResult& result, IntegerArg previous_race,
                     char separator, PayoutValues values, Sink& sink) {
  using namespace money_detail;
  Settled out;
  const auto show = [&](Judgement judgement) {
    out.shown = judgement;
    sink.Text(Field::Edit_han, WordOf(judgement));
  };

  if (result.value > kHitThreshold) {
    values.PayoutExact = ToDouble(result.value * static_cast<Extended>(ledger.Bet));
    values.Payout = RoundThroughFixed8(values.PayoutExact, separator);
    const int32_t payout = values.Payout;
    const int32_t balance = CheckedInt32(int64_t{ledger.PN} + payout);
    const int32_t total = payout > ledger.Total ? 0 : CheckedInt32(int64_t{ledger.Total} - payout);
    ledger.PN = balance;
    ledger.Total = total;
    ledger.Step = 0;
    show(Judgement::kHit);
    sink.Int(Field::Edit_Total2, ledger.Total);
    sink.Int(Field::Edit_hai, payout);
    sink.Text(Field::Edit_preOdd, result.text);
    sink.Int(Field::Edit_PN, ledger.PN);
    if (previous_race.Value() == kClosingRace) {
      out.day_end = true;
      out.day_end_kind = DayEndKind::kAfterHit;
      return out;
    }
  }

  if (result.value < kCodeLimit) {
    switch (result.code) {
      case ResultCode::kRefund:
        show(Judgement::kRefund);
        GiveStakeBack(ledger);
        break;
      case ResultCode::kSkip:
        show(Judgement::kSkip);
        GiveStakeBack(ledger);
        break;
      case ResultCode::kUnjudged: show(Judgement::kUnjudged); break;
      case ResultCode::kMiss: show(Judgement::kMiss); break;
      case ResultCode::kNone: break;
    }
    sink.Int(Field::Edit_Total2, ledger.Total);
    sink.Int(Field::Edit_PN, ledger.PN);
    if (previous_race.Value() == kClosingRace) {
      out.day_end = true;
      out.day_end_kind = DayEndKind::kAfterResultCode;
      return out;
    }
    if (previous_race.IsText("0")) {
      out.shown = Judgement::kNone;
      sink.Text(Field::Edit_han, {});
    }
  }
  return out;
}

// The run record's values of a stake, written as the rule computes them.
struct StakeValues {
  double& NextOdds;
  double& MinOddValue;
  double& RawStake;
  int32_t& NextStake;
};

// The race offers no odds: nothing is staked; Bet 0, Odd the odds text, R
// the race.
template <class Sink>
void BookNoOdds(TGroupLedger& ledger, std::string_view odds_text, IntegerArg race, Sink& sink) {
  sink.Text(Field::Edit_nextBet, texts::kNoOdds);
  ledger.Bet = 0;
  ledger.Odd.assign(odds_text);
  ledger.R = race.Value();
}

// Books the next stake at the race's odds (odds, the value of odds_text),
// raised to the floor min_odd: the least multiple of 100 whose winnings at
// those odds cover Total plus Plus. Every value is checked before the first
// member changes: a refused stake leaves the ledger as it was.
template <class Sink>
void BookStake(TGroupLedger& ledger, double odds, double min_odd, std::string_view odds_text,
               IntegerArg race, StakeValues values, Sink& sink) {
  using namespace money_detail;
  values.NextOdds = odds;
  values.MinOddValue = min_odd;
  if (values.MinOddValue > values.NextOdds) values.NextOdds = values.MinOddValue;

  const int32_t to_win = CheckedInt32(int64_t{ledger.Total} + ledger.Plus);
  const Extended margin = static_cast<Extended>(values.NextOdds) - 1.0L;
  if (margin == 0.0L) {
    if (to_win != 0) throw EZeroDivide(std::string(texts::kZeroDivide));
    throw EInvalidOp(std::string(texts::kInvalidOp));
  }
  values.RawStake = ToDouble(static_cast<Extended>(to_win) / margin);

  int64_t small_stake = 0;
  if (LeastHundredsOfSmall(values.RawStake, &small_stake)) {
    if (small_stake > INT32_MAX) throw ERangeError(Format(texts::kOutOfRange, IntToStr(small_stake)));
    values.NextStake = static_cast<int32_t>(small_stake);
  } else {
    const Extended stake = LeastHundredsByQuotient(values.RawStake);
    if (stake < INT32_MIN || stake > INT32_MAX) {
      throw ERangeError(Format(texts::kOutOfRange, StakeText(stake)));
    }
    // A whole number in the 32-bit range: exact as a double, whose
    // conversion needs no change of the x87 rounding mode.
    values.NextStake = static_cast<int32_t>(static_cast<double>(stake));
  }

  const int32_t race_number = race.Value();
  const int32_t step = CheckedInt32(int64_t{ledger.Step} + 1);
  const int32_t total = CheckedInt32(int64_t{ledger.Total} + values.NextStake);
  ledger.R = race_number;
  ledger.Step = step;
  ledger.Total = total;
  ledger.Bet = values.NextStake;
  ledger.Odd.assign(odds_text);  // as given: a floor does not show here

  sink.Int(Field::Edit_nextBet, ledger.Bet);
  sink.Int(Field::Edit_Total3, ledger.Total);
  sink.Text(Field::Edit_nextOdd, odds_text);
  sink.Int(Field::Edit_Plus, ledger.Plus);
  sink.Int(Field::Edit_nStep, ledger.Step);
}

// Whether a pass with this $R commits its stake: not from the closing race on,
// where the settlement saved the ledger itself.
inline bool CommitsStake(IntegerArg previous_race) {
  return previous_race.Value() < kClosingRace;
}

// The commit's balance update: the stake comes off PN.
inline void DeductStake(TGroupLedger& ledger, int32_t stake) {
  ledger.PN = CheckedInt32(int64_t{ledger.PN} - stake);
}

// A key of the group's section that a save writes: its name and the member
// it holds, an integer or a text; as_zero: the key is written as 0.
struct SavedKey {
  std::string_view name;
  int32_t TGroupLedger::*number = nullptr;
  std::string TGroupLedger::*text = nullptr;
  bool as_zero = false;
};

// The keys each save writes, in the order the pass writes them: the day-end
// save after a hit Total, Step (as 0) and PN, after a result code Total, Bet
// and PN; the commit R, Step, Total, Bet, Odd and PN. The settings file's
// batches (SettingsBatches.h) and the ledger kept in memory (ApplySave) both
// take them from here.
namespace money_detail {
inline constexpr SavedKey kDayEndAfterHit[] = {{"Total", &TGroupLedger::Total},
                                               {"Step", &TGroupLedger::Step, nullptr, true},
                                               {"PN", &TGroupLedger::PN}};
inline constexpr SavedKey kDayEndAfterResultCode[] = {
    {"Total", &TGroupLedger::Total}, {"Bet", &TGroupLedger::Bet}, {"PN", &TGroupLedger::PN}};
inline constexpr SavedKey kCommit[] = {
    {"R", &TGroupLedger::R},         {"Step", &TGroupLedger::Step},
    {"Total", &TGroupLedger::Total}, {"Bet", &TGroupLedger::Bet},
    {"Odd", nullptr, &TGroupLedger::Odd}, {"PN", &TGroupLedger::PN}};

// Whether every key of keys is among the commit's keys.
constexpr bool AmongCommitKeys(std::span<const SavedKey> keys) {
  for (const SavedKey& key : keys) {
    bool found = false;
    for (const SavedKey& c : kCommit) found = found || (c.number == key.number && c.text == key.text);
    if (!found) return false;
  }
  return true;
}
constexpr bool NoneAsZero(std::span<const SavedKey> keys) {
  for (const SavedKey& key : keys) {
    if (key.as_zero) return false;
  }
  return true;
}
// The commit writes every key that any save writes, each with its value.
static_assert(AmongCommitKeys(kDayEndAfterHit) && AmongCommitKeys(kDayEndAfterResultCode) &&
              NoneAsZero(kCommit));
}  // namespace money_detail

inline std::span<const SavedKey> DayEndKeys(DayEndKind kind) {
  if (kind == DayEndKind::kAfterHit) return money_detail::kDayEndAfterHit;
  return money_detail::kDayEndAfterResultCode;
}
inline std::span<const SavedKey> CommitKeys() { return money_detail::kCommit; }

// A save applied to a ledger kept in place of the settings file: the keys
// take from's values; every other member keeps what was stored. Keys is one
// of the constant key lists above, so a save in memory compiles to plain
// stores.
namespace money_detail {
template <const auto& Keys, std::size_t I>
void ApplyKey(TGroupLedger& stored, const TGroupLedger& from) {
  constexpr SavedKey key = Keys[I];
  if constexpr (key.text != nullptr) {
    stored.*key.text = from.*key.text;
  } else if constexpr (key.as_zero) {
    stored.*key.number = 0;
  } else {
    stored.*key.number = from.*key.number;
  }
}
template <const auto& Keys, std::size_t... I>
void ApplyKeys(TGroupLedger& stored, const TGroupLedger& from, std::index_sequence<I...>) {
  (ApplyKey<Keys, I>(stored, from), ...);
}
}  // namespace money_detail

template <const auto& Keys>
void ApplySave(TGroupLedger& stored, const TGroupLedger& from) {
  money_detail::ApplyKeys<Keys>(stored, from, std::make_index_sequence<std::size(Keys)>{});
}
inline void ApplyDayEndSave(TGroupLedger& stored, const TGroupLedger& settled, DayEndKind kind) {
  if (kind == DayEndKind::kAfterHit) {
    ApplySave<money_detail::kDayEndAfterHit>(stored, settled);
  } else {
    ApplySave<money_detail::kDayEndAfterResultCode>(stored, settled);
  }
}
inline void ApplyCommitSave(TGroupLedger& stored, const TGroupLedger& committed) {
  ApplySave<money_detail::kCommit>(stored, committed);
}
// Every key that some save writes takes from's value (the commit's keys,
// which hold the others, none written as 0).
inline void CopySavedKeys(TGroupLedger& to, const TGroupLedger& from) {
  ApplySave<money_detail::kCommit>(to, from);
}

// Sinks: the pass's, which shows every value in its display field, and one
// that shows nothing.
struct FieldSink {
  DisplayFields& fields;
  void Text(Field field, std::string_view text) { fields.Set(field, std::string(text)); }
  void Int(Field field, int64_t value) { fields.Set(field, IntToStr(value)); }
};
struct NoFields {
  void Text(Field, std::string_view) {}
  void Int(Field, int64_t) {}
};

}  // namespace korvu
