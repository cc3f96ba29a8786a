// The vote instruction file that hands a committed stake to the betting
// program.
//
// Two Shift-JIS lines, each ending in CR LF, in the file VontaroRead + $g + $r
// + ".INS". The file is written under a temporary name that does not end in
// ".INS", flushed, and renamed into place, so the betting program never sees a
// partial file; a failure leaves no file behind. The two steps are apart, so
// that a commit can prepare the file before it books the stake and place it
// after.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvu {

class Env;
struct TRunState;

// The file's bytes; sets InstructionBase and InstructionLine. Raises
// EConvertError when $r is not an integer.
std::string BuildVoteInstruction(TRunState& run);

// The file written whole under its temporary name (the file's name and
// ".tmp") and flushed: what is left to do is to rename it into place.
struct PreparedInstruction {
  std::string name, temporary;
};

// The temporary name of the instruction file name.
std::string TemporaryInstructionName(const std::string& name);

// Builds the file and writes it under its temporary name, flushed. Raises
// EConvertError, EFCreateError ("ファイル %s を作成できません") or EWriteError
// ("ストリームへの書き込みエラー"); then no temporary file is left.
PreparedInstruction PrepareVoteInstruction(TRunState& run, Env& env);
// Renames the prepared file into place and flushes its folder. Raises
// EFCreateError when it cannot take its name, EWriteError when the folder
// cannot be flushed (the file is then taken away again); either way nothing
// is in place and no temporary file is left.
void PlaceVoteInstruction(Env& env, const PreparedInstruction& prepared);
// Removes a prepared file that is not to be placed.
void DiscardVoteInstruction(Env& env, const PreparedInstruction& prepared);

// Prepares and places the file at once.
void WriteVoteInstruction(TRunState& run, Env& env);

// The text list's line rule: the text split at every CR LF, lone CR and lone
// LF (a NUL byte ends it), no empty last line after a final break.
std::vector<std::string> SplitTextLines(std::string_view text);
// Every line followed by CR LF.
std::string JoinTextLines(const std::vector<std::string>& lines);

}  // namespace korvu
