/*
 * Reads and writes one settings file in batches. The first read fills a snapshot and later reads
 * answer from it, while writes are staged in memory until Apply passes them to ChangeSettingsFile.
 * That function takes the lock, reads the file afresh, lets a callback edit the document and
 * replaces the file with the result. Staged values are therefore not seen by ReadString, and Apply
 * does not start from the snapshot.
 */
#include "ledger/IniFile.h"

#include "base/Convert.h"
#include "base/Env.h"
#include "base/Exceptions.h"
#include "base/Texts.h"
#include "ledger/LockedSettings.h"

namespace korvu {
TIniFile::TIniFile(Env& env, std::string path) : env_(&env), path_(std::move(path)) {}

// loaded_ starts true because env_ is null here, so LoadSnapshot must return before it reaches
// env_.
TIniFile::TIniFile(std::string path, const IniDocument& snapshot)
    : env_(nullptr), path_(std::move(path)), loaded_(true), snapshot_(&snapshot) {}

void TIniFile::LoadSnapshot() {
  if (loaded_) return;
  loaded_ = true;
  std::string bytes;
  switch (env_->ReadFile(path_, &bytes)) {
    case ReadResult::kOk:
      // snapshot_ already points at own_snapshot_, so filling it in place is enough for the reads.
      own_snapshot_ = IniDocument(std::move(bytes));
      break;
    case ReadResult::kNotFound:
      break;  // a missing file reads as defaults
    case ReadResult::kError:
      // A file that is there but cannot be read is no missing file: its
      // defaults, committed later, would overwrite the group's real ledger.
      throw EIniFileException(Format(texts::kCannotRead, path_));
  }
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view default_text) {
  LoadSnapshot();
  if (auto value = snapshot_->Find(section, key)) return ValueAsRead(*value);
  // A default "0  " comes back as "0"; one of blanks alone finds no last character and comes back
  // empty.
  const std::size_t end = default_text.find_last_not_of(" \t");
  return std::string(default_text.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) {
  int32_t value = 0;
  return TryInteger(ReadString(section, key, ""), &value) ? value : def;
}

std::string TIniFile::ValueAsRead(std::string_view found) {
  return std::string(found.substr(0, kMaxValueBytes));
}

bool TIniFile::TryInteger(std::string_view text, int32_t* value) {
  // "0x1F" is handed on as "$1F", the Pascal spelling of hexadecimal; a bare "0x" is too short and
  // goes on unchanged.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    return TryStrToInt("$" + std::string(text.substr(2)), value);
  }
  return TryStrToInt(text, value);
}

void TIniFile::WriteString(std::string_view section, std::string_view key,
                           std::string_view value) {
  // A line break would smuggle a line of its own into the file.
  if (HoldsLineBreak(section) || HoldsLineBreak(key) || HoldsLineBreak(value)) {
    throw EIniFileException(Format(texts::kCannotWrite, path_));
  }
  staged_.push_back({std::string(section), std::string(key), std::string(value)});
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
  WriteString(section, key, IntToStr(value));
}

void TIniFile::Apply() {
  // Tested before env_, so an accessor on a snapshot may call this as long as nothing is staged.
  if (staged_.empty()) return;
  if (env_ == nullptr) throw EIniFileException(Format(texts::kCannotWrite, path_));
  ChangeSettingsFile(*env_, path_, [this](IniDocument& document) {
    for (const Staged& s : staged_) document.Set(s.section, s.key, s.value);
    return true;
  });
  // Reached only when the change went through; after an exception the staged keys are still held.
  staged_.clear();
}

void ChangeSettingsFile(Env& env, const std::string& path,
                        const std::function<bool(IniDocument&)>& change) {
  LockedSettings settings(env, path, LockedSettings::Need::kToWrite);
  IniDocument document = settings.Document();
  if (!change(document)) return;
  // Comes after change, so a callback that declines to write is not refused over a write-protected
  // file.
  settings.CheckWritable();
  settings.Replace(document.Bytes());
}

}  // namespace korvu
