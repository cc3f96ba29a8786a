/*
 * Runs the settings tool's command line: it checks, lists and edits the settings file beside the
 * executable, and prints a group's history and risk figures. RunEnvSetCommand builds one Command,
 * picks a method by the first word and returns that method's exit status. Edits are staged in a
 * SettingsEdit over a freshly loaded SettingsModel, and Save is reached only when no step has
 * found a problem. Exceptions from reading or saving travel up to RunEnvSetCommand, which prints
 * them and returns the problem status. Results go to the console's Out, and refusals and usage
 * after a mistake to its Err.
 */
#include "envset/EnvSetCommand.h"

#include <algorithm>
#include <charconv>
#include <new>
#include <cstdint>
#include <optional>

#include "KorvuVersion.h"
#include "base/Convert.h"
#include "base/Env.h"
#include "base/Exceptions.h"
#include "base/Path.h"
#include "base/Sjis.h"
#include "base/SjisUtf8.h"
#include "base/Texts.h"
#include "envset/EnvSetTexts.h"
#include "envset/History.h"
#include "envset/Risk.h"
#include "envset/RiskTexts.h"
#include "envset/FileCheck.h"
#include "envset/SettingsEdit.h"
#include "envset/SettingsModel.h"
#include "ledger/SettingsBatches.h"

namespace korvu {
namespace {

// The exit statuses. An edit that changes nothing is still kDone. Findings, refused edits and
// unreadable files give kProblem, and a malformed command line or a number out of range gives
// kUsage.
constexpr int kDone = 0;
constexpr int kProblem = 1;
constexpr int kUsage = 2;

// Works because FolderOf returns a leading part of the path with its closing delimiter, which
// SettingsFilePath also relies on when it appends the file name.
std::string FileName(const std::string& path, Env& env) {
  return path.substr(FolderOf(path, env.PathDelimiters()).size());
}

// The bet type's name (単勝 … ワイド) without its padding; "" for none.
std::string_view BetTypeName(std::string_view type) {
  // Stays empty for an unknown type, and List then prints the type as it stands, without a name in
  // brackets.
  std::string_view name;
  if (type == "T") name = texts::kNameT;
  if (type == "F") name = texts::kNameF;
  if (type == "W") name = texts::kNameW;
  if (type == "U") name = texts::kNameU;
  if (type == "K") name = texts::kNameK;
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name;
}

// One run of the tool. It keeps references to env and console, so both must outlive it. Nothing
// else is carried between commands: each method that needs the settings reads the file again.
class Command {
 public:
  Command(Env& env, const FolderExists& folder_exists, Console& console)
      : env_(env), console_(console), path_(SettingsFilePath(env)) {
    // The same context goes to CheckSettingsFile and to SettingsEdit, so checking a file and
    // editing it judge values under the same separator, delimiters and folders.
    context_.decimal_separator = env.DecimalSeparator();
    context_.delimiters = std::string(env.PathDelimiters());
    context_.folder_exists = folder_exists;
    context_.settings_folder = FolderOf(path_, env.PathDelimiters());
  }

  int Check() {
    std::string bytes;
    // A missing file is not a failure here. It is passed on as absent with no bytes, and the
    // checker decides what to report about it.
    bool exists = true;
    switch (env_.ReadFile(path_, &bytes)) {
      case ReadResult::kOk:
        break;
      case ReadResult::kNotFound:
        exists = false;
        break;
      case ReadResult::kError:
        // Caught in RunEnvSetCommand, which prints the message and returns kProblem.
        throw EIniFileException(Format(texts::kCannotRead, path_));
    }
    const std::vector<Finding> findings = CheckSettingsFile(path_, bytes, exists, context_);
    const std::string file = FileName(path_, env_);
    int64_t for_pass = 0;
    for (const Finding& f : findings) {
      std::string line = file + ":" + (f.line ? IntToStr(f.line) + ":" : std::string()) + " ";
      if (!f.where.empty()) line += f.where + ": ";
      line += f.reason;
      // Marked at the end, so that a finding's line reads the same either way.
      if (f.effect == Finding::Effect::kOtherPrograms) {
        line += envtexts::kNote;
      } else {
        ++for_pass;
      }
      console_.Out(line);
    }
    if (findings.empty()) {
      console_.Out(Fill(envtexts::kNoProblems, {path_}));
      return kDone;
    }
    // The findings marked as concerning other programs. With five findings of which two are
    // marked, the summary gets 3 and 2.
    const int64_t notes = static_cast<int64_t>(findings.size()) - for_pass;
    console_.Out(Fill(envtexts::kSummary, {IntToStr(for_pass), IntToStr(notes)}));
    // Notes count as well: a file whose findings are all marked for other programs still ends with
    // this status.
    return kProblem;
  }

