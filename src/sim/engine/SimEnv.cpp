/*
 * Keeps each file as a string in a map keyed by path and answers file calls from it. A writer
 * holds a pointer to its string in the map, so ReadFile and Find see an append at once, and Sync
 * and Close have nothing to do. Removing or renaming the path destroys that string, so its writer
 * must not be used afterwards.
 */
#include "sim/engine/SimEnv.h"

namespace korvu::sim {
namespace {

class SimLock : public FileLock {};

class SimFile : public WritableFile {
 public:
  // keep: the most bytes the file keeps of its end (0: all of them).
  SimFile(std::string* bytes, std::size_t keep) : bytes_(bytes), keep_(keep) {}
  bool Append(std::string_view data) override {
    bytes_->append(data);
    // Trimming waits for twice the limit, so that most appends move no bytes: with 16384 kept, a
    // file may reach 32768, and one byte more cuts it back to 16384.
    if (keep_ != 0 && bytes_->size() > 2 * keep_) bytes_->erase(0, bytes_->size() - keep_);
    return true;
  }
  bool Sync() override { return true; }
  bool Close() override { return true; }

 private:
  std::string* bytes_;
  std::size_t keep_;
};

}  // namespace

void SimEnv::Put(const std::string& path, std::string bytes) { files_[path] = std::move(bytes); }

const std::string* SimEnv::Find(const std::string& path) const {
  const auto it = files_.find(path);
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

ReadResult SimEnv::ReadFileTail(const std::string& path, std::size_t max_bytes,
                                std::string* tail, uint64_t* size) {
  const auto it = files_.find(path);
  if (it == files_.end()) {
    tail->clear();
    *size = 0;
    return ReadResult::kNotFound;
  }
  const std::string& bytes = it->second;
  *size = bytes.size();
  *tail = bytes.size() > max_bytes ? bytes.substr(bytes.size() - max_bytes) : bytes;
  return ReadResult::kOk;
}

LockResult SimEnv::LockFile(const std::string&, int, std::unique_ptr<FileLock>* lock) {
  *lock = std::make_unique<SimLock>();
  return LockResult::kLocked;
}

std::unique_ptr<WritableFile> SimEnv::NewWritableFile(const std::string& path,
                                                      const std::string&) {
  // Creates the file if it is missing; old contents go at opening, not at Close.
  std::string& bytes = files_[path];
  bytes.clear();
  return std::make_unique<SimFile>(&bytes, 0);
}

std::unique_ptr<WritableFile> SimEnv::NewAppendableFile(const std::string& path,
                                                        const std::string&) {
  return std::make_unique<SimFile>(&files_[path], kAppendKept);
}

bool SimEnv::TruncateFile(const std::string& path, uint64_t size) {
  const auto it = files_.find(path);
  if (it == files_.end()) return false;
  // Shortens only: a size beyond the end changes nothing and still succeeds.
  if (size < it->second.size()) it->second.resize(static_cast<std::size_t>(size));
  return true;
}

bool SimEnv::RenameFile(const std::string& from, const std::string& to) {
  const auto it = files_.find(from);
  if (it == files_.end()) return false;
  // Taken out before the erase destroys the string; a file already at the new path is replaced.
  std::string bytes = std::move(it->second);
  files_.erase(it);
  files_[to] = std::move(bytes);
  return true;
}

bool SimEnv::RemoveFile(const std::string& path) { return files_.erase(path) != 0; }

}  // namespace korvu::sim
