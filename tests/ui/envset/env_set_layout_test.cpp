// The group list's columns fit what they show: never narrower than the
// table makes them, and as wide as the widest heading or cell needs in the
// face it is drawn in, whatever that face's widths.
#include "ui/envset/EnvSetLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvu {
namespace {

TEST(EnvSetLayoutTest, ColumnsWidenToTheirWidestValueAndNeverNarrow) {
  const auto table = EnvSetColumns();
  const std::size_t pn = table.size() - 1;  // the balance, the last column
  std::vector<std::string> row(table.size(), "1");
  std::vector<std::vector<std::string>> rows = {row, row};
  rows[1][pn] = "-2147483648";
  rows[0][0] = "\x93\x8C\x8B\x9E\x83O\x83\x8B\x81[\x83v";  // 東京グループ, 12 bytes

  // A face whose every byte is 5 pixels wide, and one twice as wide.
  for (const int per_byte : {5, 10}) {
    SCOPED_TRACE(per_byte);
    const auto width_of = [per_byte](std::string_view text) {
      return static_cast<int>(text.size()) * per_byte;
    };
    const std::vector<int> widths = FitColumns(rows, width_of, 8);
    ASSERT_EQ(widths.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
      EXPECT_GE(widths[i], table[i].width) << i;
      EXPECT_GE(widths[i], width_of(table[i].heading) + 8) << i;
      for (const auto& r : rows) EXPECT_GE(widths[i], width_of(r[i]) + 8) << i;
    }
    EXPECT_EQ(widths[pn], std::max(table[pn].width, 11 * per_byte + 8));
  }
  // With nothing wider than the table, the table's widths.
  const std::vector<int> plain = FitColumns({}, [](std::string_view) { return 1; }, 0);
  for (std::size_t i = 0; i < table.size(); ++i) EXPECT_EQ(plain[i], table[i].width);
}

}  // namespace
}  // namespace korvu