  int List() {
    const SettingsModel model = SettingsModel::Load(env_, path_);
    if (!model.Exists()) {
      console_.Err(Fill(envtexts::kNoSettingsFile, {path_}));
      return kProblem;
    }
    const std::string& ok = model.OKStep();
    // Only the exact text True is shown as confirm mode. Any other value is shown as automatic.
    console_.Out("[Options] OKStep=" + ok + "  " +
                 std::string(ok == "True" ? envtexts::kConfirmMode : envtexts::kAutomaticMode));
    console_.Out("[Dir] VontaroRead=" + model.VontaroRead());
    for (const GroupRow& row : model.Groups()) {
      const TGroupLedger& l = row.ledger;
      std::string type = l.Type;
      if (const std::string_view name = BetTypeName(l.Type); !name.empty()) {
        type += " (" + std::string(name) + ")";
      }
      console_.Out(Fill(envtexts::kListGroup, {row.name, IntToStr(row.line)}) +
                   (l.Active == "False" ? std::string(envtexts::kGroupOff) : std::string()));
      console_.Out("    Active=" + l.Active + "  Type=" + type +
                   "  Popularity=" + IntToStr(l.Popularity) + "  Plus=" + IntToStr(l.Plus) +
                   "  MinOdd=" + l.MinOdd + "  Maxstep=" + IntToStr(l.Maxstep));
      console_.Out(std::string(envtexts::kProgression) + Progression(l));
    }
    return kDone;
  }

