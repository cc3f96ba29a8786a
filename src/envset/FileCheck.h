// The settings program's check of a settings file: everything that would
// make a pass misbehave, each with the line it stands on, and apart from
// those the things that only other programs stumble on.
//
// Every value is judged as a pass reads it, by the pass's own reader: the
// lines as IniDocument classifies them (ScanIniLines), the first section and
// the first key of a name, each value through TIniFile's rules (ValueAsRead,
// TryInteger) and the options through LoadRun. The value as read (a pair of
// quotes dropped, the blanks inside them kept) is what the rules of
// Validation.h see.
//
// Findings that change what a pass does (Effect::kPass): a file that starts
// with a UTF-8 or UTF-16 byte-order mark (a pass refuses it), one that is
// UTF-16 or UTF-8 text rather than Shift-JIS; a line that looks like a
// section header but that the reader does not take as one (no "]", or
// something other than blanks before the "["), whose following keys then
// belong to the section before; a key before the first section; a second
// section, or a second key in a section, of a name already there (only the
// first counts); an integer key that a pass stakes or books with whose text
// is no integer by the pass's rule (it reads 0); a Type outside T, F, W, U,
// K; a Popularity outside 1 to 5; a MinOdd that does not convert or whose
// double is not above 1.0; an Active or OKStep that is neither True nor
// False; a group whose Total and Plus make a stake of 0 or less (or leave the
// 32-bit range); a group name that a pass's argument check refuses; a
// VontaroRead that is missing, relative, not an existing folder or without
// its final separator. A group without Type, Popularity or MinOdd is found
// too.
//
// Findings that concern only other programs (Effect::kOtherPrograms): a line
// with a lone CR (a pass ends the line there, as the Windows reader does;
// other programs may read it and the next as one), and R, Bb, Skip or
// Maxstep whose text is no integer (a pass reads 0 and stakes and books
// nothing by them).
//
// The check reads the file once, line by line, and keeps per section only
// what it needs: its time and memory grow with the file's size, not with the
// square of the number of groups.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "envset/SettingsModel.h"
#include "envset/Validation.h"

namespace korvu {

struct Finding {
  enum class Effect { kPass, kOtherPrograms };
  int line = 0;         // 0: the file as a whole
  std::string where;    // "[section] key", "[section]" or "" (Shift-JIS)
  std::string reason;   // Japanese with English beside it (Shift-JIS)
  Effect effect = Effect::kPass;
};

// The findings of the settings file at path, whose bytes are bytes (exists
// false: there is no file), in the order of their lines. A relative
// VontaroRead is offered as a full path from path's folder unless context
// names another settings folder.
std::vector<Finding> CheckSettingsFile(const std::string& path, std::string_view bytes,
                                       bool exists, const ValueContext& context);

// The same on a model's file.
std::vector<Finding> CheckSettings(const SettingsModel& model, const ValueContext& context);

}  // namespace korvu
