#include "envset/Validation.h"

#include <array>
#include <cmath>

#include "base/Convert.h"
#include "base/Path.h"
#include "base/Sjis.h"
#include "envset/EnvSetTexts.h"
#include "ledger/IniDocument.h"
#include "ledger/GroupName.h"

namespace korvu {
namespace {

constexpr std::array<std::string_view, 9> kGroupKeys = {
    "Active", "Type", "Popularity", "Plus", "MinOdd", "Maxstep", "PN", "Bb", "Skip"};
constexpr std::array<std::string_view, 2> kOptionKeys = {"OKStep", "VontaroRead"};

template <std::size_t N>
std::string Canonical(const std::array<std::string_view, N>& keys, std::string_view key) {
  for (std::string_view k : keys) {
    if (sjis::SameNameIgnoringCase(k, key)) return std::string(k);
  }
  return {};
}

// The reader drops the blanks around a value, so a typed value is taken
// without them.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

Verdict Refuse(std::string problem) {
  Verdict v;
  v.problem = std::move(problem);
  return v;
}

Verdict Pass(std::string value) {
  Verdict v;
  v.value = std::move(value);
  return v;
}

Verdict CheckInteger(std::string_view text, int32_t low, int32_t high,
                     std::string_view range_problem) {
  int32_t value = 0;
  if (!TryStrToInt(text, &value)) return Refuse(Fill(envtexts::kNotInteger, {text}));
  if (value < low || value > high) return Refuse(Fill(range_problem, {text}));
  // Written in the pass's own form, which every reader takes the same way.
  return Pass(IntToStr(value));
}

Verdict CheckTrueFalse(std::string_view text) {
  if (text == "True" || text == "False") return Pass(std::string(text));
  return Refuse(Fill(envtexts::kNotTrueFalse, {text}));
}

Verdict CheckMinOdd(std::string_view text, char separator) {
  Extended value = 0;
  if (!TryStrToFloat(text, separator, &value) || !std::isfinite(static_cast<double>(value))) {
    return Refuse(Fill(envtexts::kNotDecimal, {text}));
  }
  // The floor keeps the stake's divisor, odds less 1, above 0: with a floor
  // of 1.0 a race at odds 1.0 (a place bet that pays the stake back) would
  // stop the pass with a division by zero.
  if (!(value > 1.0L)) return Refuse(Fill(envtexts::kMinOddBelowOne, {text}));
  return Pass(std::string(text));
}

Verdict CheckFolder(std::string_view text, const ValueContext& context) {
  const std::string value(text);
  const bool ends_in_delimiter =
      !value.empty() && FolderOf(value, context.delimiters).size() == value.size();
  const std::string folder =
      ends_in_delimiter ? value : value + context.delimiters.substr(0, 1);
  if (value.empty() || !context.folder_exists || !context.folder_exists(folder)) {
    return Refuse(Fill(envtexts::kFolderMissing, {folder}));
  }
  if (!ends_in_delimiter) {
    Verdict v = Refuse(Fill(envtexts::kNoSeparator, {value, folder}));
    v.suggestion = folder;
    return v;
  }
  return Pass(value);
}

}  // namespace

std::string SettableGroupKey(std::string_view key) { return Canonical(kGroupKeys, key); }
std::string SettableOptionKey(std::string_view key) { return Canonical(kOptionKeys, key); }

Verdict CheckValue(std::string_view key, std::string_view typed, const ValueContext& context) {
  if (HoldsLineBreak(typed)) return Refuse(Fill(envtexts::kLineBreak, {key}));
  const std::string_view text = Trim(typed);
  if (key == "Active" || key == "OKStep") return CheckTrueFalse(text);
  if (key == "Type") {
    if (text.size() == 1 && std::string_view("TFWUK").find(text[0]) != std::string_view::npos) {
      return Pass(std::string(text));
    }
    return Refuse(Fill(envtexts::kNotBetType, {text}));
  }
  if (key == "Popularity") return CheckInteger(text, 1, 5, envtexts::kPopularityRange);
  if (key == "MinOdd") return CheckMinOdd(text, context.decimal_separator);
  if (key == "VontaroRead") return CheckFolder(text, context);
  if (key == "Plus" || key == "Maxstep" || key == "PN" || key == "Bb" || key == "Skip") {
    return CheckInteger(text, INT32_MIN, INT32_MAX, envtexts::kNotInteger);
  }
  return Refuse(Fill(envtexts::kNotSettable, {key}));
}

Verdict CheckGroupName(std::string_view name) {
  if (name.empty() || !IsSafeGroupName(name)) return Refuse(Fill(envtexts::kBadGroupName, {name}));
  return Pass(std::string(name));
}

}  // namespace korvu
