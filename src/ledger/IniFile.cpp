#include "ledger/IniFile.h"

#include "base/Convert.h"
#include "base/DurableFile.h"
#include "base/Env.h"
#include "base/Exceptions.h"
#include "base/Texts.h"

namespace korvu {
TIniFile::TIniFile(Env& env, std::string path) : env_(env), path_(std::move(path)) {}

void TIniFile::LoadSnapshot() {
  if (loaded_) return;
  loaded_ = true;
  std::string bytes;
  switch (env_.ReadFile(path_, &bytes)) {
    case ReadResult::kOk:
      snapshot_ = IniDocument(std::move(bytes));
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
  if (auto value = snapshot_.Find(section, key)) {
    if (value->size() > kMaxValueBytes) value->resize(kMaxValueBytes);
    return *value;
  }
  const std::size_t end = default_text.find_last_not_of(" \t");
  return std::string(default_text.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) {
  std::string text = ReadString(section, key, "");
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.replace(0, 2, "$");
  }
  return StrToIntDef(text, def);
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
  if (staged_.empty()) return;
  ChangeSettingsFile(env_, path_, [this](IniDocument& document) {
    for (const Staged& s : staged_) document.Set(s.section, s.key, s.value);
    return true;
  });
  staged_.clear();
}

void ChangeSettingsFile(Env& env, const std::string& path,
                        const std::function<bool(IniDocument&)>& change) {
  const auto refuse = [&path] { throw EIniFileException(Format(texts::kCannotWrite, path)); };

  // A settings file that is a symbolic link stays one: the file it finally
  // names is the one replaced, and its lock and temporary file lie beside
  // that file, so every path that leads to one file takes the same lock.
  const std::string target = env.ResolveLinks(path);
  auto lock = env.LockFile(target + ".lock");
  if (!lock) refuse();

  std::string current;
  const ReadResult read = env.ReadFile(target, &current);
  if (read == ReadResult::kError) refuse();  // never replace what could not be read
  IniDocument document(read == ReadResult::kOk ? current : std::string());
  if (!change(document)) return;
  if (env.IsWriteProtected(target)) refuse();

  // Only the holder of the lock writes the temporary file, so its name can be
  // fixed: a leftover from a killed pass is simply overwritten.
  const std::string temporary = target + ".tmp";
  switch (ReplaceFile(env, target, temporary, document.Bytes(), target)) {
    case ReplaceResult::kOk:
      break;
    case ReplaceResult::kSyncFolderFailed:
      // The rename may not survive a power cut, so the batch is not made:
      // put back the file as it was before it.
      UndoReplace(env, target, temporary, read == ReadResult::kOk ? &current : nullptr);
      refuse();
      break;
    default:
      refuse();
  }
}

}  // namespace korvu
