// TIniFile: the settings-file accessor of one batch.
//
// A read batch parses one snapshot of the file when the accessor is created
// and answers every read from it. A write batch stages its keys and applies
// them all at once with Apply(): under an exclusive lock on the sidecar file
// "<settings>.lock" it reads the file as it stands at that moment, changes
// exactly the staged keys, writes the result to a temporary file in the same
// folder, flushes it, renames it over the settings file and flushes the
// folder. So the file is never torn, a batch is never half-written, and two
// passes that write different groups at the same time both keep their keys.
// Every line that the batch does not write stays byte for byte.
//
// A file without any write permission, or any failure on the way, refuses
// the whole batch with EIniFileException "<path> に書き込めません"; nothing of
// it is written. Destroying the accessor without Apply() writes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ledger/IniDocument.h"

namespace korvu {

class Env;

class TIniFile {
 public:
  // Values are read as at most this many bytes; longer ones are cut.
  static constexpr std::size_t kMaxValueBytes = 2047;

  TIniFile(Env& env, std::string path);

  // The key's value; default_text (without its trailing blanks) when the
  // file, the section or the key is missing. A file that exists but cannot
  // be read raises EIniFileException "<path> を読み込めません" at the first
  // read.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view default_text);
  // The key's text under the integer rule; def when it does not convert.
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def);

  // Stage a key for Apply().
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int32_t value);

  // Writes every staged key in one step (see above); raises EIniFileException.
  void Apply();

  const std::string& Path() const { return path_; }

 private:
  void LoadSnapshot();

  Env& env_;
  std::string path_;
  bool loaded_ = false;
  IniDocument snapshot_;
  struct Staged {
    std::string section, key, value;
  };
  std::vector<Staged> staged_;
};

}  // namespace korvu
