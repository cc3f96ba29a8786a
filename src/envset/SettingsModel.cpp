#include "envset/SettingsModel.h"

#include <utility>

#include "base/Env.h"
#include "base/Exceptions.h"
#include "base/RunState.h"
#include "base/Sjis.h"
#include "base/Texts.h"
#include "ledger/IniDocument.h"
#include "ledger/IniFile.h"
#include "ledger/SettingsBatches.h"

namespace korvu {
namespace {

// Serves the snapshot's bytes as the one file there is, so that the pass's
// own reader (LoadRun) reads the model's snapshot and nothing else. Only
// ReadFile is ever called; everything else does nothing or fails.
class SnapshotEnv : public Env {
 public:
  SnapshotEnv(const std::string& path, const std::string& bytes, bool exists)
      : path_(path), bytes_(bytes), exists_(exists) {}
  ReadResult ReadFile(const std::string& path, std::string* contents) override {
    if (path != path_ || !exists_) return ReadResult::kNotFound;
    *contents = bytes_;
    return ReadResult::kOk;
  }

  std::string ExecutablePath() override { return {}; }
  std::vector<std::string> Arguments() override { return {}; }
  std::string_view PathDelimiters() const override { return "/"; }
  void StartProgram(const std::string&) override {}
  void ShowErrorBox(const std::string&, const std::string&) override {}
  char DecimalSeparator() override { return '.'; }
  unsigned long ProcessId() override { return 0; }
  void ShowNotice(const std::string&, const std::string&) override {}
  std::string LocalTime() override { return {}; }
  ReadResult ReadFileTail(const std::string&, std::size_t, std::string*, uint64_t*) override {
    return ReadResult::kError;
  }
  LockResult LockFile(const std::string&, int, std::unique_ptr<FileLock>*) override {
    return LockResult::kError;
  }
  std::unique_ptr<WritableFile> NewAppendableFile(const std::string&, const std::string&) override {
    return nullptr;
  }
  bool TruncateFile(const std::string&, uint64_t) override { return false; }
  std::string ResolveLinks(const std::string& path) override { return path; }
  bool IsWriteProtected(const std::string&) override { return true; }
  std::unique_ptr<WritableFile> NewWritableFile(const std::string&, const std::string&) override {
    return nullptr;
  }
  bool RenameFile(const std::string&, const std::string&) override { return false; }
  bool SyncFolderOf(const std::string&) override { return false; }
  bool RemoveFile(const std::string&) override { return false; }

 private:
  const std::string& path_;
  const std::string& bytes_;
  bool exists_;
};

}  // namespace

bool IsGroupSection(std::string_view section, std::string* name) {
  const std::string_view prefix = texts::kGroupPrefix;
  if (section.size() < prefix.size() ||
      !sjis::SameNameIgnoringCase(section.substr(0, prefix.size()), prefix)) {
    return false;
  }
  if (name) *name = std::string(section.substr(prefix.size()));
  return true;
}

SettingsModel SettingsModel::Load(Env& env, const std::string& path) {
  std::string bytes;
  switch (env.ReadFile(path, &bytes)) {
    case ReadResult::kOk:
      return FromBytes(path, std::move(bytes), true);
    case ReadResult::kNotFound:
      return FromBytes(path, {}, false);
    case ReadResult::kError:
      break;
  }
  throw EIniFileException(Format(texts::kCannotRead, path));
}

SettingsModel SettingsModel::FromBytes(std::string path, std::string bytes, bool exists) {
  SettingsModel m;
  m.path_ = std::move(path);
  m.exists_ = exists;
  m.bytes_ = std::move(bytes);
  m.document_ = IniDocument(m.bytes_);

  SnapshotEnv snapshot(m.path_, m.bytes_, exists);
  TRunState run;
  run.SettingsPath = m.path_;
  for (const IniLine& line : ScanIniLines(m.bytes_)) {
    std::string name;
    if (line.kind != IniLine::Kind::kSection || !IsGroupSection(line.name, &name)) continue;
    if (const GroupRow* first = m.FindGroup(name)) {
      // A later section of the same name is never read; it is counted.
      ++m.groups_[static_cast<std::size_t>(first - m.groups_.data())].sections;
      continue;
    }
    GroupRow row;
    row.name = name;
    row.section = std::string(line.name);
    row.line = line.number;
    run.SectionName = GroupSection(name);
    LoadRun(run, snapshot);
    row.ledger = run.Ledger;
    m.groups_.push_back(std::move(row));
  }
  run.SectionName = GroupSection("");
  LoadRun(run, snapshot);
  m.ok_step_ = run.OKStep;
  m.vontaro_read_ = run.VontaroRead;
  return m;
}

bool SettingsModel::ReadsAsInteger(std::string_view section, std::string_view key,
                                   int32_t* value) const {
  SnapshotEnv snapshot(path_, bytes_, exists_);
  TIniFile ini(snapshot, path_);
  // The reader gives its default for a text it cannot convert: a value that
  // reads the same under two defaults is the text's own.
  const int32_t a = ini.ReadInteger(section, key, 0);
  const int32_t b = ini.ReadInteger(section, key, 1);
  if (a != b) return false;
  if (value) *value = a;
  return true;
}

const GroupRow* SettingsModel::FindGroup(std::string_view name) const {
  const std::string section = GroupSection(name);
  for (const GroupRow& row : groups_) {
    if (sjis::SameNameIgnoringCase(row.section, section)) return &row;
  }
  return nullptr;
}

}  // namespace korvu
