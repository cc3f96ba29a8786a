#include "env/test/MemEnv.h"

#include "base/Path.h"

namespace korvu {

namespace {

class MemFileLock : public FileLock {
 public:
  explicit MemFileLock(int* held) : held_(held) { ++*held_; }
  ~MemFileLock() override { --*held_; }

 private:
  int* held_;
};

// Appends go straight into the map, so a test sees what a failing batch had
// written before it stopped.
class MemWritableFile : public WritableFile {
 public:
  MemWritableFile(MemEnv& env, std::string path) : env_(env), path_(std::move(path)) {}
  bool Append(std::string_view data) override {
    if (closed_) return false;
    // The path is looked up on every append: after a rename or removal, the next append starts a
    // new file under the old name.
    env_.files[path_].append(data);
    return true;
  }
  bool Sync() override { return !closed_; }
  bool Close() override {
    if (closed_) return false;
    closed_ = true;
    return true;
  }

 private:
  MemEnv& env_;
  std::string path_;
  bool closed_ = false;
};

}  // namespace

MemEnv::MemEnv(std::string executable_path_in, std::vector<std::string> arguments_in)
    : arguments(std::move(arguments_in)), executable_path(std::move(executable_path_in)) {
  folders.insert("/");
  // Only this folder and the root are entered, not those between: with the default path, /opt/
  // stays unknown.
  const std::string folder = FolderOf(executable_path, "/");
  if (!folder.empty()) folders.insert(folder);
}

bool MemEnv::FolderExists(const std::string& path) const {
  const std::string folder = FolderOf(path, "/");
  return folder.empty() || folders.count(folder) != 0;
}

ReadResult MemEnv::ReadFile(const std::string& path, std::string* contents) {
  contents->clear();
  // Tested first, so a listed path gives kError even when no such file exists.
  if (unreadable.count(path) != 0) return ReadResult::kError;
  const auto it = files.find(path);
  if (it == files.end()) return ReadResult::kNotFound;
  *contents = it->second;
  return ReadResult::kOk;
}

ReadResult MemEnv::ReadFileTail(const std::string& path, std::size_t max_bytes,
                                std::string* tail, uint64_t* size) {
  tail->clear();
  *size = 0;
  if (unreadable.count(path) != 0) return ReadResult::kError;
  const auto it = files.find(path);
  if (it == files.end()) return ReadResult::kNotFound;
  const std::string& whole = it->second;
  *size = whole.size();
  tail->assign(whole, whole.size() > max_bytes ? whole.size() - max_bytes : 0);
  return ReadResult::kOk;
}

LockResult MemEnv::LockFile(const std::string& path, int /*wait_ms*/,
                            std::unique_ptr<FileLock>* lock) {
  if (!FolderExists(path)) return LockResult::kError;
  if (locked_elsewhere.count(path) != 0) {
    ++lock_waits;
    return LockResult::kBusy;
  }
  // One pass takes one lock at a time; a second would wait for itself.
  if (locks_held != 0) return LockResult::kError;
  ++locks_taken;
  lock_files.insert(path);
  *lock = std::make_unique<MemFileLock>(&locks_held);
  return LockResult::kLocked;
}

std::unique_ptr<WritableFile> MemEnv::NewAppendableFile(const std::string& path,
                                                        const std::string& /*permissions_from*/) {
  if (!FolderExists(path) || IsWriteProtected(path)) return nullptr;
  files.emplace(path, std::string());
  return std::make_unique<MemWritableFile>(*this, path);
}

bool MemEnv::TruncateFile(const std::string& path, uint64_t size) {
  const auto it = files.find(path);
  if (it == files.end() || write_protected.count(path) != 0) return false;
  if (size < it->second.size()) it->second.resize(static_cast<std::size_t>(size));
  return true;
}

std::unique_ptr<WritableFile> MemEnv::NewWritableFile(const std::string& path,
                                                      const std::string& /*permissions_from*/) {
  if (!FolderExists(path) || IsWriteProtected(path)) return nullptr;
  files[path].clear();
  return std::make_unique<MemWritableFile>(*this, path);
}

bool MemEnv::RenameFile(const std::string& from, const std::string& to) {
  const auto it = files.find(from);
  if (it == files.end() || !FolderExists(to)) return false;
  // Taken out and erased before the insertion, so renaming a file to its own name keeps its bytes.
  std::string data = std::move(it->second);
  files.erase(it);
  files[to] = std::move(data);
  return true;
}

}  // namespace korvu
