/*
 * Collects planned edits and the values they were planned on; the file is touched only in Apply.
 * Expect, WriteString and RemoveSection just append to two lists, so only the order among staged
 * edits counts. Apply hands ChangeSettingsFile a callback that runs Compare on the document and
 * then replays the edits.
 */
#include "ledger/CheckedBatch.h"

#include <utility>

#include "base/Env.h"
#include "base/Exceptions.h"
#include "base/Texts.h"
#include "ledger/IniDocument.h"
#include "ledger/IniFile.h"

namespace korvu {

CheckedBatch::CheckedBatch(Env& env, std::string path) : env_(env), path_(std::move(path)) {}

void CheckedBatch::Expect(std::string_view section, std::string_view key,
                          std::optional<std::string> value) {
  expected_.push_back({std::string(section), std::string(key), std::move(value)});
}

void CheckedBatch::WriteString(std::string_view section, std::string_view key,
                               std::string_view value) {
  // A line break would smuggle a line of its own into the file.
  if (HoldsLineBreak(section) || HoldsLineBreak(key) || HoldsLineBreak(value)) {
    throw EIniFileException(Format(texts::kCannotWrite, path_));
  }
  staged_.push_back({std::string(section), std::string(key), std::string(value)});
}

void CheckedBatch::RemoveSection(std::string_view section) {
  if (HoldsLineBreak(section)) throw EIniFileException(Format(texts::kCannotWrite, path_));
  staged_.push_back({std::string(section), {}, {}, true});
}

std::vector<CheckedBatch::Mismatch> CheckedBatch::Compare(const IniDocument& document) const {
  std::vector<Mismatch> mismatches;
  for (const Expected& e : expected_) {
    std::optional<std::string> found = document.Find(e.section, e.key);
    // A missing key differs from one with an empty value: nullopt equals only nullopt.
    if (found != e.value) mismatches.push_back({e.section, e.key, e.value, std::move(found)});
  }
  return mismatches;
}

// The settings file's one write step, with the comparison between the read
// under the lock and the write.
std::vector<CheckedBatch::Mismatch> CheckedBatch::Apply() {
  std::vector<Mismatch> mismatches;
  ChangeSettingsFile(env_, path_, [&](IniDocument& document) {
    mismatches = Compare(document);
    if (!mismatches.empty() || staged_.empty()) return false;
    // Removing a section and then setting a key in it leaves the section at the file's end with
    // that key alone; in the opposite order the key goes too.
    for (const Staged& s : staged_) {
      if (s.remove) {
        document.RemoveSection(s.section);
      } else {
        document.Set(s.section, s.key, s.value);
      }
    }
    return true;
  });
  // A mismatch or an exception keeps the staged edits; the expectations stay even after success.
  if (mismatches.empty()) staged_.clear();
  return mismatches;
}

}  // namespace korvu
