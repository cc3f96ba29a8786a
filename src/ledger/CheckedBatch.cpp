#include "ledger/CheckedBatch.h"

#include <utility>

#include "base/DurableFile.h"
#include "base/Env.h"
#include "base/Exceptions.h"
#include "base/Texts.h"
#include "ledger/IniDocument.h"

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

std::vector<CheckedBatch::Mismatch> CheckedBatch::Compare(const IniDocument& document) const {
  std::vector<Mismatch> mismatches;
  for (const Expected& e : expected_) {
    std::optional<std::string> found = document.Find(e.section, e.key);
    if (found != e.value) mismatches.push_back({e.section, e.key, e.value, std::move(found)});
  }
  return mismatches;
}

// The steps of TIniFile::Apply, with the comparison between the read under
// the lock and the write.
std::vector<CheckedBatch::Mismatch> CheckedBatch::Apply() {
  const auto refuse = [this] { throw EIniFileException(Format(texts::kCannotWrite, path_)); };

  auto lock = env_.LockFile(path_ + ".lock");
  if (!lock) refuse();
  // A settings file that is a symbolic link stays one: the file it names is
  // the one replaced.
  const std::string target = env_.ResolveLinks(path_);

  std::string current;
  const ReadResult read = env_.ReadFile(target, &current);
  if (read == ReadResult::kError) refuse();  // never replace what could not be read
  IniDocument document(read == ReadResult::kOk ? current : std::string());
  std::vector<Mismatch> mismatches = Compare(document);
  if (!mismatches.empty() || staged_.empty()) return mismatches;

  if (env_.IsWriteProtected(target)) refuse();
  for (const Staged& s : staged_) document.Set(s.section, s.key, s.value);

  // Only the holder of the lock writes the temporary file, so its name can be
  // fixed: a leftover from a killed writer is simply overwritten.
  const std::string temporary = target + ".tmp";
  switch (ReplaceFile(env_, target, temporary, document.Bytes(), target)) {
    case ReplaceResult::kOk:
      break;
    case ReplaceResult::kSyncFolderFailed:
      // The rename may not survive a power cut, so the batch is not made:
      // put back the file as it was before it.
      UndoReplace(env_, target, temporary, read == ReadResult::kOk ? &current : nullptr);
      refuse();
      break;
    default:
      refuse();
  }
  staged_.clear();
  return {};
}

}  // namespace korvu
