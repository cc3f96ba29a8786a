/*
 * Turns the bytes of a race file into a RaceTable and cuts its races into days. ParseRaces settles
 * the encoding first, lets SplitRecords cut the raw bytes into fields, reads the column layout
 * from the first record, and then checks and converts the rows one by one. Header names are
 * compared in UTF-8, while the values stored in a Race are Shift-JIS. Bad input ends the work with
 * a UsageError that names the path and, where one applies, the line. SplitDays works on the
 * finished table and relies on its file order.
 */
#include "sim/RaceCsv.h"

#include <fstream>
#include <sstream>

#include "base/SjisUtf8.h"

namespace korvu::sim {
namespace {

enum class Column { kOther, kOdds, kResult, kDay };

// Changes ASCII letters only and ignores the locale. The bytes of a multi-byte UTF-8 character are
// all 0x80 or above, so Japanese names pass through unchanged.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// The column a header name stands for (name in UTF-8).
Column ColumnNamed(std::string_view name) {
  const std::string n = Lower(name);
  if (n == "odds" || n == "\xE3\x82\xAA\xE3\x83\x83\xE3\x82\xBA") return Column::kOdds;  // オッズ
  if (n == "result" || n == "\xE7\xB5\x90\xE6\x9E\x9C") return Column::kResult;  // 結果
  if (n == "day" || n == "date" || n == "\xE6\x97\xA5" ||                        // 日
      n == "\xE6\x97\xA5\xE4\xBB\x98" || n == "\xE9\x96\x8B\xE5\x82\xAC\xE6\x97\xA5") {  // 日付, 開催日
    return Column::kDay;
  }
  return Column::kOther;
}

const char* ColumnTitle(Column c) {
  switch (c) {
    case Column::kOdds: return "odds";
    case Column::kResult: return "result";
    case Column::kDay: return "day";
    default: return "";
  }
}

struct Field {
  std::string text;  // as in the file
  bool quoted = false;
};

struct Record {
  // The line on which the record starts; a quoted field may carry the record over several lines.
  int line = 0;
  std::vector<Field> fields;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Splits the text into records. The delimiters are ASCII, and no Shift-JIS
// trail byte is a comma, a quote, CR or LF, so both encodings split alike.
std::vector<Record> SplitRecords(const std::string& path, std::string_view text) {
  std::vector<Record> records;
  std::size_t i = 0;
  int line = 1;
  const auto fail = [&](int at, const std::string& what) {
    throw UsageError(path + ":" + std::to_string(at) + ": " + what);
  };
  while (i < text.size()) {
    // A blank line or a comment line is skipped whole.
    std::size_t end = text.find('\n', i);
    if (end == std::string_view::npos) end = text.size();
    std::string_view whole = text.substr(i, end - i);
    if (!whole.empty() && whole.back() == '\r') whole.remove_suffix(1);
    std::size_t first = 0;
    while (first < whole.size() && IsBlank(whole[first])) ++first;
    // Tested only where a record would start, so a # or an empty line inside a quoted field stays
    // part of that field.
    if (first == whole.size() || whole[first] == '#') {
      // May step one past the end when the last line has no line feed; the loop condition then
      // ends the scan.
      i = end + 1;
      ++line;
      continue;
    }

    Record record;
    record.line = line;
    for (;;) {
      Field field;
      while (i < text.size() && IsBlank(text[i])) ++i;
      if (i < text.size() && text[i] == '"') {
        field.quoted = true;
        // line moves on while a quoted field spans lines, so the opening line is kept for the
        // message about a missing closing quote.
        const int opened = line;
        ++i;
        for (;;) {
          if (i >= text.size()) fail(opened, "a quoted field is never closed");
          if (text[i] == '"') {
            // Two quotes in a row stand for one and do not close the field: "a""b" gives a"b.
            if (i + 1 < text.size() && text[i + 1] == '"') {
              field.text += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          // Line breaks inside quotes belong to the text but must still be counted, or the line
          // numbers of later messages would be too low.
          if (text[i] == '\n') ++line;
          field.text += text[i++];
        }
        while (i < text.size() && IsBlank(text[i])) ++i;
        if (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
          fail(line, "column " + std::to_string(record.fields.size() + 1) +
                         ": text after the closing quote");
        }
      } else {
        // A bare field ends at a comma, a line feed, or a CR that belongs to a line end. Any other
        // CR stays in the text, where ParseRaces rejects it in an odds or result column.
        while (i < text.size() && text[i] != ',' && text[i] != '\n' &&
               !(text[i] == '\r' && (i + 1 == text.size() || text[i + 1] == '\n'))) {
          field.text += text[i++];
        }
        while (!field.text.empty() && IsBlank(field.text.back())) field.text.pop_back();
      }
      record.fields.push_back(std::move(field));
      // After a comma another field is read even if nothing follows, so "2.1," gives two fields,
      // the second one empty.
      if (i < text.size() && text[i] == ',') {
        ++i;
        continue;
      }
      if (i < text.size() && text[i] == '\r') ++i;
      if (i < text.size() && text[i] == '\n') ++i;
      ++line;
      break;
    }
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace

// The lead byte gives the length n, and lo and hi bound the second byte; later bytes may be 0x80
// to 0xBF. The narrower bounds shut out overlong forms (E0 80 80), surrogates (ED A0 80) and
// values above U+10FFFF (F4 90 80 80). Empty and plain ASCII input count as UTF-8.
bool IsUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 3;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    // A sequence cut off by the end of the input is not well formed; this test also keeps the loop
    // below inside the bytes.
    if (i + n > bytes.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      const auto c = static_cast<unsigned char>(bytes[i + k]);
      if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return false;
    }
    i += n;
  }
  return true;
}

RaceTable ParseRaces(const std::string& path, std::string_view bytes) {
  RaceTable table;
  table.Utf8 = IsUtf8(bytes);
  // Left in place, the mark would stick to the first field, and a header name there would not be
  // recognized.
  if (table.Utf8 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  const auto utf8 = [&](const std::string& text) {
    return table.Utf8 ? text : SjisToUtf8(text);
  };

  std::vector<Record> records = SplitRecords(path, bytes);
  if (records.empty()) throw UsageError(path + ": no races in the file");

  // The header names the columns.
  std::vector<Column> columns;
  std::size_t start = 0;
  bool header = false;
  // One known name is enough to make the first row a header. A row with none is taken as data, and
  // its field count then decides the layout.
  for (const Field& f : records[0].fields) {
    if (ColumnNamed(utf8(f.text)) != Column::kOther) header = true;
  }
  if (header) {
    for (const Field& f : records[0].fields) columns.push_back(ColumnNamed(utf8(f.text)));
    start = 1;
    const auto count = [&](Column c) {
      int n = 0;
      for (Column k : columns) n += k == c;
      return n;
    };
    for (Column c : {Column::kOdds, Column::kResult, Column::kDay}) {
      if (count(c) > 1) {
        throw UsageError(path + ":" + std::to_string(records[0].line) + ": the header names the " +
                         ColumnTitle(c) + " column twice");
      }
    }
    // The day column may be missing, but each race needs odds and a result.
    for (Column c : {Column::kOdds, Column::kResult}) {
      if (count(c) == 0) {
        throw UsageError(path + ":" + std::to_string(records[0].line) + ": the header has no " +
                         ColumnTitle(c) + " column");
      }
    }
  } else {
    const std::size_t n = records[0].fields.size();
    if (n == 2) {
      columns = {Column::kOdds, Column::kResult};
    } else if (n == 3) {
      columns = {Column::kDay, Column::kOdds, Column::kResult};
    } else {
      throw UsageError(path + ":" + std::to_string(records[0].line) + ": " + std::to_string(n) +
                       " columns; a row without a header holds odds,result or day,odds,result");
    }
  }
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (columns[c] == Column::kOdds) table.OddsColumn = static_cast<int>(c + 1);
    if (columns[c] == Column::kResult) table.ResultColumn = static_cast<int>(c + 1);
    if (columns[c] == Column::kDay) table.HasDay = true;
  }

  for (std::size_t r = start; r < records.size(); ++r) {
    const Record& record = records[r];
    const std::string where = path + ":" + std::to_string(record.line) + ": ";
    // The first record sets the width for all rows, so columns can index the fields of each row
    // without a further check.
    if (record.fields.size() != columns.size()) {
      throw UsageError(where + std::to_string(record.fields.size()) + " columns, expected " +
                       std::to_string(columns.size()));
    }
    Race race;
    race.Line = record.line;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      // Other columns are passed over unchecked; they may be empty or hold blanks.
      if (columns[c] == Column::kOther) continue;
      const Field& f = record.fields[c];
      const std::string column = "column " + std::to_string(c + 1) + " (" + ColumnTitle(columns[c]) + ")";
      const std::string value = table.Utf8 ? Utf8ToSjis(f.text) : f.text;
      // The day label is just compared with its neighbours and does not become a pass argument, so
      // the checks below do not apply to it.
      if (columns[c] == Column::kDay) {
        race.Day = value;
        continue;
      }
      if (f.text.empty()) throw UsageError(where + column + ": empty");
      for (char ch : f.text) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative, fall under
        // the 0x20 test and make Japanese text look like control characters.
        const auto b = static_cast<unsigned char>(ch);
        if (b <= 0x20 || b == 0x7F || ch == '"') {
          throw UsageError(where + column + ": '" + utf8(f.text) +
                           "' holds a blank, a control character or a quote, which no pass "
                           "argument can hold");
        }
      }
      // Converts the Shift-JIS value back and compares; a character that did not survive the trip
      // is refused here instead of reaching a pass altered.
      if (table.Utf8 && SjisToUtf8(value) != f.text) {
        throw UsageError(where + column + ": '" + f.text + "' has characters outside Shift-JIS");
      }
      (columns[c] == Column::kOdds ? race.Odds : race.Result) = value;
    }
    table.Races.push_back(std::move(race));
  }
  // Reached when the file holds a header and no rows.
  if (table.Races.empty()) throw UsageError(path + ": no races in the file");
  return table;
}

RaceTable ReadRaces(const std::string& path) {
  // Binary mode keeps the bytes as they are, so the encoding test and the CR handling see the real
  // file.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw UsageError(path + ": cannot be read");
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return ParseRaces(path, bytes.str());
}

// With a day column, a day is a run of equal neighbouring labels, so a label that returns after
// another one starts a new day. Without it the races are cut by count: 30 races at 12 per day give
// 12, 12 and 6. races_per_day must be at least 1, or i would not advance.
std::vector<int> SplitDays(const std::string& path, const RaceTable& table, int races_per_day) {
  std::vector<int> days;
  const auto& races = table.Races;
  for (std::size_t i = 0; i < races.size();) {
    std::size_t j = i + 1;
    if (table.HasDay) {
      while (j < races.size() && races[j].Day == races[i].Day) ++j;
      if (j - i > static_cast<std::size_t>(kMaxRacesPerDay)) {
        // Names the line of the first race beyond the limit; the test above guarantees that this
        // index exists.
        throw UsageError(path + ":" + std::to_string(races[i + kMaxRacesPerDay].Line) +
                         ": race 13 of one day; a day closes after race 12");
      }
    } else {
      j = std::min(races.size(), i + static_cast<std::size_t>(races_per_day));
    }
    days.push_back(static_cast<int>(j - i));
    i = j;
  }
  return days;
}

}  // namespace korvu::sim
