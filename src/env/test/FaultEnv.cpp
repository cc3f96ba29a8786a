#include "env/test/FaultEnv.h"

namespace korvu {

namespace {

class FaultWritableFile : public WritableFile {
 public:
  FaultWritableFile(FaultEnv& env, std::unique_ptr<WritableFile> base)
      : env_(env), base_(std::move(base)) {}
  bool Append(std::string_view data) override {
    if (env_.Fails("append")) {
      // Rounded down: of 7 bytes 3 are written, of one byte none.
      base_->Append(data.substr(0, data.size() / 2));
      return false;
    }
    return base_->Append(data);
  }
  bool Sync() override { return !env_.Fails("sync") && base_->Sync(); }
  bool Close() override {
    // The base file is closed even when a failure is then reported.
    const bool closed = base_->Close();
    return !env_.Fails("close") && closed;
  }

 private:
  FaultEnv& env_;
  std::unique_ptr<WritableFile> base_;
};

}  // namespace

bool FaultEnv::Fails(const char* op) {
  ++calls_;
  operations_.emplace_back(op);
  // With fail_at_ 3, FailAt fails call 3 alone, FailFrom also 4, 5 and on; 0 fails none. Neither
  // resets calls_, so n counts from construction.
  const bool fail = fail_at_ > 0 && (calls_ == fail_at_ || (fail_after_ && calls_ > fail_at_));
  failed_ = failed_ || fail;
  return fail;
}

LockResult FaultEnv::LockFile(const std::string& path, int wait_ms,
                              std::unique_ptr<FileLock>* lock) {
  if (Fails("lock")) return LockResult::kError;
  return Target().LockFile(path, wait_ms, lock);
}

std::unique_ptr<WritableFile> FaultEnv::NewWritableFile(const std::string& path,
                                                        const std::string& permissions_from) {
  if (Fails("create")) return nullptr;
  auto file = Target().NewWritableFile(path, permissions_from);
  if (!file) return nullptr;
  return std::make_unique<FaultWritableFile>(*this, std::move(file));
}

std::unique_ptr<WritableFile> FaultEnv::NewAppendableFile(const std::string& path,
                                                          const std::string& permissions_from) {
  if (Fails("create")) return nullptr;
  auto file = Target().NewAppendableFile(path, permissions_from);
  if (!file) return nullptr;
  return std::make_unique<FaultWritableFile>(*this, std::move(file));
}

bool FaultEnv::RenameFile(const std::string& from, const std::string& to) {
  return !Fails("rename") && Target().RenameFile(from, to);
}

bool FaultEnv::SyncFolderOf(const std::string& path) {
  return !Fails("syncfolder") && Target().SyncFolderOf(path);
}

}  // namespace korvu
