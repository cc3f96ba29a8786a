// An Env that runs something the moment a batch asks for the settings
// file's lock, before it has it: what another program that gets in between
// a read and a write does (a pass between the settings program's read and
// its save, a settings file made just before a first start takes the lock).
// It runs once; every call goes on to the target.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "base/EnvWrapper.h"

namespace korvu::test {

class BeforeLockEnv : public EnvWrapper {
 public:
  BeforeLockEnv(Env& target, std::function<void()> before_lock)
      : EnvWrapper(target), before_lock_(std::move(before_lock)) {}
  LockResult LockFile(const std::string& path, int wait_ms,
                      std::unique_ptr<FileLock>* lock) override {
    if (before_lock_) std::exchange(before_lock_, nullptr)();
    return Target().LockFile(path, wait_ms, lock);
  }

 private:
  std::function<void()> before_lock_;
};

}  // namespace korvu::test