  // --set, --option, --add, --reset, --remove: args after the command word.
  int Change(std::string_view command, const std::vector<std::string>& args) {
    const bool for_group = command != "--option";
    const bool group_only = command == "--reset" || command == "--remove";
    // --set needs a group and at least one assignment, --option one assignment, and the others at
    // least a group name. --reset and --remove accept nothing beyond it.
    const std::size_t least = command == "--set" ? 2 : 1;
    if (args.size() < least || (group_only && args.size() != 1)) return Usage();
    const SettingsModel model = SettingsModel::Load(env_, path_);
    SettingsEdit edit(model, context_);
    std::vector<FieldProblem> problems;
    // Collects a step's problem if it returned one. The steps below run only while the list is
    // empty, so the first refusal stops the staging.
    const auto note = [&](std::optional<FieldProblem> p) {
      if (p) problems.push_back(std::move(*p));
    };
    const std::string group = for_group ? args[0] : std::string();
    if (for_group) {
      // A name that a shell or the command line scanner dropped (an empty
      // argument) leaves a KEY=VALUE in its place.
      const std::size_t eq = group.find('=');
      // For example, --add PN=100 without a name would otherwise create a group called PN=100. A
      // name with an equals sign is refused only when the part before it is a settable key.
      if (eq != std::string::npos && !SettableGroupKey(group.substr(0, eq)).empty()) {
        note(FieldProblem{"", "Group", Fill(envtexts::kNameIsKeyValue, {group}), ""});
      }
    }
    // The group is staged before its assignments, so that the loop below can set values on a group
    // that is not in the file yet.
    if (command == "--add" && problems.empty()) note(edit.AddGroup(group));
    if (command == "--reset" && problems.empty()) note(edit.ResetProgression(group));
    if (command == "--remove" && problems.empty()) note(edit.RemoveGroup(group));
    for (std::size_t i = for_group ? 1 : 0; i < args.size() && problems.empty(); ++i) {
      // Split at the first equals sign, so a value may contain more of them: A=b=c gives key A and
      // value b=c. An empty value is passed on, but an empty key is a usage error.
      const std::size_t eq = args[i].find('=');
      // Leaving here with earlier assignments already staged does no harm, since nothing reaches
      // the file before Save.
      if (eq == std::string::npos || eq == 0) return Usage();
      const std::string key = args[i].substr(0, eq), value = args[i].substr(eq + 1);
      note(for_group ? edit.SetGroupValue(group, key, value) : edit.SetOption(key, value));
    }
    if (problems.empty()) {
      // Asked only after all assignments are staged, because any of them may supply what a new
      // group needs. Several problems can come back at once.
      for (FieldProblem& p : edit.MissingForNewGroups()) problems.push_back(std::move(p));
    }
    std::vector<std::string> notes;
    if (command == "--add" && problems.empty()) {
      // The search skips the group name, and it compares what SettableGroupKey returns instead of
      // the spelling that was typed.
      const bool pn_given = std::any_of(args.begin() + 1, args.end(), [](const std::string& a) {
        return SettableGroupKey(a.substr(0, a.find('='))) == "PN";
      });
      NewGroupStakes(edit, group, pn_given, &problems, &notes);
    }
    if (!problems.empty()) {
      for (const FieldProblem& p : problems) {
        std::string where = p.group.empty() ? std::string() : "[" + GroupLabel(p.group) + "] ";
        console_.Err(where + p.field + ": " + p.reason);
      }
      console_.Err(std::string(envtexts::kNothingSaved));
      return kProblem;
    }
    if (!edit.HasChanges()) {
      console_.Out(std::string(envtexts::kNoChange));
      return kDone;
    }
    const SaveOutcome outcome = edit.Save(env_);
    // A save refused by result is reported here from its own messages. One that fails with an
    // Exception goes to RunEnvSetCommand instead.
    if (!outcome.saved) {
      for (const std::string& line : outcome.messages) console_.Err(line);
      console_.Err(std::string(envtexts::kFileChanged));
      return kProblem;
    }
    for (const std::string& section : edit.Removed()) {
      console_.Out(std::string(envtexts::kSaved) + "[" + section + "] " +
                   std::string(envtexts::kRemoved));
      // What went with it, for the record.
      const GroupRow& row = *model.FindGroup(group);
      console_.Out(std::string(envtexts::kLost) + Progression(row.ledger));
      // The name had more than one section in the file, so the count is printed too.
      if (row.sections > 1) {
        console_.Out("    " + Fill(envtexts::kRemoveDuplicates, {IntToStr(row.sections)}));
      }
    }
    for (const SettingsEdit::Change& c : edit.Changes()) {
      console_.Out(std::string(envtexts::kSaved) + "[" + c.section + "] " + c.key + "=" + c.value);
    }
    for (const std::string& line : notes) console_.Out(line);
    return kDone;
  }

  // A new group starts with Total 0, so it stakes only with a Plus above 0,
  // which is therefore needed; a balance PN not given starts at 0, which is
  // said.
  static void NewGroupStakes(const SettingsEdit& edit, const std::string& group, bool pn_given,
                             std::vector<FieldProblem>* problems, std::vector<std::string>* notes) {
    const std::string section = GroupSection(group);
    // Stays 0 when no Plus was staged, so a missing Plus and a Plus of 0 reach the check below as
    // the same case. If several are staged, the last one counts.
    int32_t plus = 0;  // a staged value passed CheckValue: in the pass's own form
    for (const SettingsEdit::Change& c : edit.Changes()) {
      if (sjis::SameNameIgnoringCase(c.section, section) && c.key == "Plus") TryStrToInt(c.value, &plus);
    }
    if (const Verdict v = CheckStakeable(0, plus); !v.ok()) {
      problems->push_back({group, "Plus", v.problem, ""});
    }
    if (!pn_given) notes->push_back(std::string(envtexts::kPnStartsAtZero));
  }

