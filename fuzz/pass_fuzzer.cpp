// Fuzz target: one whole pass in memory.
//
// Input: a flags byte, a fault byte, the command line after the program name
// up to the first LF, then the settings file's bytes. The pass runs as the
// process entry runs it: TForm1's FormCreate, then, when the window would be
// shown and Execute can be pressed, ExecuteClick (once more when the first
// press failed and the flags ask for it), on MemEnv behind FaultEnv.
//
// Flags: 1 a window can be shown, 2 the decimal separator is ",", 4 the
// settings file is write-protected, 8 there is no settings file, 16 press
// Execute again after a failed press, 32 every platform call from the fault
// byte's on fails (instead of that one only). Fault byte: 0 nothing fails,
// n the n-th countable platform call fails (n taken modulo 24).
//
// Checked after the pass (a crash, a sanitizer report or an exception that
// escapes the handlers fail the run by themselves):
//   - no temporary file is left behind;
//   - a write-protected settings file is untouched;
//   - the settings file still parses; when the pass changed it, the group's
//     Total and PN read back as the ledger holds them, and each key that a
//     batch writes holds either its old value or the ledger's;
//   - every line that is not a line of a key the batches write stays byte
//     for byte and in order, and every key named in either file, other than
//     the group's written keys, reads as before;
//   - every instruction file holds exactly two CR LF lines.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/CommandLine.h"
#include "base/Convert.h"
#include "base/RunState.h"
#include "base/Sjis.h"
#include "env/test/FaultEnv.h"
#include "env/test/MemEnv.h"
#include "fuzz_support.h"
#include "ledger/IniDocument.h"
#include "ledger/Journal.h"
#include "ui/KorvuMain.h"

namespace {

using korvu::IniDocument;
using korvu::fuzz::Check;
using korvu::fuzz::KeyNameOf;
using korvu::fuzz::Kept;
using korvu::fuzz::LinesOf;
using korvu::fuzz::RawLine;
using korvu::fuzz::TrimBlanks;

constexpr const char* kExecutable = "/opt/korvu/Korvu.exe";
constexpr const char* kSettings = "/opt/korvu/KorvuG.ini";

// The keys that the day-end save and the commit write: the ledger's, and
// LastPass, the journal row and the identity of the pass that booked.
constexpr std::string_view kWrittenKeys[] = {"R", "Step", "Total", "Bet", "Odd", "PN", "LastPass"};

bool IsWrittenKey(std::string_view name) {
  for (const std::string_view key : kWrittenKeys) {
    if (korvu::sjis::SameNameIgnoringCase(name, key)) return true;
  }
  return false;
}

bool IsWrittenKeyLine(const RawLine& line) {
  std::string_view name;
  return KeyNameOf(line.text, &name) && IsWrittenKey(name);
}

std::string LedgerText(const korvu::TGroupLedger& l, std::string_view key) {
  if (key == "R") return korvu::IntToStr(l.R);
  if (key == "Step") return korvu::IntToStr(l.Step);
  if (key == "Total") return korvu::IntToStr(l.Total);
  if (key == "Bet") return korvu::IntToStr(l.Bet);
  if (key == "PN") return korvu::IntToStr(l.PN);
  return l.Odd;
}

// Lines that no batch writes, in order; last marks the file's last line.
struct UnwrittenLine {
  RawLine line;
  bool last;
};
std::vector<UnwrittenLine> UnwrittenLines(const std::vector<RawLine>& lines) {
  std::vector<UnwrittenLine> kept;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!IsWrittenKeyLine(lines[i])) kept.push_back({lines[i], i + 1 == lines.size()});
  }
  return kept;
}

// (section, key) pairs that the file appears to hold, read plainly: a line
// starting with "[" and holding "]" names a section, a line with "=" a key.
// Any pair will do for comparing lookups before and after, so a plain
// reading that differs from the parser's in a corner only weakens the check.
std::vector<std::pair<std::string, std::string>> NamedPairs(const std::vector<RawLine>& lines) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::string section;
  for (const RawLine& line : lines) {
    const std::string_view t = TrimBlanks(line.text);
    if (!t.empty() && t.front() == '[' && t.find(']') != std::string_view::npos) {
      section = std::string(TrimBlanks(t.substr(1, t.find(']') - 1)));
      continue;
    }
    std::string_view name;
    if (!t.empty() && t.front() != ';' && KeyNameOf(t, &name)) {
      pairs.emplace_back(section, std::string(name));
      if (pairs.size() >= 128) break;
    }
  }
  return pairs;
}

