/*
 * Maps a display field to its edit box name by using the enum value as a table index.
 */
#include "base/DisplayFields.h"

namespace korvu {

std::string_view FieldName(Field field) {
  // Must keep the order of Field; a name left out would shift later ones and leave the last empty.
  static constexpr std::array<std::string_view, kFieldCount> kNames = {
      "Edit_g",      "Edit_j",      "Edit_JJ",     "Edit_r",      "Edit_RR",
      "Edit_T",      "Edit_h",      "Edit_preBet", "Edit_preOdd", "Edit_Total1",
      "Edit_Step",   "Edit_Popu",   "Edit_mOdd",   "Edit_maxStep", "Edit_PN",
      "Edit_han",    "Edit_Total2", "Edit_hai",    "Edit_Type",   "Edit_nextBet",
      "Edit_Total3", "Edit_nextOdd", "Edit_Plus",  "Edit_nStep"};
  return kNames[static_cast<std::size_t>(field)];
}

}  // namespace korvu
