// What the benchmarks share: the settings file's group sections they time
// the programs on, and a scratch folder of their own.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace korvu::bench {

// Group g's full section of all fourteen keys behind a Shift-JIS comment
// line, as the settings program writes it, with the balance pn; a blank
// line after it.
inline std::string GroupSection(int g, int64_t pn) {
  const std::string n = std::to_string(g);
  // "; 第N グループ" (group N)
  return "; \x91\xe6" + n + "\x83\x4f\x83\x8b\x81\x5b\x83\x76\r\n[Group" + n +
         "]\r\n"
         "Active=True\r\nType=U\r\nPopularity=2\r\nBb=0\r\nR=4\r\nStep=2\r\n"
         "Total=1500\r\nBet=600\r\nOdd=6.1\r\nPlus=1000\r\nSkip=0\r\nMinOdd=2.0\r\n"
         "Maxstep=10\r\nPN=" +
         std::to_string(pn) + "\r\n\r\n";
}

// A fresh folder "<prefix>-XXXXXX" under $KORVU_BENCH_DIR (else $TMPDIR, else
// /tmp) for one benchmark, removed with everything in it.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix) {
    const char* base = std::getenv("KORVU_BENCH_DIR");
    if (base == nullptr || *base == '\0') base = std::getenv("TMPDIR");
    if (base == nullptr || *base == '\0') base = "/tmp";
    std::string pattern = std::string(base) + "/" + prefix + "-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace korvu::bench
