// The shell's "open" of the page (ShellExecuteW on the file itself, no
// command line): the browser the user set for HTML files shows it. The
// Shift-JIS path is handed over in UTF-16, so a name in any script reaches
// the browser whole.
#include "entry/envset/SystemPageOpener.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace korvu {
namespace {

constexpr UINT kShiftJis = 932;

class ShellOpen : public PageOpener {
 public:
  bool OpenPage(const std::string& path) override {
    const int n = static_cast<int>(path.size());
    const int wide_len = ::MultiByteToWideChar(kShiftJis, 0, path.data(), n, nullptr, 0);
    if (wide_len <= 0) return false;
    std::wstring wide(static_cast<std::size_t>(wide_len), L'\0');
    ::MultiByteToWideChar(kShiftJis, 0, path.data(), n, wide.data(), wide_len);
    const HINSTANCE result =
        ::ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // Above 32: started.
    return reinterpret_cast<INT_PTR>(result) > 32;
  }
};

}  // namespace

std::unique_ptr<PageOpener> SystemPageOpener() { return std::make_unique<ShellOpen>(); }

}  // namespace korvu
