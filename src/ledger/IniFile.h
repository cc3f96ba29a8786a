// TIniFile: the settings-file accessor of one batch.
//
// A read batch parses one snapshot of the file at its first read (or is
// given one, read under the settings file's lock) and answers every read
// from it. A write batch stages its keys and applies
// them all at once with Apply(): under an exclusive lock on the sidecar file
// "<settings>.lock" it reads the file as it stands at that moment, changes
// exactly the staged keys, writes the result to a temporary file in the same
// folder, flushes it, renames it over the settings file and flushes the
// folder. So the file is never torn, a batch is never half-written, and two
// passes that write different groups at the same time both keep their keys.
// Every line that the batch does not write stays byte for byte.
//
// A settings file reached through symbolic links is written where the links
// lead, and the lock and the temporary file lie beside that file: every path
// to one file takes the same lock, and the links stay links.
//
// A file that is write-protected (Env::IsWriteProtected: no write permission
// at all, or none for the running user), a name that holds no regular file,
// or any failure on the way, refuses the whole batch with EIniFileException
// "<path> に書き込めません"; nothing of it is written. Destroying the accessor
// without Apply() writes nothing.
#pragma once

#include <cstdint>
#include <functional>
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
  // A read batch on a file already read into snapshot, which must outlive
  // the accessor; path is the file's, for messages. It has nothing to write.
  TIniFile(std::string path, const IniDocument& snapshot);

  // The key's value; default_text (without its trailing blanks) when the
  // file, the section or the key is missing. A file that exists but cannot
  // be read raises EIniFileException "<path> を読み込めません" at the first
  // read.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view default_text);
  // The key's text under the integer rule; def when it does not convert.
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def);

  // The reader's rules on a value found in the file (a key line's value as
  // IniDocument gives it), for a caller that found it itself: the text that
  // ReadString returns, and whether ReadInteger converts it (*value then).
  static std::string ValueAsRead(std::string_view found);
  static bool TryInteger(std::string_view text, int32_t* value);

  // Stage a key for Apply().
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int32_t value);

  // Writes every staged key in one step (see above); raises EIniFileException.
  void Apply();

  const std::string& Path() const { return path_; }

 private:
  void LoadSnapshot();

  Env* env_;  // null for an accessor on a snapshot
  std::string path_;
  bool loaded_ = false;
  IniDocument own_snapshot_;
  const IniDocument* snapshot_ = &own_snapshot_;
  struct Staged {
    std::string section, key, value;
  };
  std::vector<Staged> staged_;
};

// The plain write step on the settings file at path (LockedSettings): under
// the lock, the file as it stands now is read into a document and given to
// change; when change returns true, the changed document replaces the file
// through the temporary file, flushed, renamed and the folder flushed. When
// change returns false nothing is written. Raises EIniFileException
// "<path> に書き込めません" (path as given) when the lock cannot be taken, the
// file cannot be read, it is write-protected or any step of the replacement
// fails, and ERefused when another program keeps the lock or the file has a
// byte-order mark; the file is then as it was. It keeps no journal: the
// batches that book or save (Booking.h, CheckedBatch.h) do.
void ChangeSettingsFile(Env& env, const std::string& path,
                        const std::function<bool(IniDocument&)>& change);

}  // namespace korvu
