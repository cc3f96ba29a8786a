// The group list's columns fit what they show: never narrower than the
// table makes them, and as wide as the widest heading or cell needs in the
// face it is drawn in, whatever that face's widths. On a screen of more dots
// per inch the table grows by dpi / 96 and keeps its arrangement: controls
// that stand apart still do, those that touch or overlap still do, and
// every control stays in the client area.
#include "ui/envset/EnvSetLayout.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

bool Overlap(const LayoutRect& a, const LayoutRect& b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
         b.top < a.top + a.height;
}
// How the two rectangles meet along one axis: 1 when a ends where b begins
// (or b where a), 0 when they stand apart on it or overlap.
int Touch(int a_begin, int a_end, int b_begin, int b_end) {
  return a_end == b_begin || b_end == a_begin ? 1 : 0;
}

TEST(EnvSetLayoutTest, ScaledForTheScreensDotsPerInchKeepsTheArrangement) {
  const auto table = EnvSetControls();
  const EnvWindowLayout& window = EnvSetWindow();

  // At 96 dpi nothing changes by a pixel.
  const std::vector<EnvControl> same = Scaled(table, kTableDpi);
  ASSERT_EQ(same.size(), table.size());
  for (std::size_t i = 0; i < table.size(); ++i) EXPECT_EQ(same[i].rect, table[i].rect) << i;
  EXPECT_EQ(Scaled(window, kTableDpi).client_width, window.client_width);
  EXPECT_EQ(Scaled(window, kTableDpi).client_height, window.client_height);
  const std::vector<EnvColumn> same_columns = Scaled(EnvSetColumns(), kTableDpi);
  for (std::size_t i = 0; i < same_columns.size(); ++i) {
    EXPECT_EQ(same_columns[i].width, EnvSetColumns()[i].width) << i;
  }

  struct Case {
    int dpi, client_width, client_height, font_height;
  } cases[] = {{120, 975, 750, 15}, {144, 1170, 900, 18}, {192, 1560, 1200, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    const EnvWindowLayout w = Scaled(window, c.dpi);
    EXPECT_EQ(w.client_width, c.client_width);
    EXPECT_EQ(w.client_height, c.client_height);
    EXPECT_EQ(w.font.height, c.font_height);
    EXPECT_EQ(w.font.face, window.font.face);

    const std::vector<EnvControl> scaled = Scaled(table, c.dpi);
    ASSERT_EQ(scaled.size(), table.size());
    int touching = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
      const LayoutRect &a = table[i].rect, &sa = scaled[i].rect;
      // Everything else of the row stays.
      EXPECT_EQ(scaled[i].kind, table[i].kind);
      EXPECT_EQ(scaled[i].tab_order, table[i].tab_order);
      EXPECT_EQ(scaled[i].page, table[i].page);
      // Each length grows by the scale, to within the rounding of its edges.
      EXPECT_LE(std::abs(sa.width * kTableDpi - a.width * c.dpi), kTableDpi) << i;
      EXPECT_LE(std::abs(sa.height * kTableDpi - a.height * c.dpi), kTableDpi) << i;
      EXPECT_GE(sa.left, 0);
      EXPECT_LE(sa.left + sa.width, w.client_width) << i;
      EXPECT_LE(sa.top + sa.height, w.client_height) << i;
      for (std::size_t j = i + 1; j < table.size(); ++j) {
        const LayoutRect &b = table[j].rect, &sb = scaled[j].rect;
        EXPECT_EQ(Overlap(sa, sb), Overlap(a, b)) << i << ", " << j;
        const int across = Touch(a.left, a.left + a.width, b.left, b.left + b.width);
        const int down = Touch(a.top, a.top + a.height, b.top, b.top + b.height);
        EXPECT_EQ(Touch(sa.left, sa.left + sa.width, sb.left, sb.left + sb.width), across) << i << ", " << j;
        EXPECT_EQ(Touch(sa.top, sa.top + sa.height, sb.top, sb.top + sb.height), down) << i << ", " << j;
        touching += across + down;
      }
    }
    EXPECT_GT(touching, 0);  // the table has edges that meet, and they still do

    // The columns' edges scale: their sum is the scaled sum.
    int sum = 0, scaled_sum = 0;
    const std::vector<EnvColumn> columns = Scaled(EnvSetColumns(), c.dpi);
    for (std::size_t i = 0; i < columns.size(); ++i) {
      sum += EnvSetColumns()[i].width;
      scaled_sum += columns[i].width;
      EXPECT_EQ(scaled_sum, ScaledLength(sum, c.dpi)) << i;
    }
    // FitColumns starts from the scaled widths.
    const std::vector<int> fitted = FitColumns({}, [](std::string_view) { return 1; }, 0, c.dpi);
    for (std::size_t i = 0; i < columns.size(); ++i) EXPECT_EQ(fitted[i], columns[i].width) << i;
  }
}

}  // namespace
}  // namespace korvu
