// SettingsModel: one snapshot of the settings file as the settings program
// shows it and plans its edits on.
//
// The file is read once. Every group (each section whose name is "Group"
// followed by a group name, in file order; of two sections with the same
// name only the first, as the reader takes only that one) comes with its
// ledger exactly as a pass reads it (LoadRun on the same bytes), and the
// options [Options] OKStep and [Dir] VontaroRead likewise. The raw value of
// any key (the reader's text, whole) is there for the edits' comparison with
// the file at save time. A model never changes: after a save, read it anew.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/GroupLedger.h"
#include "ledger/IniDocument.h"

namespace korvu {

class Env;

struct GroupRow {
  std::string name;      // the group name ($g): the section's name after "Group"
  std::string section;   // the section's name as the file spells it
  int line = 0;          // the line of its header
  int sections = 1;      // sections of this name in the file (a pass reads the first)
  TGroupLedger ledger;   // as a pass reads it
};

class SettingsModel {
 public:
  // Reads the file at path. A missing file is an empty model; a file that
  // exists but cannot be read raises EIniFileException "<path> を読み込めません".
  static SettingsModel Load(Env& env, const std::string& path);
  // A model of bytes, as if read from path.
  static SettingsModel FromBytes(std::string path, std::string bytes, bool exists = true);

  const std::string& Path() const { return path_; }
  bool Exists() const { return exists_; }
  const std::string& Bytes() const { return bytes_; }

  const std::vector<GroupRow>& Groups() const { return groups_; }
  // The group that a pass with this $g reads (its section name matched
  // without regard to letter case); null when there is none.
  const GroupRow* FindGroup(std::string_view name) const;

  // [Options] OKStep and [Dir] VontaroRead as a pass reads them.
  const std::string& OKStep() const { return ok_step_; }
  const std::string& VontaroRead() const { return vontaro_read_; }

  // The reader's value of a key (nullopt when the section or key is missing).
  std::optional<std::string> Raw(std::string_view section, std::string_view key) const {
    return document_.Find(section, key);
  }
  // Whether the key reads as an integer by a pass's reader (TIniFile's
  // ReadInteger): *value is then what it reads. A missing key does not.
  bool ReadsAsInteger(std::string_view section, std::string_view key, int32_t* value) const;

 private:
  std::string path_;
  bool exists_ = false;
  std::string bytes_;
  IniDocument document_;
  std::vector<GroupRow> groups_;
  std::string ok_step_, vontaro_read_;
};


}  // namespace korvu
