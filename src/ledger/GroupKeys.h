// The fourteen keys of a group's section "Group" + $g, described once.
//
// Each row names a key as the settings file spells it, the ledger member it
// fills, what a pass reads for it when it is missing, what a group the
// settings program adds starts with, whether the settings program lets the
// user set it, whether a pass books it (the progression), whether a reset
// of the progression puts it back to a new group's value, and whether the
// pass stakes with it at all. The rows stand in the order a pass reads the
// keys and writes a whole section. Every program that reads, writes, checks
// or compares a group's keys takes them from here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/GroupLedger.h"

namespace korvu {

class IniDocument;

struct GroupKey {
  std::string_view Name;
  std::string TGroupLedger::*Text = nullptr;  // a text member, or
  int32_t TGroupLedger::*Number = nullptr;    // an integer member
  // A new group's value; empty: the user has to give it.
  std::string_view NewGroupValue;
  bool Settable = false;     // set by the user in the settings program
  bool Progression = false;  // booked by a pass: a save is planned on these
  bool Reset = false;        // put back to NewGroupValue by a reset of the progression
  bool Unused = false;       // read by a pass and then used for nothing
  bool IsText() const { return Text != nullptr; }
};

// The defaults a pass asks the reader for, for a missing key: a blank for a
// text (which the reader gives without its trailing blanks: empty), 0 for an
// integer.
inline constexpr std::string_view kMissingText = " ";
inline constexpr int32_t kMissingInteger = 0;

// clang-format off
inline constexpr std::array<GroupKey, 14> kGroupKeys = {{
    // name        text member            integer member             new    settable progression reset  unused
    {"Active",     &TGroupLedger::Active, nullptr,                   "True", true,  false,      false, false},
    {"Type",       &TGroupLedger::Type,   nullptr,                   "",     true,  false,      false, false},
    {"Popularity", nullptr,               &TGroupLedger::Popularity, "",     true,  false,      false, false},
    {"Bb",         nullptr,               &TGroupLedger::Bb,         "0",    true,  false,      false, true},
    {"R",          nullptr,               &TGroupLedger::R,          "0",    false, true,       false, true},
    {"Step",       nullptr,               &TGroupLedger::Step,       "0",    false, true,       true,  false},
    {"Total",      nullptr,               &TGroupLedger::Total,      "0",    false, true,       true,  false},
    {"Bet",        nullptr,               &TGroupLedger::Bet,        "0",    false, true,       true,  false},
    {"Odd",        &TGroupLedger::Odd,    nullptr,                   "0.0",  false, true,       true,  false},
    {"Plus",       nullptr,               &TGroupLedger::Plus,       "",     true,  false,      false, false},
    {"Skip",       nullptr,               &TGroupLedger::Skip,       "0",    true,  false,      false, true},
    {"MinOdd",     &TGroupLedger::MinOdd, nullptr,                   "",     true,  false,      false, false},
    {"Maxstep",    nullptr,               &TGroupLedger::Maxstep,    "0",    true,  false,      false, true},
    {"PN",         nullptr,               &TGroupLedger::PN,         "0",    true,  true,       false, false},
}};
// clang-format on

// The row of a key named exactly so; null for any other name.
const GroupKey* FindGroupKey(std::string_view name);

// The key's value in the ledger as the settings file holds it (an integer
// in decimal).
std::string KeyValue(const TGroupLedger& ledger, const GroupKey& key);

// A reset of the progression: the keys marked Reset back to a new group's
// values (Step, Total, Bet 0, Odd 0.0), the balance and everything else
// kept; what was still to be won back is given up. The settings program's
// reset writes exactly these keys, and the simulator's reset rule applies
// the same to the ledger it carries.
void ResetProgression(TGroupLedger& ledger);

// The ledger of group $g as a pass reads it from the settings file's bytes
// (every missing key as the reader's default).
TGroupLedger ReadGroupLedger(const IniDocument& file, std::string_view group);

}  // namespace korvu
