/*
 * Loads the window toolkit from a shared object on first need and forwards window requests to it.
 * Available, OpenFormView and ShowErrorBox go through Module(), which attempts the load once and
 * keeps the outcome; a null outcome becomes false or an empty view.
 */
#include "entry/posix/WindowModule.h"

#include <dlfcn.h>

#include <cstdlib>

#include "base/Path.h"

namespace korvu {

namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

}  // namespace

bool DisplayConfigured() { return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY"); }

WindowModule::WindowModule(std::string module_path) : module_path_(std::move(module_path)) {}

std::string WindowModule::BesideExecutable(const std::string& executable_path) {
  return FolderOf(executable_path, "/") + kWindowModuleName;
}

WindowSystem* WindowModule::Module() {
  if (tried_) return module_;
  // Set before the checks so that a failed attempt is remembered too; a display configured later
  // goes unnoticed by this object.
  tried_ = true;
  if (!DisplayConfigured()) return nullptr;
  // A relative path would make dlopen search the library path instead.
  if (module_path_.empty() || module_path_[0] != '/') return nullptr;
  // RTLD_NOW makes unresolved functions fail here, as a null handle, instead of at a later call.
  void* handle = dlopen(module_path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  void* entry = dlsym(handle, kWindowModuleEntry);
  if (entry == nullptr) return nullptr;
  module_ = reinterpret_cast<WindowModuleEntry>(entry)();
  return module_;
}

bool WindowModule::Available() {
  WindowSystem* module = Module();
  return module != nullptr && module->Available();
}

std::unique_ptr<FormView> WindowModule::OpenFormView() {
  WindowSystem* module = Module();
  return module != nullptr ? module->OpenFormView() : nullptr;
}

bool WindowModule::ShowErrorBox(const std::string& caption, const std::string& message) {
  WindowSystem* module = Module();
  return module != nullptr && module->ShowErrorBox(caption, message);
}

}  // namespace korvu
