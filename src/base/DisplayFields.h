// The 24 display fields: what a pass reports for the window to show.
//
// The logic writes texts into named fields as it goes and never reads them
// back; the window shows each one in the edit box of the same name. The sink
// is virtual so that tests can watch the order in which fields are written.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace korvu {

enum class Field : std::size_t {
  // The arguments, as passed.
  Edit_g,        // $g, the group
  Edit_j,        // $j, the course (instruction line 1)
  Edit_JJ,       // $J, shown only
  Edit_r,        // $r, the race to bet on
  Edit_RR,       // $R, the race of the previous stake
  Edit_T,        // $T, the text of both instruction lines
  Edit_h,        // $h, the previous stake's result
  // The group's ledger as loaded.
  Edit_preBet,   // Bet, the previous stake
  Edit_preOdd,   // Odd, its odds; after a hit, $h (the payout odds)
  Edit_Total1,   // Total before the judgement
  Edit_Step,     // Step before the judgement
  Edit_Popu,     // Popularity, the rank staked on
  Edit_mOdd,     // MinOdd, the odds floor
  Edit_maxStep,  // Maxstep, shown only (it caps nothing)
  Edit_PN,       // PN, the balance: as loaded, then after the judgement
  // The judgement of the previous stake.
  Edit_han,      // the judgement: 的中, 返還, Skip, 未判定, 不的中, or empty
  Edit_Total2,   // Total after the judgement
  Edit_hai,      // the payout, on a hit only
  // The next stake.
  Edit_Type,     // the bet type's name, its first 6 bytes
  Edit_nextBet,  // the stake; or "なし" (none) when no odds are offered
  Edit_Total3,   // Total with the stake added
  Edit_nextOdd,  // the odds at the group's position, as passed (before the floor)
  Edit_Plus,     // Plus, the profit the progression aims at
  Edit_nStep,    // Step after the stake
};
inline constexpr std::size_t kFieldCount = 24;

// The field's name as the window's edit box bears it ("Edit_g").
std::string_view FieldName(Field field);

class DisplayFields {
 public:
  virtual ~DisplayFields() = default;
  virtual void Set(Field field, std::string text) {
    texts_[static_cast<std::size_t>(field)] = std::move(text);
  }
  // For the window: the field's current text.
  const std::string& Text(Field field) const {
    return texts_[static_cast<std::size_t>(field)];
  }

 private:
  std::array<std::string, kFieldCount> texts_;
};

}  // namespace korvu
