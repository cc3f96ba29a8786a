/*
 * Checks a loaded settings file and returns its findings sorted by line. Checker first scans the
 * raw lines, which fills sections_ with the first section of each name and its keys' lines. The
 * group and option checks then take values from the model and line numbers from sections_, so the
 * scan has to come first. Names are looked up in sections_ without regard to case.
 */
#include "envset/FileCheck.h"

#include <algorithm>
#include <array>
#include <optional>

#include "base/Convert.h"
#include "base/Sjis.h"
#include "envset/EnvSetTexts.h"
#include "ledger/IniDocument.h"
#include "ledger/SettingsBatches.h"

namespace korvu {
namespace {

constexpr std::array<std::string_view, 10> kIntegerKeys = {
    "Popularity", "Bb", "R", "Step", "Total", "Bet", "Plus", "Skip", "Maxstep", "PN"};

bool Same(std::string_view a, std::string_view b) { return sjis::SameNameIgnoringCase(a, b); }

// One section as the file holds it: its header's line and the first line of
// every key name in it.
struct SectionLines {
  std::string name;
  int header = 0;
  std::vector<std::pair<std::string, int>> keys;  // first occurrence of each name

  // The result is also used as a truth value by the callers, so 0 means that the section has no
  // such key.
  int LineOf(std::string_view key) const {
    for (const auto& [k, line] : keys) {
      if (Same(k, key)) return line;
    }
    return 0;
  }
};

class Checker {
 public:
  Checker(const SettingsModel& model, const ValueContext& context)
      : model_(model), context_(context) {}

  std::vector<Finding> Run() {
    // Ends here, so a missing file gives this one finding and not a missing VontaroRead as well.
    if (!model_.Exists()) {
      Add(0, "", Fill(envtexts::kNoSettingsFile, {model_.Path()}));
      return findings_;
    }
    ScanStructure();
    for (const GroupRow& row : model_.Groups()) CheckGroup(row);
    CheckOptions();
    std::stable_sort(findings_.begin(), findings_.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return findings_;
  }

 private:
  void Add(int line, std::string where, std::string reason) {
    findings_.push_back({line, std::move(where), std::move(reason)});
  }

  const SectionLines* Section(std::string_view name) const {
    for (const SectionLines& s : sections_) {
      if (Same(s.name, name)) return &s;
    }
    return nullptr;
  }

  // Lone CRs, second sections and second keys; the first section of every
  // name with its keys' lines.
  void ScanStructure() {
    // The section whose keys are being read: none before the first section
    // and in a second one.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // An index, as a pointer into sections_ would dangle once push_back moves the elements.
    std::size_t current = kNone;
    for (const IniLine& line : ScanIniLines(model_.Bytes())) {
      if (line.lone_cr) Add(line.number, "", std::string(envtexts::kLoneCr));
      if (line.kind == IniLine::Kind::kSection) {
        if (const SectionLines* first = Section(line.name)) {
          Add(line.number, "[" + std::string(line.name) + "]",
              Fill(envtexts::kSecondSection, {IntToStr(first->header)}));
          // Without this, the keys that follow would be counted as keys of the section read
          // before.
          current = kNone;
        } else {
          current = sections_.size();
          sections_.push_back({std::string(line.name), line.number, {}});
        }
      } else if (line.kind == IniLine::Kind::kKey && current != kNone) {
        SectionLines& section = sections_[current];
        if (const int first = section.LineOf(line.name)) {
          Add(line.number, "[" + section.name + "] " + std::string(line.name),
              Fill(envtexts::kSecondKey, {IntToStr(first)}));
        } else {
          section.keys.emplace_back(std::string(line.name), line.number);
        }
      }
    }
  }

  void CheckGroup(const GroupRow& row) {
    const SectionLines* lines = Section(row.section);
    const int header = lines ? lines->header : row.line;
    // A key with no line of its own is reported at the section's header, so that the finding still
    // points into the group.
    const auto line_of = [&](std::string_view key) {
      const int line = lines ? lines->LineOf(key) : 0;
      return line ? line : header;
    };
    const auto where = [&](std::string_view key) { return "[" + row.section + "] " + std::string(key); };
    const auto present = [&](std::string_view key) { return model_.Raw(row.section, key).has_value(); };

    if (const Verdict v = CheckGroupName(row.name); !v.ok()) {
      Add(header, "[" + row.section + "]", v.problem);
    }
    // An absent key is passed over here; only a value that is there but does not read as an
    // integer is a finding.
    for (std::string_view key : kIntegerKeys) {
      if (!present(key) || model_.ReadsAsInteger(row.section, key, nullptr)) continue;
      Add(line_of(key), where(key),
          Fill(envtexts::kReadsAsDefault, {*model_.Raw(row.section, key)}));
    }
    const TGroupLedger& l = row.ledger;
    // Active may be absent; Type, Popularity and MinOdd below may not.
    if (present("Active")) {
      if (const Verdict v = CheckValue("Active", l.Active, context_); !v.ok()) {
        Add(line_of("Active"), where("Active"), v.problem);
      }
    }
    if (!present("Type")) {
      Add(header, where("Type"), std::string(envtexts::kMissingType));
    } else if (const Verdict v = CheckValue("Type", l.Type, context_); !v.ok()) {
      Add(line_of("Type"), where("Type"), v.problem);
    }
    // A value such as abc was already reported by the integer loop, so the range is tested only
    // for one that reads as an integer: 7 gives a finding, 5 does not.
    if (!present("Popularity")) {
      Add(header, where("Popularity"), std::string(envtexts::kMissingPopularity));
    } else if (model_.ReadsAsInteger(row.section, "Popularity", nullptr) &&
               (l.Popularity < 1 || l.Popularity > 5)) {
      Add(line_of("Popularity"), where("Popularity"),
          Fill(envtexts::kPopularityRange, {IntToStr(l.Popularity)}));
    }
    if (!present("MinOdd")) {
      Add(header, where("MinOdd"), std::string(envtexts::kMissingMinOdd));
    } else if (const Verdict v = CheckValue("MinOdd", l.MinOdd, context_); !v.ok()) {
      Add(line_of("MinOdd"), where("MinOdd"), v.problem);
    }
  }

  void CheckOptions() {
    const SectionLines* options = Section("Options");
    const SectionLines* dir = Section("Dir");
    // OKStep may be absent without a finding.
    if (model_.Raw("Options", "OKStep")) {
      if (const Verdict v = CheckValue("OKStep", model_.OKStep(), context_); !v.ok()) {
        Add(options ? options->LineOf("OKStep") : 0, "[Options] OKStep", v.problem);
      }
    }
    if (!model_.Raw("Dir", "VontaroRead")) {
      Add(dir ? dir->header : 0, "[Dir] VontaroRead", std::string(envtexts::kMissingVontaroRead));
    } else if (const Verdict v = CheckValue("VontaroRead", model_.VontaroRead(), context_);
               !v.ok()) {
      Add(dir ? dir->LineOf("VontaroRead") : 0, "[Dir] VontaroRead", v.problem);
    }
  }

  // Both are references, so the model and the context must outlive the Checker; CheckSettings uses
  // it within a single call.
  const SettingsModel& model_;
  const ValueContext& context_;
  std::vector<SectionLines> sections_;
  std::vector<Finding> findings_;
};

}  // namespace

std::vector<Finding> CheckSettings(const SettingsModel& model, const ValueContext& context) {
  return Checker(model, context).Run();
}

}  // namespace korvu
