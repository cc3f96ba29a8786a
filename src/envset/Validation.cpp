#include "envset/Validation.h"

#include <array>
#include <cmath>

#include "base/Convert.h"
#include "base/Path.h"
#include "base/Sjis.h"
#include "envset/EnvSetTexts.h"
#include "ledger/IniDocument.h"
#include "ledger/GroupKeys.h"
#include "ledger/GroupName.h"
#include "ledger/NextStake.h"

namespace korvu {
namespace {

constexpr std::array<std::string_view, 2> kOptionKeys = {"OKStep", "VontaroRead"};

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

// Letter case counts: "true" is refused, since a pass does not take it for "True".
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
  // stop the pass with a division by zero. A pass keeps the floor as a
  // double (ToDouble), so that is the value judged: 1.00000000000000011
  // converts above 1.0 in extended precision and to 1.0 as a double.
  if (!(ToDouble(value) > 1.0)) return Refuse(Fill(envtexts::kMinOddBelowOne, {text}));
  return Pass(std::string(text));
}

// Whether path names its folder from a root: "/" on Linux; on Windows a
// drive and its root (C:\ or C:/) or a network share (\\server\share).
// \Vote\ and C:Vote\ depend on the working folder's drive or folder.
bool IsFullPath(std::string_view path, std::string_view delimiters) {
  if (delimiters.find('\\') == std::string_view::npos) return !path.empty() && path[0] == '/';
  const auto is_separator = [](char c) { return c == '\\' || c == '/'; };
  if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) return true;
  const bool letter = path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') ||
                                           (path[0] >= 'a' && path[0] <= 'z'));
  return letter && path[1] == ':' && is_separator(path[2]);
}

Verdict CheckFolder(std::string_view text, const ValueContext& context) {
  const std::string value(text);
  // FolderOf gives the text up to its last delimiter, so it is as long as the whole only when the
  // text ends in one. With "/" as delimiter, "/data/x" falls short and folder becomes "/data/x/".
  const bool ends_in_delimiter =
      !value.empty() && FolderOf(value, context.delimiters).size() == value.size();
  const std::string folder =
      ends_in_delimiter ? value : value + context.delimiters.substr(0, 1);
  // An empty text is refused before the lookup, as folder is then the bare delimiter, which may
  // well exist. Without a folder_exists function no folder passes.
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

// A relative folder is never checked against this program's working folder:
// a pass takes it from its own, which the calling program chooses. Beside the
// settings file it is offered as a full path when it is there.
Verdict CheckFullFolder(std::string_view text, const ValueContext& context) {
  if (text.empty() || IsFullPath(text, context.delimiters)) return CheckFolder(text, context);
  if (!context.settings_folder.empty()) {
    const Verdict there = CheckFolder(context.settings_folder + std::string(text), context);
    const std::string full = there.ok() ? there.value : there.suggestion;
    if (!full.empty()) {
      Verdict v = Refuse(Fill(envtexts::kRelativeFolderUse, {text, full}));
      v.suggestion = full;
      return v;
    }
  }
  return Refuse(Fill(envtexts::kRelativeFolder, {text}));
}

Verdict CheckExact(std::string_view key, std::string_view text, const ValueContext& context) {
  if (key == "Active" || key == "OKStep") return CheckTrueFalse(text);
  if (key == "Type") {
    if (FindBetType(text) != nullptr) return Pass(std::string(text));
    return Refuse(Fill(envtexts::kNotBetType, {text}));
  }
  if (key == "Popularity") return CheckInteger(text, 1, 5, envtexts::kPopularityRange);
  if (key == "MinOdd") return CheckMinOdd(text, context.decimal_separator);
  if (key == "VontaroRead") return CheckFullFolder(text, context);
  if (const GroupKey* row = FindGroupKey(key); row != nullptr && row->Settable && !row->IsText()) {
    return CheckInteger(text, INT32_MIN, INT32_MAX, envtexts::kNotInteger);
  }
  return Refuse(Fill(envtexts::kNotSettable, {key}));
}

}  // namespace

std::string SettableGroupKey(std::string_view key) {
  for (const GroupKey& k : kGroupKeys) {
    if (k.Settable && sjis::SameNameIgnoringCase(k.Name, key)) return std::string(k.Name);
  }
  return {};
}

std::string SettableOptionKey(std::string_view key) {
  for (std::string_view k : kOptionKeys) {
    if (sjis::SameNameIgnoringCase(k, key)) return std::string(k);
  }
  return {};
}

Verdict CheckValue(std::string_view key, std::string_view typed, const ValueContext& context) {
  if (HoldsLineBreak(typed)) return Refuse(Fill(envtexts::kLineBreak, {key}));
  return CheckExact(key, Trim(typed), context);
}

Verdict CheckStoredValue(std::string_view key, std::string_view value,
                         const ValueContext& context) {
  return CheckExact(key, value, context);
}

Verdict CheckGroupName(std::string_view name) {
  if (name.empty()) return Refuse(std::string(envtexts::kEmptyGroupName));
  if (!IsSafeGroupName(name)) {
    // "?" is never a trail byte, so a byte search finds only the character.
    const bool question = name.find('?') != std::string_view::npos;
    return Refuse(Fill(question ? envtexts::kGroupNameQuestion : envtexts::kBadGroupName, {name}));
  }
  return Pass(std::string(name));
}

Verdict CheckStakeable(int32_t total, int32_t plus) {
  // The pass's own sum (CheckedInt32 of the two as 64-bit integers).
  const int64_t to_win = int64_t{total} + plus;
  if (to_win < INT32_MIN || to_win > INT32_MAX) {
    return Refuse(Fill(envtexts::kStakeOverflow, {IntToStr(total), IntToStr(plus)}));
  }
  if (to_win <= 0) return Refuse(Fill(envtexts::kStakesNothing, {IntToStr(total), IntToStr(plus)}));
  return Pass(IntToStr(to_win));
}

}  // namespace korvu
