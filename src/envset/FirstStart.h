// The settings file made from the shipped sample on the settings program's
// first start.
//
// The Windows release carries no KorvuG.ini, so that unpacking a new version
// over an installation never replaces a ledger; it carries the sample as
// KorvuG.sample.ini instead. On its first start, when there is no KorvuG.ini
// beside it, the settings program makes one from that sample. The new file
// is written whole or not at all (a temporary file in the same folder,
// flushed, renamed into place, the folder flushed), under the settings
// file's lock, and only after the file was found missing under that lock:
// it never replaces a settings file, not even one that a pass or another
// settings program (every writer takes that lock) made a moment before. A
// folder that holds a journal of bookings
// (KorvuG-journal.csv) but no settings file has been used before: the
// groups' ledgers are in that journal, and a sample's figures would
// contradict it, so nothing is made there.
#pragma once

#include <string>
#include <string_view>

namespace korvu {

class Env;

// The sample's name, beside the executable.
inline constexpr std::string_view kSampleSettingsFileName = "KorvuG.sample.ini";

enum class FirstStart {
  kSettingsPresent,  // there is a settings file (readable or not): nothing done
  kCreated,          // the settings file was made from the sample
  kNoSample,         // neither a settings file nor the sample: nothing done
  kJournalPresent,   // no settings file but a journal beside it: nothing done
  kFailed,           // it could not be made; nothing was left behind
};

struct FirstStartResult {
  FirstStart outcome = FirstStart::kSettingsPresent;
  // Why it failed (kFailed only), Shift-JIS: "<path> は他のプログラムが使用中
  // です (5 秒待ちました)…", "<path> に書き込めません" or "<sample> を読み込めません".
  std::string message;
};

// KorvuG.sample.ini in the executable's folder.
std::string SampleSettingsPath(Env& env);

// Makes KorvuG.ini beside the executable from KorvuG.sample.ini when there is
// none, as described above. Never raises the system's failures: they come
// back as kFailed with their message.
FirstStartResult CreateSettingsOnFirstStart(Env& env);

}  // namespace korvu