  // The group's history from the journal beside the settings file.
  int History(const std::string& group) {
    // The settings are not loaded and the group is not looked up in them, so this method does not
    // refuse a name that the file no longer has. Printing no lines is still success.
    for (const std::string& line : HistoryLines(ReadGroupHistory(env_, path_, group), group)) {
      console_.Out(line);
    }
    return 0;
  }

  // --risk GROUP [--bankroll B] [--days D] [--races-per-day R] [--seasons N]
  // [--seed S] [--report FILE]: the risk view's figures for the group's settings as saved,
  // its balance the bankroll unless another is given, and the korvu-sim
  // command line that gives the same; with --report, korvu-sim's HTML
  // report of the same seasons written to FILE by korvu-sim.
  int Risk(const std::vector<std::string>& args) {
    // A first word starting with two hyphens is taken for an option whose group was left out, so a
    // group with such a name cannot be asked for here.
    if (args.empty() || args[0].empty() || args[0].rfind("--", 0) == 0) return Usage();
    const std::string& group = args[0];
    // One numeric option with its inclusive limits. An empty value means that it was not given,
    // which also serves to detect a repeat.
    struct Number {
      const char* option;
      int64_t least, most;
      std::optional<int64_t> value;
    };
    // The overrides below pick these rows by index, 0 for the bankroll to 4 for the seed, so a
    // change of order here must be made there too.
    Number numbers[] = {{"--bankroll", 0, INT64_C(1) << 40, {}},
                        {"--days", 1, 100'000, {}},
                        {"--races-per-day", 1, 12, {}},
                        {"--seasons", 1, kRiskMostSeasons, {}},
                        {"--seed", 0, INT64_MAX, {}}};
    std::optional<std::string> report;
    // Each turn takes an option and its value, hence the step of two.
    for (std::size_t i = 1; i < args.size(); i += 2) {
      // A second --report, or one with its file missing or empty, fails this test and matches no
      // row of the table, so it ends in the usage text.
      if (args[i] == "--report" && !report && i + 1 < args.size() && !args[i + 1].empty()) {
        report = args[i + 1];
        continue;
      }
      Number* number = nullptr;
      for (Number& n : numbers) {
        if (args[i] == n.option) number = &n;
      }
      if (number == nullptr || number->value || i + 1 >= args.size()) return Usage();
      const std::string& text = args[i + 1];
      int64_t value = 0;
      // from_chars skips no blanks and takes no plus sign, and it reports overflow as an error.
      // The end must also be reached, so 12x is refused; the test for a minus sign refuses -0,
      // which would otherwise pass as 0.
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
      const bool digits = !text.empty() && text[0] != '-' && error == std::errc() &&
                          end == text.data() + text.size();
      // For example, --races-per-day 13 is refused with a message giving the limits 1 and 12. The
      // status is that of a usage error, but the usage text is not printed.
      if (!digits || value < number->least || value > number->most) {
        console_.Err(std::string(number->option) + ": " + Fill(risktexts::kRiskBadNumber,
                                                               {text, IntToStr(number->least), IntToStr(number->most)}));
        return kUsage;
      }
      number->value = value;
    }
    const SettingsModel model = SettingsModel::Load(env_, path_);
    if (!model.Exists()) {
      console_.Err(Fill(envtexts::kNoSettingsFile, {path_}));
      return kProblem;
    }
    const GroupRow* row = model.FindGroup(group);
    if (row == nullptr) {
      console_.Err(Fill(envtexts::kNoSuchGroup, {group}));
      return kProblem;
    }
    RiskRequest request = RiskRequestFor(env_, path_, row->name, row->ledger, true);
    // Given options replace what RiskRequestFor took from the saved group. The casts to int lose
    // nothing, as the table limits days to 100,000 and races to 12.
    if (numbers[0].value) request.Bankroll = *numbers[0].value;
    if (numbers[1].value) request.Days = static_cast<int>(*numbers[1].value);
    if (numbers[2].value) request.RacesPerDay = static_cast<int>(*numbers[2].value);
    if (numbers[3].value) request.Seasons = *numbers[3].value;
    if (numbers[4].value) request.Seed = static_cast<uint64_t>(*numbers[4].value);
    // Built only after the overrides, from the final request. The figures, the printed command and
    // the report all use this one model and request, so they describe the same seasons.
    const RiskModel risk_model = RiskModelOf(request);
    const std::optional<RiskFigures> figures = ComputeRisk(request, risk_model, nullptr, nullptr);
    for (const std::string& line : RiskLines(*figures)) console_.Out(line);
    std::string command = RiskCommandText(RiskCommandLine(request, risk_model, ""));
#ifndef _WIN32
    command = Utf8ToSjis(command);  // the console's lines are Shift-JIS
#endif
    console_.Out(std::string(risktexts::kRiskSameCommand) + command);
    // The report comes last, so when it fails the figures and the command have already been
    // printed and only the status tells of the problem.
    if (report) {
      // korvu-sim writes its report of the same seasons.
      if (const std::optional<std::string> failed = WriteRiskReport(env_, request, risk_model, *report)) {
        console_.Err(*failed);
        return kProblem;
      }
      console_.Out(Fill(risktexts::kRiskReportWritten, {*report}));
    }
    return kDone;
  }

  // The answer to a malformed command: the lines Help prints, but on the error stream and with the
  // usage status.
  int Usage() {
    for (std::string_view line : envtexts::kUsage) console_.Err(line);
    return kUsage;
  }

  // --help: the usage asked for, on standard output.
  int Help() {
    for (std::string_view line : envtexts::kUsage) console_.Out(line);
    return kDone;
  }

 private:
  // Shared by List and by the record of a removed group in Change, so both show a group's
  // progression in the same form.
  static std::string Progression(const TGroupLedger& l) {
    return "Step=" + IntToStr(l.Step) + "  Total=" + IntToStr(l.Total) + "  Bet=" +
           IntToStr(l.Bet) + "  Odd=" + l.Odd + "  R=" + IntToStr(l.R) + "  PN=" + IntToStr(l.PN);
  }
  static std::string GroupLabel(const std::string& group) {
    return std::string(texts::kGroupPrefix) + group;
  }

  Env& env_;
  Console& console_;
  std::string path_;
  ValueContext context_;
};

}  // namespace

// Bound to the executable's folder, so the current directory plays no part as long as
// ExecutablePath gives a full path.
std::string SettingsFilePath(Env& env) {
  return FolderOf(env.ExecutablePath(), env.PathDelimiters()) +
         std::string(texts::kSettingsFileName);
}

int RunEnvSetCommand(const std::vector<std::string>& args, Env& env,
                     const FolderExists& folder_exists, Console& console) {
  Command command(env, folder_exists, console);
  try {
    // The fixed-form commands require an exact word count, so --check with a word after it falls
    // through to the usage text.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) return command.Help();
    if (args.size() == 1 && args[0] == "--version") {
      console.Out("KorvuEnvSet " KORVU_VERSION_TEXT);
      return kDone;
    }
    if (args.size() == 1 && args[0] == "--check") return command.Check();
    if (args.size() == 1 && args[0] == "--list") return command.List();
    // Passed on even without further words; Risk answers a missing group with the usage text
    // itself.
    if (!args.empty() && args[0] == "--risk") {
      return command.Risk(std::vector<std::string>(args.begin() + 1, args.end()));
    }
    if (args.size() == 2 && args[0] == "--history" && !args[1].empty()) {
      return command.History(args[1]);
    }
    if (!args.empty() && (args[0] == "--set" || args[0] == "--option" || args[0] == "--add" ||
                          args[0] == "--reset" || args[0] == "--remove")) {
      // The command word goes separately, so args[0] inside Change is the group name, or the first
      // assignment for --option.
      return command.Change(args[0], std::vector<std::string>(args.begin() + 1, args.end()));
    }
    // Reached by an empty command line, an unknown word or a wrong number of words.
    return command.Usage();
  } catch (const Exception& e) {
    // The settings file could not be read, or the save could not be written.
    console.Err(e.Message());
    return kProblem;
  } catch (const std::bad_alloc&) {
    // A file too large for the memory left: nothing was written.
    console.Err(texts::kOutOfMemory);
    return kProblem;
  }
}

}  // namespace korvu
