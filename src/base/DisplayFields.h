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
  Edit_g, Edit_j, Edit_JJ, Edit_r, Edit_RR, Edit_T, Edit_h,
  Edit_preBet, Edit_preOdd, Edit_Total1, Edit_Step, Edit_Popu, Edit_mOdd,
  Edit_maxStep, Edit_PN,
  Edit_han, Edit_Total2, Edit_hai,
  Edit_Type, Edit_nextBet, Edit_Total3, Edit_nextOdd, Edit_Plus, Edit_nStep,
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