void CheckSettings(const std::optional<std::string>& before, const std::optional<std::string>& after,
                   const korvu::TRunState& run, bool protect) {
  if (protect) Check(before == after, "a write-protected settings file was changed");
  if (before == after) return;
  Check(after.has_value(), "the pass removed the settings file");

  const IniDocument old_doc(before.value_or(""));
  const IniDocument new_doc(*after);
  Check(new_doc.Bytes() == *after, "the settings file does not parse back to its bytes");

  const std::string& section = run.SectionName;
  for (const std::string_view key : {std::string_view("Total"), std::string_view("PN")}) {
    Check(new_doc.Find(section, key) == LedgerText(run.Ledger, key),
          "Total or PN does not read back as the ledger holds it");
  }
  for (const std::string_view key : kWrittenKeys) {
    const auto now = new_doc.Find(section, key);
    if (key == "LastPass") {
      Check(now == old_doc.Find(section, key) ||
                (now && korvu::IdentityOf(*now) == run.PassIdentity),
            "LastPass names neither the group's last booking nor this pass");
      continue;
    }
    Check(now == old_doc.Find(section, key) || now == LedgerText(run.Ledger, key),
          "a written key holds neither its old value nor the ledger's");
  }

  const std::vector<RawLine> old_lines = LinesOf(before.value_or(""));
  const std::vector<UnwrittenLine> old_kept = UnwrittenLines(old_lines);
  const std::vector<UnwrittenLine> new_kept = UnwrittenLines(LinesOf(*after));
  // The new file may add only the group's header besides key lines.
  const RawLine header{"[" + section + "]", "\r\n"};
  std::size_t j = 0;
  for (std::size_t i = 0; i < old_kept.size(); ++i, ++j) {
    Check(j < new_kept.size() && Kept(old_kept[i].line, new_kept[j].line, old_kept[i].last),
          "a line that no batch writes was changed, moved or dropped");
  }
  for (; j < new_kept.size(); ++j) {
    Check(new_kept[j].line == header, "the pass added a line that is neither a key nor the header");
  }

  // Keys named in either file: none may be added, changed or lost elsewhere.
  auto pairs = NamedPairs(old_lines);
  const auto new_pairs = NamedPairs(LinesOf(*after));
  pairs.insert(pairs.end(), new_pairs.begin(), new_pairs.end());
  for (const auto& [name, key] : pairs) {
    if (korvu::sjis::SameNameIgnoringCase(name, section) && IsWrittenKey(key)) continue;
    Check(old_doc.Find(name, key) == new_doc.Find(name, key),
          "a key that no batch writes reads otherwise after the pass");
  }
}

void CheckOtherFiles(const korvu::MemEnv& env) {
  for (const auto& [path, bytes] : env.files) {
    const std::string_view p = path;
    Check(!(p.size() >= 4 && p.substr(p.size() - 4) == ".tmp"), "a temporary file was left behind");
    if (p.size() >= 4 && p.substr(p.size() - 4) == ".INS") {
      const std::vector<RawLine> lines = LinesOf(bytes);
      Check(lines.size() == 2, "an instruction file does not hold two lines");
      for (const RawLine& line : lines) {
        Check(line.end == "\r\n" && line.text.find('\r') == std::string::npos,
              "an instruction line does not end in CR LF alone");
      }
    }
  }
}

// With KORVU_FUZZ_VERBOSE set: what the pass did, for reading a kept input.
void Dump(const korvu::MemEnv& mem, const korvu::TForm1& form) {
  std::fprintf(stderr, "run mode '%s', section '%s', window %d\n", form.Run().RunMode.c_str(),
               form.Run().SectionName.c_str(), form.ShowsWindow());
  for (const auto& box : mem.error_boxes) {
    std::fprintf(stderr, "error box: %s: %s\n", box.caption.c_str(), box.message.c_str());
  }
  for (const auto& [path, bytes] : mem.files) {
    std::fprintf(stderr, "--- %s (%zu bytes)\n%s\n", path.c_str(), bytes.size(), bytes.c_str());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const uint8_t flags = data[0];
  const int fault = data[1] % 24;
  const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::size_t lf = rest.find('\n');
  const std::string_view line = rest.substr(0, lf);
  const bool has_settings = (flags & 8) == 0 && lf != std::string_view::npos;
  // Only a file that exists can be write-protected.
  const bool protect = (flags & 4) != 0 && has_settings;

  korvu::MemEnv mem(kExecutable);
  // The platform hands over the arguments without the empty ones.
  std::vector<std::string> arguments = korvu::SplitCommandLine("Korvu.exe " + std::string(line));
  arguments.erase(arguments.begin());
  std::erase(arguments, std::string());
  mem.arguments = arguments;
  mem.decimal_separator = (flags & 2) != 0 ? ',' : '.';
  mem.folders.insert("vote/");
  mem.folders.insert("/opt/korvu/vote/");
  if (has_settings) mem.files[kSettings] = std::string(rest.substr(lf + 1));
  if (protect) mem.write_protected.insert(kSettings);

  korvu::FaultEnv env(mem);
  if (fault != 0) {
    if ((flags & 32) != 0) {
      env.FailFrom(fault);
    } else {
      env.FailAt(fault);
    }
  }

  std::optional<std::string> before;
  if (has_settings) before = mem.files[kSettings];

  korvu::TForm1 form(env, korvu::TCommandLine(env.ExecutablePath(), env.Arguments()),
                     [flags] { return (flags & 1) != 0; });
  form.FormCreate();
  if (form.ShowsWindow() && form.ExecuteEnabled()) {
    form.ExecuteClick();
    if (!form.Closed() && (flags & 16) != 0) form.ExecuteClick();
  }

  std::optional<std::string> after;
  if (const auto it = mem.files.find(kSettings); it != mem.files.end()) after = it->second;
  if (std::getenv("KORVU_FUZZ_VERBOSE") != nullptr) Dump(mem, form);
  CheckSettings(before, after, form.Run(), protect);
  CheckOtherFiles(mem);
  return 0;
}
