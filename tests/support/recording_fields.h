// A display-field sink for tests: records every write in order, so a test
// sees which fields were written, with which text, and in what sequence.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/DisplayFields.h"

namespace korvu {

class RecordingFields : public DisplayFields {
 public:
  void Set(Field field, std::string text) override {
    log.emplace_back(field, text);
    DisplayFields::Set(field, std::move(text));
  }
  std::vector<Field> Order() const {
    std::vector<Field> order;
    for (const auto& entry : log) order.push_back(entry.first);
    return order;
  }
  std::vector<std::pair<Field, std::string>> log;
};

}  // namespace korvu
