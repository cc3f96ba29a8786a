#include "envset/FirstStart.h"

#include <cstdint>

#include "base/Env.h"
#include "base/Exceptions.h"
#include "base/Path.h"
#include "base/Texts.h"
#include "envset/EnvSetCommand.h"
#include "ledger/Journal.h"
#include "ledger/LockedSettings.h"

namespace korvu {

std::string SampleSettingsPath(Env& env) {
  return FolderOf(env.ExecutablePath(), env.PathDelimiters()) + std::string(kSampleSettingsFileName);
}

FirstStartResult CreateSettingsOnFirstStart(Env& env) {
  const std::string path = SettingsFilePath(env);
  std::string bytes;
  // The usual start: a settings file is there, and nothing is locked or
  // created for it. One that cannot be read is there all the same.
  if (env.ReadFile(path, &bytes) != ReadResult::kNotFound) {
    return {FirstStart::kSettingsPresent, ""};
  }
  try {
    // Under the lock every other writer is kept out, and the file is looked
    // for again: a pass or another settings program may have made it since.
    LockedSettings settings(env, path, LockedSettings::Need::kToWrite);
    if (settings.Existed()) return {FirstStart::kSettingsPresent, ""};

    std::string tail;
    uint64_t journal_size = 0;
    const ReadResult journal =
        env.ReadFileTail(JournalPathFor(settings.Target()), 0, &tail, &journal_size);
    if (journal != ReadResult::kNotFound && !(journal == ReadResult::kOk && journal_size == 0)) {
      return {FirstStart::kJournalPresent, ""};
    }

    const std::string sample_path = SampleSettingsPath(env);
    std::string sample;
    switch (env.ReadFile(sample_path, &sample)) {
      case ReadResult::kOk:
        break;
      case ReadResult::kNotFound:
        return {FirstStart::kNoSample, ""};
      case ReadResult::kError:
        return {FirstStart::kFailed, Format(texts::kCannotRead, sample_path)};
    }
    settings.CheckWritable();
    // The new file takes the folder's default permissions, not the
    // sample's: a sample unpacked read-only must not make a ledger that no
    // pass may write.
    settings.Replace(sample);
    return {FirstStart::kCreated, ""};
  } catch (const Exception& failure) {
    return {FirstStart::kFailed, failure.Message()};
  }
}

}  // namespace korvu
