/*
 * Holds the files of a simulated pass as strings in one map keyed by path. NewWritableFile hands
 * out a SimFile that appends straight into the mapped string, so ReadFile and Find see the bytes
 * at once, without waiting for Sync or Close. RenameFile moves a finished string to its new path,
 * replacing what was there.
 */
#include "sim/SimEnv.h"

namespace korvu::sim {
namespace {

class SimLock : public FileLock {};

class SimFile : public WritableFile {
 public:
  explicit SimFile(std::string* bytes) : bytes_(bytes) {}
  bool Append(std::string_view data) override {
    bytes_->append(data);
    return true;
  }
  bool Sync() override { return true; }
  bool Close() override { return true; }

 private:
  // Not owned: it points into SimEnv::files_, so the path may be renamed or removed only after the
  // last Append.
  std::string* bytes_;
};

}  // namespace

void SimEnv::Put(const std::string& path, std::string bytes) { files_[path] = std::move(bytes); }

const std::string* SimEnv::Find(const std::string& path) const {
  const auto it = files_.find(path);
  // The pointer shows later writes to the path and holds until the entry is erased.
  return it == files_.end() ? nullptr : &it->second;
}

ReadResult SimEnv::ReadFile(const std::string& path, std::string* contents) {
  const auto it = files_.find(path);
  if (it == files_.end()) {
    contents->clear();
    return ReadResult::kNotFound;
  }
  *contents = it->second;
  return ReadResult::kOk;
}

std::unique_ptr<FileLock> SimEnv::LockFile(const std::string&) {
  return std::make_unique<SimLock>();
}

std::unique_ptr<WritableFile> SimEnv::NewWritableFile(const std::string& path,
                                                      const std::string&) {
  std::string& bytes = files_[path];
  bytes.clear();
  return std::make_unique<SimFile>(&bytes);
}

bool SimEnv::RenameFile(const std::string& from, const std::string& to) {
  const auto it = files_.find(from);
  if (it == files_.end()) return false;
  // The entry is taken out before the target is written, so renaming a path to itself keeps its
  // bytes.
  std::string bytes = std::move(it->second);
  files_.erase(it);
  files_[to] = std::move(bytes);
  return true;
}

bool SimEnv::RemoveFile(const std::string& path) { return files_.erase(path) != 0; }

}  // namespace korvu::sim
