// The vote instruction file that hands a committed stake to the betting
// program.
//
// Two Shift-JIS lines, each ending in CR LF, in the file VontaroRead + $g + $r
// + ".INS". The file is written under a temporary name that does not end in
// ".INS", flushed, and renamed into place, so the betting program never sees a
// partial file; a failure leaves no file behind.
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

// Builds and writes the file. Raises EConvertError, EFCreateError
// ("ファイル %s を作成できません") or EWriteError ("ストリームへの書き込みエラー").
void WriteVoteInstruction(TRunState& run, Env& env);

// The text list's line rule: the text split at every CR LF, lone CR and lone
// LF (a NUL byte ends it), no empty last line after a final break.
std::vector<std::string> SplitTextLines(std::string_view text);
// Every line followed by CR LF.
std::string JoinTextLines(const std::vector<std::string>& lines);

}  // namespace korvu
