#include "envset/FileCheck.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <optional>
#include <unordered_map>
#include <utility>

#include "base/Convert.h"
#include "base/Path.h"
#include "base/RunState.h"
#include "base/Sjis.h"
#include "envset/EnvSetTexts.h"
#include "ledger/GroupKeys.h"
#include "ledger/IniDocument.h"
#include "ledger/IniFile.h"
#include "ledger/LockedSettings.h"
#include "ledger/SettingsBatches.h"

namespace korvu {
namespace {

using Effect = Finding::Effect;

// A name as the reader compares names (ASCII letters lowered).
using sjis::NameKey;

// Every key of a group (kGroupKeys) by its name as the reader compares it.
const std::array<std::string, kGroupKeys.size()>& LoweredGroupKeys() {
  static const std::array<std::string, kGroupKeys.size()> lowered = [] {
    std::array<std::string, kGroupKeys.size()> names;
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = NameKey(kGroupKeys[i].Name);
    return names;
  }();
  return lowered;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool HasEdgeBlanks(std::string_view v) { return !v.empty() && (IsBlank(v.front()) || IsBlank(v.back())); }

// Whether the bytes are UTF-8 text with at least one character beyond ASCII.
// Shift-JIS Japanese text almost never is: its lead bytes 0x81 to 0x9F are
// no UTF-8 lead bytes at all, and the others rarely find the continuation
// bytes UTF-8 wants.
bool IsUtf8Text(std::string_view bytes) {
  bool beyond_ascii = false;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t n = 0;
    uint32_t least = 0;
    if (b >= 0xC2 && b <= 0xDF) {
      n = 2, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 3, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 4, least = 0x10000;
    } else {
      return false;
    }
    if (i + n > bytes.size()) return false;
    uint32_t cp = b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
      const auto c = static_cast<unsigned char>(bytes[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    beyond_ascii = true;
    i += n;
  }
  return beyond_ascii;
}

// Whether the file looks like UTF-16 without a byte-order mark: in its first
// bytes the NULs of ASCII characters stand at every other position.
bool LooksUtf16(std::string_view bytes) {
  const std::size_t n = std::min<std::size_t>(bytes.size(), 256) / 2 * 2;
  if (n < 4) return false;
  std::size_t even = 0, odd = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (bytes[i] != '\0') continue;
    (i % 2 == 0 ? even : odd) += 1;
  }
  const std::size_t pairs = n / 2;
  return (odd * 2 >= pairs && even == 0) || (even * 2 >= pairs && odd == 0);
}

// Calls f for every line of bytes as ScanIniLines numbers and classifies
// them, a few thousand lines at a time, so that only those lines' records
// exist at once. A piece ends after an LF, where a line always ends.
template <class F>
void ForEachLine(std::string_view bytes, F&& f) {
  constexpr std::size_t kPiece = 1 << 20;
  int before = 0;
  for (std::size_t pos = 0; pos < bytes.size();) {
    std::size_t end = bytes.size();
    if (bytes.size() - pos > kPiece) {
      const std::size_t lf = bytes.find('\n', pos + kPiece);
      if (lf != std::string_view::npos) end = lf + 1;
    }
    const std::vector<IniLine> lines = ScanIniLines(bytes.substr(pos, end - pos));
    for (IniLine line : lines) {
      line.number += before;
      f(line);
    }
    before += static_cast<int>(lines.size());
    pos = end;
  }
}

// The first key line of each key name in one section: its line and its
// value as the reader parsed it (a view into the file). Most sections hold a
// few keys, looked up in a short list; a long one gets a table.
struct KeyLine {
  int line = 0;
  std::string_view value;
};

class KeyLines {
 public:
  void Clear() {
    list_.clear();
    if (!table_.empty()) table_ = {};  // a long section's table goes with it
  }
  // The first key named name (its NameKey), null when there is none.
  const KeyLine* FindByKey(std::string_view key) const { return FindKey(key); }
  const KeyLine* Find(std::string_view name) const { return FindKey(NameKey(name)); }
  // Records the key unless one of its name is there already; returns the
  // first one's line.
  int Add(std::string_view name, int line, std::string_view value) {
    std::string key = NameKey(name);
    if (const KeyLine* first = FindKey(key)) return first->line;
    if (table_.empty() && list_.size() < kListed) {
      const uint64_t head = Head(key);
      list_.push_back({head, std::move(key), KeyLine{line, value}});
    } else {
      if (table_.empty()) {
        for (Listed& k : list_) table_.emplace(std::move(k.key), k.line);
        list_.clear();
      }
      table_.emplace(std::move(key), KeyLine{line, value});
    }
    return line;
  }

 private:
  static constexpr std::size_t kListed = 32;
  // The first bytes of a key and its length, compared before the key itself.
  static uint64_t Head(std::string_view key) {
    uint64_t head = key.size();
    for (std::size_t i = 0; i < key.size() && i < 7; ++i) {
      head |= uint64_t{static_cast<unsigned char>(key[i])} << (8 * (i + 1));
    }
    return head;
  }
  const KeyLine* FindKey(std::string_view key) const {
    const uint64_t head = Head(key);
    for (const Listed& k : list_) {
      if (k.head == head && k.key == key) return &k.line;
    }
    if (table_.empty()) return nullptr;
    const auto it = table_.find(std::string(key));
    return it == table_.end() ? nullptr : &it->second;
  }
  struct Listed {
    uint64_t head;
    std::string key;
    KeyLine line;
  };
  std::vector<Listed> list_;
  std::unordered_map<std::string, KeyLine> table_;
};

// The first section of a name, as the line scan found it: what a pass reads.
struct Section {
  std::string name;      // as the file spells it
  int header = 0;        // its header's line
  std::size_t begin = 0; // where its header line starts in the file
  KeyLines keys;
};

// [Options] or [Dir] as found, for the options' checks after the scan.
struct OptionSection {
  int header = 0;
  int key_line = 0;          // the line of OKStep or VontaroRead, 0 when missing
  std::string_view bytes;    // the section, header to end
};

class Checker {
 public:
  Checker(const std::string& path, std::string_view bytes, bool exists, ValueContext context)
      : path_(path), bytes_(bytes), exists_(exists), context_(std::move(context)) {
    if (context_.settings_folder.empty()) {
      context_.settings_folder = FolderOf(path_, context_.delimiters);
    }
  }

  std::vector<Finding> Run() {
    if (!exists_) {
      Add(0, "", Fill(envtexts::kNoSettingsFile, {path_}));
      return std::move(findings_);
    }
    // A file in another encoding: a pass reads nothing of it as meant, so
    // nothing else is judged.
    const std::string start(bytes_.substr(0, 3));
    if (StartsWithByteOrderMark(start)) {
      const bool utf8 = start.rfind("\xEF\xBB\xBF", 0) == 0;
      Add(1, "", Fill(envtexts::kByteOrderMark, {utf8 ? "UTF-8" : "UTF-16"}));
      return std::move(findings_);
    }
    if (LooksUtf16(bytes_)) {
      Add(1, "", std::string(envtexts::kUtf16));
      return std::move(findings_);
    }
    utf8_ = IsUtf8Text(bytes_);
    // About one header per fifteen lines of forty bytes.
    headers_.reserve(bytes_.size() / 600 + 16);

    ForEachLine(bytes_, [this](const IniLine& line) { Scan(line); });
    EndSection(bytes_.size());
    CheckOptions();
    std::stable_sort(findings_.begin(), findings_.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return std::move(findings_);
  }

 private:
  void Add(int line, std::string where, std::string reason, Effect effect = Effect::kPass) {
    findings_.push_back({line, std::move(where), std::move(reason), effect});
  }

  std::size_t OffsetOf(const IniLine& line) const {
    return static_cast<std::size_t>(line.text.data() - bytes_.data());
  }

  // The section that the keys of the line being scanned belong to, shown.
  std::string CurrentSectionShown() const {
    if (current_) return "[" + section_.name + "]";
    return std::string(envtexts::kNoSection);
  }

  void Scan(const IniLine& line) {
    if (line.lone_cr) {
      Add(line.number, "", std::string(envtexts::kLoneCr), Effect::kOtherPrograms);
    }
    if (utf8_ && !utf8_reported_ &&
        std::any_of(line.text.begin(), line.text.end(),
                    [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
      utf8_reported_ = true;
      Add(line.number, "", std::string(envtexts::kUtf8));
    }
    switch (line.kind) {
      case IniLine::Kind::kSection:
        StartSection(line);
        return;
      case IniLine::Kind::kComment:
        return;
      case IniLine::Kind::kKey:
      case IniLine::Kind::kOther:
        break;
    }
    if (NotAHeader(line)) return;
    if (line.kind != IniLine::Kind::kKey) return;
    if (!any_section_) {
      Add(line.number, std::string(line.name), std::string(envtexts::kKeyOutsideSection));
      return;
    }
    if (!current_) return;  // a later section of a name: reported at its header
    const int first = section_.keys.Add(line.name, line.number, line.value);
    if (first != line.number) {
      Add(line.number, "[" + section_.name + "] " + std::string(line.name),
          Fill(envtexts::kSecondKey, {IntToStr(first)}));
    }
  }

  // A line that holds a "[" before any "=" and is no header (no "]", or
  // other text before the "["): the reader goes on with the section before.
  bool NotAHeader(const IniLine& line) {
    const std::string_view text = line.text;
    if (text.find('[') == std::string_view::npos) return false;  // most lines
    std::size_t first = 0;
    while (first < text.size() && IsBlank(text[first])) ++first;
    std::size_t open = std::string_view::npos;
    for (std::size_t i = first; i < text.size() && text[i] != '='; i += sjis::CharLength(text, i)) {
      if (text[i] == '[') {
        open = i;
        break;
      }
    }
    if (open == std::string_view::npos) return false;
    std::string_view reason;
    if (open == first) {
      reason = envtexts::kNoClosingBracket;  // a "]" would have made it a header
    } else {
      bool closed = false;
      for (std::size_t i = open; i < text.size(); i += sjis::CharLength(text, i)) {
        closed = closed || text[i] == ']';
      }
      if (!closed) return false;
      reason = envtexts::kTextBeforeBracket;
    }
    Add(line.number, "", Fill(reason, {CurrentSectionShown()}));
    return true;
  }

  void StartSection(const IniLine& line) {
    EndSection(OffsetOf(line));
    any_section_ = true;
    const auto [it, added] = headers_.emplace(NameKey(line.name), line.number);
    if (!added) {
      Add(line.number, "[" + std::string(line.name) + "]",
          Fill(envtexts::kSecondSection, {IntToStr(it->second)}));
      current_ = false;
      return;
    }
    current_ = true;
    section_.name.assign(line.name);
    section_.header = line.number;
    section_.begin = OffsetOf(line);
    section_.keys.Clear();
  }

  // The first section of its name ends where the next header's line starts
  // (end): a pass reads its keys from these bytes alone.
  void EndSection(std::size_t end) {
    if (!current_) return;
    current_ = false;
    const std::string_view bytes = bytes_.substr(section_.begin, end - section_.begin);
    std::string group;
    if (IsGroupSection(section_.name, &group)) {
      CheckGroup(group);
    } else if (sjis::SameNameIgnoringCase(section_.name, "Options")) {
      options_ = {section_.header, LineOf(section_.keys.Find("OKStep")), bytes};
    } else if (sjis::SameNameIgnoringCase(section_.name, "Dir")) {
      dir_ = {section_.header, LineOf(section_.keys.Find("VontaroRead")), bytes};
    }
  }

  static int LineOf(const KeyLine* key) { return key ? key->line : 0; }

  // reason, with a word about the blanks when the value as read has blanks
  // at an end (only quotes keep them).
  static std::string WithBlanks(std::string reason, std::string_view value) {
    if (HasEdgeBlanks(value)) reason += envtexts::kBlanksKept;
    return reason;
  }

  // A group's keys, each read from its first key line by the reader's
  // rules (TIniFile::ValueAsRead, TIniFile::TryInteger), as LoadRun reads
  // it; a missing integer key reads 0, LoadRun's default.
  void CheckGroup(const std::string& group) {
    const Section& s = section_;
    // Each of the group's keys looked up once, by its name in lower case.
    std::array<const KeyLine*, kGroupKeys.size()> found{};
    for (std::size_t i = 0; i < found.size(); ++i) found[i] = s.keys.FindByKey(LoweredGroupKeys()[i]);
    const auto find = [&](std::string_view key) -> const KeyLine* {
      for (std::size_t i = 0; i < found.size(); ++i) {
        const std::string_view name = kGroupKeys[i].Name;
        if (name.size() == key.size() && name[0] == key[0] && name == key) return found[i];
      }
      return nullptr;
    };
    const auto line_of = [&](std::string_view key) {
      const KeyLine* k = find(key);
      return k ? k->line : s.header;
    };
    const auto where = [&](std::string_view key) { return "[" + s.name + "] " + std::string(key); };
    const auto present = [&](std::string_view key) { return find(key) != nullptr; };
    const auto text = [&](std::string_view key) {
      const KeyLine* k = find(key);
      return k ? TIniFile::ValueAsRead(k->value) : std::string();
    };
    // Whether a present key's text converts; *value is what a pass reads.
    const auto integer = [&](std::string_view key, int32_t* value) {
      *value = 0;
      if (!present(key)) return true;
      if (TIniFile::TryInteger(text(key), value)) return true;
      *value = 0;
      return false;
    };

    if (const Verdict v = CheckGroupName(group); !v.ok()) Add(s.header, "[" + s.name + "]", v.problem);
    int32_t value = 0;
    // The integer keys a pass stakes or books with, then those it reads and
    // uses for nothing (R it replaces by $r at once).
    for (const GroupKey& row : kGroupKeys) {
      if (row.IsText() || row.Unused) continue;
      const std::string_view key = row.Name;
      if (integer(key, &value)) continue;
      Add(line_of(key), where(key), Fill(envtexts::kReadsAsDefault, {text(key)}));
    }
    for (const GroupKey& row : kGroupKeys) {
      if (row.IsText() || !row.Unused) continue;
      const std::string_view key = row.Name;
      if (integer(key, &value)) continue;
      Add(line_of(key), where(key), Fill(envtexts::kUnusedNotInteger, {text(key)}),
          Effect::kOtherPrograms);
    }
    // A text key as read against its rule; missing: the reason given, if any.
    const auto check_text = [&](std::string_view key, std::string_view missing) {
      if (!present(key)) {
        if (!missing.empty()) Add(s.header, where(key), std::string(missing));
        return;
      }
      const std::string read = text(key);
      if (const Verdict v = CheckStoredValue(key, read, context_); !v.ok()) {
        Add(line_of(key), where(key), WithBlanks(v.problem, read));
      }
    };
    check_text("Active", {});  // missing: the group is on, as meant
    check_text("Type", envtexts::kMissingType);
    int32_t popularity = 0;
    if (!present("Popularity")) {
      Add(s.header, where("Popularity"), std::string(envtexts::kMissingPopularity));
    } else if (integer("Popularity", &popularity) && (popularity < 1 || popularity > 5)) {
      Add(line_of("Popularity"), where("Popularity"),
          Fill(envtexts::kPopularityRange, {IntToStr(popularity)}));
    }
    check_text("MinOdd", envtexts::kMissingMinOdd);
    int32_t total = 0, plus = 0;
    // An unreadable Total or Plus is found above already.
    if (integer("Total", &total) && integer("Plus", &plus)) {
      if (const Verdict v = CheckStakeable(total, plus); !v.ok()) {
        Add(line_of("Plus"), where("Plus"), v.problem);
      }
    }
  }

  void CheckOptions() {
    TRunState run;
    run.SettingsPath = path_;
    if (options_.key_line != 0) {
      LoadRun(run, IniDocument(options_.bytes));
      if (const Verdict v = CheckStoredValue("OKStep", run.OKStep, context_); !v.ok()) {
        Add(options_.key_line, "[Options] OKStep", WithBlanks(v.problem, run.OKStep));
      }
    }
    if (dir_.key_line == 0) {
      Add(dir_.header, "[Dir] VontaroRead", std::string(envtexts::kMissingVontaroRead));
      return;
    }
    LoadRun(run, IniDocument(dir_.bytes));
    if (const Verdict v = CheckStoredValue("VontaroRead", run.VontaroRead, context_); !v.ok()) {
      Add(dir_.key_line, "[Dir] VontaroRead", WithBlanks(v.problem, run.VontaroRead));
    }
  }

  const std::string& path_;
  const std::string_view bytes_;
  const bool exists_;
  ValueContext context_;

  bool utf8_ = false, utf8_reported_ = false;
  bool any_section_ = false;
  bool current_ = false;  // the lines scanned belong to section_, a first section
  Section section_;
  std::unordered_map<std::string, int> headers_;  // every section name's first header line
  OptionSection options_, dir_;
  std::vector<Finding> findings_;
};

}  // namespace

std::vector<Finding> CheckSettingsFile(const std::string& path, std::string_view bytes,
                                       bool exists, const ValueContext& context) {
  return Checker(path, bytes, exists, context).Run();
}

std::vector<Finding> CheckSettings(const SettingsModel& model, const ValueContext& context) {
  return CheckSettingsFile(model.Path(), model.Bytes(), model.Exists(), context);
}

}  // namespace korvu
