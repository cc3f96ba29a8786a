// Fuzz target: the settings-file document.
//
// Input: a section name, a key name and a value (each a length-prefixed run
// of bytes, CR and LF removed), then the file's bytes. Checked:
//   - a parsed document gives back its input byte for byte;
//   - after Set, Find returns exactly the value set, also once the bytes are
//     parsed again (the next pass reads what this one wrote);
//   - every line of the file but the one Set rewrites stays byte for byte, in
//     order, with its own line end (CR LF, LF, or a CR that no LF follows);
//     the lines Set adds or rewrites end in CR LF: the key's line, and the
//     section's header when the section was missing; a last line without a
//     line end may gain CR LF.
//   - RemoveSection takes out whole lines only: what stays is the file's
//     lines in order, each byte for byte with its own line end; afterwards
//     no lookup finds the section (it removed every section the reader
//     would take for it), and a second removal finds nothing.
// Names are those that read back as themselves (the names the system uses
// are): a key without "=", not starting with ";" or "[", a section without
// "]", and neither with a blank or tab at either end nor a Shift-JIS lead
// byte at its end.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/Sjis.h"
#include "fuzz_support.h"
#include "ledger/IniDocument.h"

namespace {

using korvu::fuzz::Check;
using korvu::fuzz::IsBlank;
using korvu::fuzz::Kept;
using korvu::fuzz::LinesOf;
using korvu::fuzz::LooksLikeKeyLine;
using korvu::fuzz::RawLine;

std::string WithoutLineBreaks(std::string s) {
  std::string out;
  for (const char c : s) {
    if (c != '\r' && c != '\n') out += c;
  }
  return out;
}

bool ReadsBackAsName(std::string_view name) {
  if (name.empty()) return true;
  if (IsBlank(name.front()) || IsBlank(name.back())) return false;
  return !korvu::sjis::IsLeadByte(static_cast<unsigned char>(name.back()));
}

bool UsableSection(std::string_view s) {
  return s.find(']') == std::string_view::npos && ReadsBackAsName(s);
}

bool UsableKey(std::string_view k) {
  if (k.find('=') != std::string_view::npos) return false;
  if (!k.empty() && (k.front() == ';' || k.front() == '[')) return false;
  return ReadsBackAsName(k);
}

void CheckRemoval(const std::string& bytes, std::string_view section, std::string_view key) {
  korvu::IniDocument document(bytes);
  const int removed = document.RemoveSection(section);
  const std::string left = document.Bytes();
  Check((removed == 0) == (left == bytes), "a removal changed the file without removing a section");
  const std::vector<RawLine> before = LinesOf(bytes);
  const std::vector<RawLine> after = LinesOf(left);
  std::size_t i = 0;
  for (const RawLine& line : after) {
    while (i < before.size() && !(before[i] == line)) ++i;
    Check(i < before.size(), "a line left by a removal is not one of the file's, as it was");
    ++i;
  }
  Check(!document.Find(section, key).has_value(), "a key of a removed section is still found");
  Check(!korvu::IniDocument(left).Find(section, key).has_value(),
        "a key of a removed section is found when the file is read again");
  Check(document.RemoveSection(section) == 0 && document.Bytes() == left,
        "a second removal found a section");
}

void CheckEditedLines(const std::vector<RawLine>& before, const std::vector<RawLine>& after,
                      std::string_view section, std::string_view key) {
  const std::size_t n = before.size();
  Check(after.size() >= n && after.size() <= n + 2, "Set changed the line count by more than 2");
  const auto kept_at = [&](std::size_t i, std::size_t j) {
    return Kept(before[i], after[j], i + 1 == n);
  };

  if (after.size() == n) {
    // One key line rewritten in place.
    std::size_t changed = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (kept_at(i, i)) continue;
      ++changed;
      Check(LooksLikeKeyLine(before[i].text, key) && LooksLikeKeyLine(after[i].text, key),
            "Set rewrote a line that is not the key's");
      Check(after[i].end == "\r\n", "a rewritten line does not end in CR LF");
    }
    Check(changed <= 1, "Set changed more than one line");
  } else if (after.size() == n + 1) {
    // The key's line inserted into an existing section.
    std::size_t k = 0;
    while (k < n && kept_at(k, k)) ++k;
    Check(LooksLikeKeyLine(after[k].text, key) && after[k].end == "\r\n",
          "the inserted line is not the key's");
    for (std::size_t i = k; i < n; ++i) {
      Check(kept_at(i, i + 1), "a line after the inserted key changed");
    }
  } else {
    // A new section at the end of the file.
    for (std::size_t i = 0; i < n; ++i) Check(kept_at(i, i), "a line before a new section changed");
    Check(after[n] == RawLine{"[" + std::string(section) + "]", "\r\n"},
          "the new section's header is not as set");
    Check(LooksLikeKeyLine(after[n + 1].text, key) && after[n + 1].end == "\r\n",
          "the new section's line is not the key's");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  const std::string section = WithoutLineBreaks(provider.ConsumeRandomLengthString(64));
  const std::string key = WithoutLineBreaks(provider.ConsumeRandomLengthString(64));
  const std::string value = WithoutLineBreaks(provider.ConsumeRandomLengthString(256));
  const std::string bytes = provider.ConsumeRemainingBytesAsString();

  korvu::IniDocument document(bytes);
  Check(document.Bytes() == bytes, "the parsed file does not give back its bytes");
  // Lookups of anything never fail on any input.
  (void)document.Find(section, key);

  CheckRemoval(bytes, section, key);

  if (!UsableSection(section) || !UsableKey(key)) return 0;

  const std::vector<RawLine> before = LinesOf(bytes);
  document.Set(section, key, value);
  const std::string edited = document.Bytes();

  const auto found = document.Find(section, key);
  Check(found.has_value() && *found == value, "Find after Set does not give the value set");
  const auto reread = korvu::IniDocument(edited).Find(section, key);
  Check(reread.has_value() && *reread == value, "the written file does not read back the value");

  CheckEditedLines(before, LinesOf(edited), section, key);
  return 0;
}
