// CheckedBatch: a write batch that is applied only to the file it was
// planned on.
//
// It stages keys, and removals of whole sections, like TIniFile's write
// batch and writes them through the same step (ChangeSettingsFile in
// IniFile.h): all at once, in the order staged, under the exclusive lock
// beside the file the links lead to, to the file as it stands at that
// moment, through a temporary file that is flushed and renamed over it.
// Besides its changes it holds expectations: the value that a
// key had when the caller read the file (or that the key was missing).
// Under the lock, after the file is read and before anything is written,
// every expectation is compared with that file; when any of them differs,
// nothing is written and Apply() returns every difference. So a key that
// another writer (a pass booking a result) changed after the caller read the
// file is never overwritten with a value that was planned on the old one.
//
// A batch that writes keeps a row in the journal (Journal.h) for every group
// it changes (and one for the options), appended in the same locked step.
//
// Values are compared as the file's reader returns them whole (IniDocument
// Find: without surrounding blanks and enclosing quotes, not cut to length),
// section and key names without regard to letter case. Every line that the
// batch does not write or remove stays byte for byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvu {

class Env;
class IniDocument;

class CheckedBatch {
 public:
  // A key whose value on disk is not the expected one.
  struct Mismatch {
    std::string section, key;
    std::optional<std::string> expected;  // nullopt: the key was missing
    std::optional<std::string> found;     // nullopt: the key is missing now
  };

  // program names the writer in the journal.
  CheckedBatch(Env& env, std::string path, std::string program = "KorvuEnvSet");

  // The key must read as value (nullopt: must be missing) when the batch is
  // applied.
  void Expect(std::string_view section, std::string_view key,
              std::optional<std::string> value);

  // Stages a key. A section, key or value holding CR or LF is refused at
  // once with EIniFileException "<path> に書き込めません".
  void WriteString(std::string_view section, std::string_view key, std::string_view value);

  // Stages the removal of every section of that name (IniDocument
  // RemoveSection). A name holding CR or LF is refused like a key's. What
  // the section held is guarded only by the expectations the caller gives.
  void RemoveSection(std::string_view section);

  // Compares and writes, as described above. Returns the mismatches: empty
  // when the batch was written, otherwise nothing was written. A refusal of
  // the write itself (write protection, a failure on the way) raises
  // EIniFileException "<path> に書き込めません" with nothing written, as
  // TIniFile::Apply does. A batch with nothing staged only compares.
  std::vector<Mismatch> Apply();

  // The mismatches of the expectations against a document (what Apply does
  // under the lock).
  std::vector<Mismatch> Compare(const IniDocument& document) const;

  const std::string& Path() const { return path_; }

 private:
  struct Expected {
    std::string section, key;
    std::optional<std::string> value;
  };
  // A key to set, or (remove) a section to remove.
  struct Staged {
    std::string section, key, value;
    bool remove = false;
  };

  Env& env_;
  std::string path_;
  std::string program_;
  std::vector<Expected> expected_;
  std::vector<Staged> staged_;
};

}  // namespace korvu
