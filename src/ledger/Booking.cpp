#include "ledger/Booking.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "base/CommandLine.h"
#include "base/Convert.h"
#include "base/Env.h"
#include "base/Exceptions.h"
#include "base/RunState.h"
#include "base/Texts.h"
#include "ledger/GroupKeys.h"
#include "ledger/IniDocument.h"
#include "ledger/Journal.h"
#include "ledger/LockedSettings.h"
#include "ledger/SettingsBatches.h"
#include "output/VoteInstruction.h"

namespace korvu {
namespace {

constexpr std::string_view kProgram = "korvu";
const std::string kDirSection = "Dir";
// The arguments that make a pass: the group, the race data, the result and
// the 25 odds.
constexpr int kIdentityArguments = 32;

// What a confirm-mode commit compares: the group's fourteen keys and the
// last pass it booked (kGroupKeys, then kLastPassKey), and the folder its
// instruction file goes to.

std::string Shown(const std::optional<std::string>& value) { return value ? *value : "-"; }

// A row of this pass for the journal, with the group's keys as document
// holds them.
JournalRow PassRow(Env& env, const TRunState& run, JournalKind kind, const IniDocument& document) {
  JournalRow row;
  row.Time = env.LocalTime();
  row.Program = std::string(kProgram);
  row.Group = run.Arg_g;
  row.Kind = kind;
  row.Race = run.Arg_r;
  row.PreviousRace = run.Arg_RR;
  row.Result = run.Arg_h;
  row.Settled = run.Settled;
  if (run.Settled == texts::kHit) {
    row.Payout = IntToStr(run.Payout);
  } else if (run.GivenBack != 0) {
    row.Payout = IntToStr(run.GivenBack);
  }
  TakeLedgerKeys(document, run.SectionName, &row);
  return row;
}

// The stake's columns: only a row of a computed stake has them.
void TakeStake(const TRunState& run, JournalRow* row) {
  row->Odds = run.Ledger.Odd;
  row->Stake = IntToStr(run.NextStake);
}

// Whether the batch of journal rows reached the settings file in document.
// The file is replaced whole, so one row tells for all: a pass's row by the
// group's LastPass, which it wrote; a removal by the section, which must be
// gone; a save of the settings program by the group's ledger keys, which
// must be as the row holds them (a save of settings alone, which leaves them
// as they were, and a save of the options cannot tell, and count as
// arrived).
bool BatchArrived(const std::vector<JournalRow>& batch, const IniDocument& document) {
  for (const JournalRow& row : batch) {
    if (row.Group.empty()) continue;
    const std::string section = GroupSection(row.Group);
    switch (row.Kind) {
      case JournalKind::kCommit:
      case JournalKind::kDayEnd:
        return document.Find(section, kLastPassKey).value_or(std::string()) == row.LastPass;
      case JournalKind::kRemoved:
        if (IniDocument(document.Bytes()).RemoveSection(section) != 0) return false;
        break;
      case JournalKind::kSettings: {
        JournalRow now;
        TakeLedgerKeys(document, section, &now);
        if (now.R != row.R || now.Step != row.Step || now.Total != row.Total ||
            now.Bet != row.Bet || now.Odd != row.Odd || now.PN != row.PN) {
          return false;
        }
        break;
      }
      default:
        break;
    }
  }
  return true;
}

}  // namespace

std::string PassIdentityOf(const TCommandLine& command_line) {
  // FNV-1a over every argument's length and bytes.
  uint64_t hash = 0xcbf29ce484222325u;
  const auto mix = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= 0x100000001b3u;
  };
  for (int i = 1; i <= kIdentityArguments; ++i) {
    const std::string& argument = command_line.At(i);
    const uint64_t length = argument.size();
    for (int b = 0; b < 8; ++b) mix(static_cast<unsigned char>(length >> (8 * b)));
    for (char c : argument) mix(static_cast<unsigned char>(c));
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

void RecoverJournal(Env& env, Journal& journal, const IniDocument& document,
                    const std::string& program) {
  const std::vector<JournalRow>& batch = journal.LastBatch();
  if (batch.empty()) return;
  const bool arrived = BatchArrived(batch, document);
  std::vector<JournalRow> rows;
  const auto note_row = [&](const JournalRow& of, JournalKind kind, std::string_view note) {
    JournalRow row;
    row.Time = env.LocalTime();
    row.Program = program;
    row.Group = of.Group;
    row.Kind = kind;
    row.Instruction = of.Instruction;
    if (!of.Group.empty()) TakeLedgerKeys(document, GroupSection(of.Group), &row);
    row.Note = Format(note, std::to_string(of.Number));
    rows.push_back(std::move(row));
  };
  if (!arrived) {
    for (const JournalRow& row : batch) note_row(row, JournalKind::kVoid, texts::kVoidNote);
  }
  const JournalRow& last = batch.back();
  if (last.Kind == JournalKind::kCommit && !last.Instruction.empty()) {
    // A commit killed before its instruction file was renamed into place
    // leaves the file under its temporary name.
    const std::string temporary = TemporaryInstructionName(last.Instruction);
    std::string ignored;
    if (env.ReadFile(temporary, &ignored) == ReadResult::kOk) {
      if (arrived) note_row(last, JournalKind::kUnplaced, texts::kUnplacedNote);
      env.RemoveFile(temporary);
    }
  }
  if (!rows.empty()) journal.Append(std::move(rows));
}

BookingJournal::BookingJournal(Env& env, const LockedSettings& settings, std::string program)
    : env_(env),
      settings_(settings),
      program_(std::move(program)),
      document_(settings.Document()),
      journal_(env, JournalPathFor(settings.Target()), program_, settings.Target()) {
  journal_.Open(document_);
  RecoverJournal(env_, journal_, document_, program_);
}

uint64_t BookingJournal::Append(std::vector<JournalRow> rows) {
  const uint64_t first = journal_.NextNumber();
  journal_.Append(std::move(rows));
  return first;
}

void BookingJournal::AppendQuietly(std::vector<JournalRow> rows) {
  try {
    Append(std::move(rows));
  } catch (...) {
    // The step's failure is what its caller shows; a booking row left
    // without its note is found void by the next step.
  }
}

void BookingJournal::NoteQuietly(const std::vector<std::string>& groups, JournalKind kind,
                                 const std::string& note) {
  try {
    std::string bytes;
    const ReadResult read = env_.ReadFile(settings_.Target(), &bytes);
    const IniDocument now(read == ReadResult::kOk ? bytes : std::string());
    std::vector<JournalRow> rows;
    for (const std::string& group : groups) {
      JournalRow row;
      row.Time = env_.LocalTime();
      row.Program = program_;
      row.Group = group;
      row.Kind = kind;
      if (!group.empty()) TakeLedgerKeys(now, GroupSection(group), &row);
      row.Note = note;
      rows.push_back(std::move(row));
    }
    AppendQuietly(std::move(rows));
  } catch (...) {
  }
}

PassLedger::PassLedger(Env& env) : env_(env) {}
PassLedger::~PassLedger() = default;

void PassLedger::Load(TRunState& run) {
  held_ = std::make_unique<LockedSettings>(env_, run.SettingsPath, LockedSettings::Need::kToRead);
  const IniDocument& document = held_->Document();
  LoadRun(run, document);
  read_.clear();
  for (const GroupKey& key : kGroupKeys) {
    read_.emplace_back(std::string(key.Name), document.Find(run.SectionName, key.Name));
  }
  read_.emplace_back(std::string(kLastPassKey), document.Find(run.SectionName, kLastPassKey));
  read_.emplace_back("VontaroRead", document.Find("Dir", "VontaroRead"));
}

void PassLedger::Release() { held_.reset(); }

bool PassLedger::IsRepeat(const TRunState& run) const {
  for (const auto& [key, value] : read_) {
    if (key == kLastPassKey) return value && IdentityOf(*value) == run.PassIdentity;
  }
  return false;
}

std::unique_ptr<LockedSettings> PassLedger::Lock(TRunState& run) {
  if (held_) return std::move(held_);
  auto settings =
      std::make_unique<LockedSettings>(env_, run.SettingsPath, LockedSettings::Need::kToWrite);
  const IniDocument& document = settings->Document();
  std::string changed;
  for (const auto& [key, value] : read_) {
    const std::string& section = key == "VontaroRead" ? kDirSection : run.SectionName;
    const std::optional<std::string> now = document.Find(section, key);
    if (now == value) continue;
    if (!changed.empty()) changed += ", ";
    changed += key + ": " + Shown(value) + " -> " + Shown(now);
  }
  if (changed.empty()) return settings;
  const std::string message = Format(Format(texts::kSectionChanged, run.SectionName), changed);
  try {
    BookingJournal journal(env_, *settings, std::string(kProgram));
    JournalRow row = PassRow(env_, run, JournalKind::kRefused, journal.Document());
    TakeStake(run, &row);
    row.Note = message;
    journal.Append({std::move(row)});
  } catch (...) {
    // The refusal is what the user must see; a journal that cannot take its
    // row is found by the next step.
  }
  throw ERefused(message);
}

std::string PassLedger::RecordRepeat(TRunState& run) {
  const std::unique_ptr<LockedSettings> settings = Lock(run);
  BookingJournal journal(env_, *settings, std::string(kProgram));
  const std::string message = Format(texts::kRepeatPass, run.SectionName);
  JournalRow row = PassRow(env_, run, JournalKind::kRepeat, journal.Document());
  row.Note = message;
  journal.Append({std::move(row)});
  return message;
}

void PassLedger::SaveDayEnd(TRunState& run, DayEndKind kind) {
  const std::unique_ptr<LockedSettings> settings = Lock(run);
  settings->CheckWritable();
  // The edited copy first: what can run out of memory comes before any
  // write, the journal's included.
  IniDocument document = settings->Document();
  SetSavedKeys(document, run, DayEndKeys(kind));
  BookingJournal journal(env_, *settings, std::string(kProgram));
  document.Set(run.SectionName, kLastPassKey,
               LastPassValue(journal.NextNumber(), run.PassIdentity));
  const uint64_t number = journal.Append({PassRow(env_, run, JournalKind::kDayEnd, document)});
  try {
    settings->Replace(document.Bytes());
  } catch (...) {
    journal.NoteQuietly({run.Arg_g}, JournalKind::kVoid, Format(texts::kVoidNote, std::to_string(number)));
    throw;
  }
}

void PassLedger::Commit(TRunState& run) {
  const std::unique_ptr<LockedSettings> settings = Lock(run);
  settings->CheckWritable();
  // The edited copy first: what can run out of memory comes before any
  // write, the journal's included.
  IniDocument document = settings->Document();
  SetSavedKeys(document, run, CommitKeys());
  BookingJournal journal(env_, *settings, std::string(kProgram));
  document.Set(run.SectionName, kLastPassKey,
               LastPassValue(journal.NextNumber(), run.PassIdentity));

  // First the instruction file, whole under its temporary name: when it
  // cannot be written, nothing is booked.
  PreparedInstruction prepared;
  try {
    prepared = PrepareVoteInstruction(run, env_);
  } catch (...) {
    JournalRow row = PassRow(env_, run, JournalKind::kRefused, journal.Document());
    TakeStake(run, &row);
    row.Instruction = run.InstructionBase.empty() ? std::string() : run.InstructionBase + ".INS";
    row.Note = CurrentFailureMessage();
    journal.AppendQuietly({std::move(row)});
    throw;
  }

  // Then the booking: its row, then the settings file.
  JournalRow row = PassRow(env_, run, JournalKind::kCommit, document);
  TakeStake(run, &row);
  row.Instruction = prepared.name;
  uint64_t number = 0;
  try {
    number = journal.Append({std::move(row)});
    settings->Replace(document.Bytes());
  } catch (...) {
    DiscardVoteInstruction(env_, prepared);
    if (number != 0) {
      journal.NoteQuietly({run.Arg_g}, JournalKind::kVoid,
                          Format(texts::kVoidNote, std::to_string(number)));
    }
    throw;
  }

  // Last the instruction file's rename; when it fails the booking is taken
  // back, byte for byte.
  try {
    PlaceVoteInstruction(env_, prepared);
  } catch (...) {
    if (settings->PutBack()) {
      journal.NoteQuietly({run.Arg_g}, JournalKind::kRolledBack, std::string(texts::kRolledBackNote));
    } else {
      journal.NoteQuietly({run.Arg_g}, JournalKind::kUnplaced,
                          Format(texts::kUnplacedNote, std::to_string(number)));
    }
    throw;
  }
}

}  // namespace korvu
