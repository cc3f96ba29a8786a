#include "output/VoteInstruction.h"

#include "base/Convert.h"
#include "base/DurableFile.h"
#include "base/Env.h"
#include "base/Exceptions.h"
#include "base/RunState.h"
#include "base/Texts.h"

namespace korvu {
namespace {

constexpr std::size_t kAmountWidth = 9;
constexpr std::size_t kTrailerBlanks = 46;
constexpr std::string_view kGap = "   ";

}  // namespace

std::vector<std::string> SplitTextLines(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::string JoinTextLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string BuildVoteInstruction(TRunState& run) {
  const TGroupLedger& ledger = run.Ledger;
  run.InstructionBase = run.VontaroRead + run.Arg_g + run.Arg_r;

  std::string line = run.Arg_g + " " + run.Arg_T + " " + std::string(texts::kVoteCaption) + " " +
                     run.Arg_j + std::string(kGap);
  // The race is written as passed; only its value decides the leading blank.
  if (StrToInt(run.Arg_r) <= 9) line += " ";
  line += run.Arg_r + "R ";
  line += run.TypeName + " " + (ledger.Type == "F" ? std::string("T") : ledger.Type) +
          IntToStr(ledger.Popularity) + std::string(kGap);
  const std::string amount = IntToStr(run.NextStake);
  if (amount.size() < kAmountWidth) line.append(kAmountWidth - amount.size(), ' ');
  line += amount;
  run.InstructionLine = line;
  std::vector<std::string> list = SplitTextLines(line);

  run.InstructionLine = run.Arg_g + " " + run.Arg_T + " " + std::string(texts::kVoteWord) +
                        std::string(kTrailerBlanks, ' ');
  list = SplitTextLines(JoinTextLines(list) + run.InstructionLine);
  return JoinTextLines(list);
}

std::string TemporaryInstructionName(const std::string& name) { return name + ".tmp"; }

PreparedInstruction PrepareVoteInstruction(TRunState& run, Env& env) {
  const std::string bytes = BuildVoteInstruction(run);
  PreparedInstruction prepared;
  prepared.name = run.InstructionBase + ".INS";
  const auto cannot_create = [&prepared] {
    throw EFCreateError(Format(texts::kCannotCreate, prepared.name));
  };
  if (env.IsWriteProtected(prepared.name)) cannot_create();

  // Written under a name that does not end in ".INS" and renamed into place:
  // the betting program sees the whole file or none. The name is fixed, so
  // the leftover of a killed pass is overwritten by the next pass of the
  // group and race.
  prepared.temporary = TemporaryInstructionName(prepared.name);
  auto file = env.NewWritableFile(prepared.temporary, std::string());
  if (!file) cannot_create();
  bool written = file->Append(bytes) && file->Sync();
  written = file->Close() && written;
  if (!written) {
    env.RemoveFile(prepared.temporary);
    throw EWriteError(std::string(texts::kStreamWriteError));
  }
  return prepared;
}

void PlaceVoteInstruction(Env& env, const PreparedInstruction& prepared) {
  if (!env.RenameFile(prepared.temporary, prepared.name)) {
    env.RemoveFile(prepared.temporary);
    throw EFCreateError(Format(texts::kCannotCreate, prepared.name));
  }
  if (!env.SyncFolderOf(prepared.name)) {
    // Not known to be on the disk: take it back rather than report a
    // failure while the betting program may still pick the file up. An
    // older file of the name is not written back: to a program that
    // watches the folder it would look like a new order.
    UndoReplace(env, prepared.name, prepared.temporary, nullptr);
    throw EWriteError(std::string(texts::kStreamWriteError));
  }
}

void DiscardVoteInstruction(Env& env, const PreparedInstruction& prepared) {
  env.RemoveFile(prepared.temporary);
}

void WriteVoteInstruction(TRunState& run, Env& env) {
  PlaceVoteInstruction(env, PrepareVoteInstruction(run, env));
}

}  // namespace korvu
