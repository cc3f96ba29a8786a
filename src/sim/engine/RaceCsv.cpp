/*
 * Turns the bytes of a race file into checked races and groups them into days. Bytes pass from
 * ReadFileBytes through FromUtf16 into a RaceReader, whose constructor settles the encoding and
 * the column layout from the first record. Its Next then takes one record from NextRecord, checks
 * the values and converts them. A cursor and a line counter, shared by the constructor and Next,
 * move forward through the text, so a reader serves a single pass. ParseRaces drains a reader into
 * a table for SplitDays, while DayReader pulls from a reader day by day. Bad input ends in a
 * UsageError that names the path.
 */
#include "sim/engine/RaceCsv.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/Convert.h"
#include "base/SjisUtf8.h"
#include "ledger/MoneyRules.h"
#include "sim/common/Console.h"

namespace korvu::sim {
namespace {

// Folds ASCII letters alone, without the locale: the bytes of a multi-byte UTF-8 character are all
// 0x80 or above and pass through unchanged.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Writes one code point as one to four bytes; U+30AA, for instance, becomes E3 82 AA. It does not
// test for surrogates, so the caller has to refuse them first, as FromUtf16 does.
void AppendUtf8(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    *out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out += static_cast<char>(0xC0 | (cp >> 6));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out += static_cast<char>(0xE0 | (cp >> 12));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (cp >> 18));
    *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

bool IsUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    std::size_t n;
    // The range allowed for the second byte of a sequence. Some lead bytes narrow it below; later
    // bytes use the full 0x80 to 0xBF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 3;
      // E0 followed by less than A0 would be an overlong form of a code point that fits in two
      // bytes.
      if (b == 0xE0) lo = 0xA0;
      // ED followed by A0 or more would encode a surrogate, D800 to DFFF.
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 4;
      // F0 followed by less than 90 would be an overlong form of a code point below 0x10000.
      if (b == 0xF0) lo = 0x90;
      // F4 followed by 90 or more would lie above U+10FFFF, the last code point.
      if (b == 0xF4) hi = 0x8F;
    } else {
      // Refused as a lead: a stray continuation byte (80 to BF), C0 and C1, which could start only
      // overlong forms, and F5 and up.
      return false;
    }
    // A sequence cut off by the end of the text is refused here, before the loop reads its bytes.
    if (i + n > bytes.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      const auto c = static_cast<unsigned char>(bytes[i + k]);
      if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return false;
    }
    i += n;
  }
  return true;
}

std::string FromUtf16(const std::string& path, std::string bytes) {
  bool little;
  if (bytes.rfind("\xFF\xFE", 0) == 0) {
    little = true;
  } else if (bytes.rfind("\xFE\xFF", 0) == 0) {
    little = false;
  } else {
    return bytes;
  }
  if (bytes.size() % 2 != 0) throw UsageError(path + ": UTF-16 with an odd number of bytes");
  std::string out;
  out.reserve(bytes.size());
  // Reads the two bytes at i as one unit in the file's byte order. The even length checked above
  // keeps i + 1 inside the text.
  const auto unit = [&](std::size_t i) {
    const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<uint32_t>(little ? a | (b << 8) : (a << 8) | b);
  };
  // Starts at 2 to leave the byte-order mark out of the result.
  for (std::size_t i = 2; i < bytes.size(); i += 2) {
    uint32_t cp = unit(i);
    // A high surrogate is joined with the unit after it if that is a low one: D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of i passes over the low half,
    // which would otherwise be refused as lone.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < bytes.size()) {
      const uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    // A joined pair is at least 0x10000 by now, so what is left in this range is a high half
    // without its partner or a low half on its own.
    if (cp >= 0xD800 && cp <= 0xDFFF) {
      throw UsageError(path + ": UTF-16 with a lone surrogate at byte " + std::to_string(i));
    }
    AppendUtf8(cp, &out);
  }
  return out;
}

std::string ReadFileBytes(const std::string& path) {
  // 読み込めません
  const auto unreadable = [&] {
    return UsageError(path + ": cannot be read (\xE8\xAA\xAD\xE3\x81\xBF\xE8\xBE\xBC\xE3\x82\x81\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93)");
  };
  // A folder opens on some systems and reads as nothing: it is no file.
  std::error_code error;
  if (std::filesystem::is_directory(NativePath(path), error)) throw unreadable();
  std::ifstream in(NativePath(path), std::ios::binary);
  if (!in) throw unreadable();
  std::string bytes;
  char buffer[1 << 16];
  // The last read usually comes up short and fails, yet still delivers bytes, hence the gcount
  // test. With 70000 bytes the first read gives 65536 and the second fails with the remaining
  // 4464, which must be kept.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  // A read that failed part way (an I/O error) is not the end of the file.
  if (in.bad()) throw unreadable();
  return bytes;
}

void CheckArgumentText(const std::string& where, std::string_view bytes, const std::string& shown) {
  if (bytes.empty()) throw UsageError(where + ": empty");
  for (char ch : bytes) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would count
    // as control characters.
    const auto b = static_cast<unsigned char>(ch);
    if (b <= 0x20 || b == 0x7F || ch == '"') {
      throw UsageError(where + ": '" + shown +
                       "' holds a blank, a control character or a quote, which no pass "
                       "argument can hold");
    }
  }
}

bool CheckResultCode(const std::string& where, const std::string& result, const std::string& shown,
                     bool lenient) {
  Extended v = 0;
  // False means that there is nothing to object to here: a known code, a text that is no number,
  // or a number above 0.9. So "2.4" returns false, while "0.5" is refused, or returns true under
  // lenient.
  if (ResultCodeOf(result) != ResultCode::kNone || !TryStrToFloat(result, '.', &v) || v > 0.9L) {
    return false;
  }
  if (!lenient) {
    // は korvu の結果コードではなく 0.9 を超えてもいません
    throw UsageError(
        where + ": '" + shown +
        "' \xE3\x81\xAF korvu \xE3\x81\xAE\xE7\xB5\x90\xE6\x9E\x9C\xE3\x82\xB3\xE3\x83\xBC"
        "\xE3\x83\x89\xE3\x81\xA7\xE3\x81\xAF\xE3\x81\xAA\xE3\x81\x8F 0.9 \xE3\x82\x92\xE8"
        "\xB6\x85\xE3\x81\x88\xE3\x81\xA6\xE3\x82\x82\xE3\x81\x84\xE3\x81\xBE\xE3\x81\x9B"
        "\xE3\x82\x93; is none of korvu's result codes (0.0 miss, -1.0 refund, -10.0 skip, "
        "-5.0 not judged) and not above 0.9: korvu would book it as no result at all "
        "(write a miss as 0.0; --lenient keeps such rows as korvu takes them)");
  }
  return true;
}

// path_ is declared before bytes_ and so is initialised first; FromUtf16 must be given the member,
// as the parameter has been moved from by then.
RaceReader::RaceReader(std::string path, std::string bytes, bool lenient)
    : path_(std::move(path)), bytes_(FromUtf16(path_, std::move(bytes))), lenient_(lenient) {
  // Decided once for the whole file, after any UTF-16 has become UTF-8. A single malformed
  // sequence makes every field count as Shift-JIS.
  utf8_ = IsUtf8(bytes_);
  if (utf8_ && bytes_.rfind("\xEF\xBB\xBF", 0) == 0) at_ = 3;

  std::vector<Field> first;
  int first_line = 0;
  if (!NextRecord(&first_line, &first)) {
    throw UsageError(path_ + ": no races in the file");
  }
  // Compares in UTF-8 with ASCII case folded, so that one set of names serves both encodings.
  const auto named = [&](const std::string& text) {
    const std::string n = Lower(Utf8Of(text));
    if (n == "odds" || n == "\xE3\x82\xAA\xE3\x83\x83\xE3\x82\xBA") return Column::kOdds;  // オッズ
    if (n == "result" || n == "\xE7\xB5\x90\xE6\x9E\x9C") return Column::kResult;  // 結果
    if (n == "day" || n == "date" || n == "\xE6\x97\xA5" ||                        // 日
        n == "\xE6\x97\xA5\xE4\xBB\x98" || n == "\xE9\x96\x8B\xE5\x82\xAC\xE6\x97\xA5") {  // 日付, 開催日
      return Column::kDay;
    }
    return Column::kOther;
  };
  const auto title = [](Column c) {
    return c == Column::kOdds ? "odds" : c == Column::kResult ? "result" : "day";
  };
  bool header = false;
  // One recognised name is enough to make the row a header; the loop below then insists on odds
  // and result.
  for (const Field& f : first) header |= named(f.text) != Column::kOther;
  const std::string where = path_ + ":" + std::to_string(first_line) + ": ";
  if (header) {
    for (const Field& f : first) columns_.push_back(named(f.text));
    for (Column c : {Column::kOdds, Column::kResult, Column::kDay}) {
      int n = 0;
      for (Column k : columns_) n += k == c;
      if (n > 1) throw UsageError(where + "the header names the " + title(c) + " column twice");
      if (n == 0 && c != Column::kDay) {
        throw UsageError(where + "the header has no " + title(c) + " column");
      }
    }
  } else {
    if (first.size() == 2) {
      columns_ = {Column::kOdds, Column::kResult};
    } else if (first.size() == 3) {
      columns_ = {Column::kDay, Column::kOdds, Column::kResult};
    } else {
      throw UsageError(where + std::to_string(first.size()) +
                       " columns; a row without a header holds odds,result or day,odds,result");
    }
    // This row is already a race and the cursor has passed it, so it is kept for the first call of
    // Next.
    pending_ = std::move(first);
    pending_line_ = first_line;
    has_pending_ = true;
  }
  // Positions count from 1 as in the messages, which leaves 0 for a column not found.
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    if (columns_[c] == Column::kOdds) odds_column_ = static_cast<int>(c + 1);
    if (columns_[c] == Column::kResult) result_column_ = static_cast<int>(c + 1);
    if (columns_[c] == Column::kDay) has_day_ = true;
  }
}

std::string RaceReader::Utf8Of(const std::string& text) const {
  return utf8_ ? text : SjisToUtf8(text);
}

// The delimiters are ASCII, and no Shift-JIS trail byte is a comma, a quote,
// CR or LF, so both encodings split alike.
bool RaceReader::NextRecord(int* record_line, std::vector<Field>* fields) {
  const std::string_view text = bytes_;
  // References to the members: moving i and line here is what carries the position over to the
  // next call.
  std::size_t& i = at_;
  int& line = line_;
  fields->clear();
  const auto fail = [&](int at, const std::string& what) {
    throw UsageError(path_ + ":" + std::to_string(at) + ": " + what);
  };
  while (i < text.size()) {
    // A blank line or a comment line is skipped whole.
    std::size_t end = text.find('\n', i);
    if (end == std::string_view::npos) end = text.size();
    std::string_view whole = text.substr(i, end - i);
    if (!whole.empty() && whole.back() == '\r') whole.remove_suffix(1);
    std::size_t first = 0;
    while (first < whole.size() && IsBlank(whole[first])) ++first;
    // Tested just at the start of a record, so a blank line or a "#" line inside a quoted field
    // stays part of that field.
    if (first == whole.size() || whole[first] == '#') {
      // May land one past the end when the last line has no newline; the loop condition then ends
      // the search.
      i = end + 1;
      ++line;
      continue;
    }
    *record_line = line;
    for (;;) {
      Field field;
      while (i < text.size() && IsBlank(text[i])) ++i;
      if (i < text.size() && text[i] == '"') {
        field.quoted = true;
        // A quoted field may span lines, so an unclosed quote is reported at the line where it
        // opened and not at the end of the file.
        const int opened = line;
        ++i;
        for (;;) {
          if (i >= text.size()) fail(opened, "a quoted field is never closed");
          if (text[i] == '"') {
            // A doubled quote stands for one: "a""b" reads as a"b. A single one closes the field.
            if (i + 1 < text.size() && text[i + 1] == '"') {
              field.text += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          // Newlines inside quotes count too, or the line numbers of all later messages would be
          // too low.
          if (text[i] == '\n') ++line;
          field.text += text[i++];
        }
        while (i < text.size() && IsBlank(text[i])) ++i;
        if (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
          fail(line, "column " + std::to_string(fields->size() + 1) +
                         ": text after the closing quote");
        }
      } else {
        // A CR ends the field just when LF or the end of the text follows; elsewhere it is kept as
        // text.
        while (i < text.size() && text[i] != ',' && text[i] != '\n' &&
               !(text[i] == '\r' && (i + 1 == text.size() || text[i + 1] == '\n'))) {
          field.text += text[i++];
        }
        while (!field.text.empty() && IsBlank(field.text.back())) field.text.pop_back();
      }
      fields->push_back(std::move(field));
      if (i < text.size() && text[i] == ',') {
        // After a comma another field is read even if nothing follows, so the row "2.4," has two
        // fields, the second empty.
        ++i;
        continue;
      }
      if (i < text.size() && text[i] == '\r') ++i;
      if (i < text.size() && text[i] == '\n') ++i;
      ++line;
      return true;
    }
  }
  return false;
}

bool RaceReader::Next(Race* race) {
  std::vector<Field> fields;
  int line = 0;
  if (has_pending_) {
    fields = std::move(pending_);
    line = pending_line_;
    has_pending_ = false;
  } else if (!NextRecord(&line, &fields)) {
    return false;
  }
  const std::string where = path_ + ":" + std::to_string(line) + ": ";
  // Ignored columns count as well: fields are matched to columns by position, and the loop below
  // indexes fields by column.
  if (fields.size() != columns_.size()) {
    throw UsageError(where + std::to_string(fields.size()) + " columns, expected " +
                     std::to_string(columns_.size()));
  }
  *race = Race();
  race->Line = line;
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    const Column kind = columns_[c];
    if (kind == Column::kOther) continue;
    const Field& f = fields[c];
    const std::string column = "column " + std::to_string(c + 1) + " (" +
                               (kind == Column::kOdds ? "odds" : kind == Column::kResult ? "result" : "day") +
                               ")";
    // Races hold Shift-JIS whatever the file's encoding.
    const std::string value = utf8_ ? Utf8ToSjis(f.text) : f.text;
    // A day label is just compared with its neighbours, so it skips the argument checks and may
    // hold blanks.
    if (kind == Column::kDay) {
      race->Day = value;
      continue;
    }
    CheckArgumentText(where + column, f.text, Utf8Of(f.text));
    // A character that Shift-JIS cannot hold does not survive the way there and back, so a
    // difference reveals it.
    if (utf8_ && SjisToUtf8(value) != f.text) {
      throw UsageError(where + column + ": '" + f.text + "' has characters outside Shift-JIS");
    }
    if (kind == Column::kResult) {
      if (CheckResultCode(where + column, value, Utf8Of(f.text), lenient_)) ++lenient_rows_;
      race->Result = value;
    } else {
      race->Odds = value;
    }
  }
  // Comes after the loop because the columns may stand in any order, and both texts must be in
  // place.
  race->Values = ConvertRace(*race);
  return true;
}

RaceTable ParseRaces(const std::string& path, std::string bytes, bool lenient) {
  RaceReader reader(path, std::move(bytes), lenient);
  RaceTable table;
  // Reused for each row although it is moved from: Next resets it before filling it.
  Race race;
  while (reader.Next(&race)) table.Races.push_back(std::move(race));
  // Reached by a file that holds a header and no rows; one without any record fails in the
  // reader's constructor.
  if (table.Races.empty()) throw UsageError(path + ": no races in the file");
  table.HasDay = reader.HasDay();
  table.OddsColumn = reader.OddsColumn();
  table.ResultColumn = reader.ResultColumn();
  table.Utf8 = reader.Utf8();
  // Read after the loop, since the count grows as rows are read.
  table.LenientRows = reader.LenientRows();
  return table;
}

RaceTable ReadRaces(const std::string& path, bool lenient) {
  return ParseRaces(path, ReadFileBytes(path), lenient);
}

// races_per_day must be above 0 when there is no day column, or j would stay at i and the loop
// would not advance. With 12 per day, 25 races give 12, 12 and 1.
std::vector<int> SplitDays(const std::string& path, const RaceTable& table, int races_per_day) {
  std::vector<int> days;
  const auto& races = table.Races;
  for (std::size_t i = 0; i < races.size();) {
    std::size_t j = i + 1;
    // Neighbouring rows are compared, so a label that returns after another one starts a new day.
    if (table.HasDay) {
      while (j < races.size() && races[j].Day == races[i].Day) ++j;
      if (j - i > static_cast<std::size_t>(kMaxRacesPerDay)) {
        // The index i + kMaxRacesPerDay is the first race over the limit, and its line is the one
        // to name.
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

// The reader is borrowed: it must outlive this object, and reading from it elsewhere would take
// races out of the days.
DayReader::DayReader(RaceReader* reader, int races_per_day)
    : reader_(reader), races_per_day_(races_per_day) {}

// Works one race ahead: a day's end shows only in the race after it, which waits in next_ for the
// following call. An error in that race's row is therefore raised while the day before it is being
// read, and that day is not returned.
bool DayReader::Next(std::vector<Race>* day) {
  day->clear();
  if (!started_) {
    started_ = true;
    has_next_ = reader_->Next(&next_);
  }
  while (has_next_) {
    if (!day->empty()) {
      // With a day column the label decides; otherwise the count does, and the last day may be
      // shorter.
      if (reader_->HasDay() ? next_.Day != day->front().Day
                            : static_cast<int>(day->size()) == races_per_day_) {
        break;
      }
      // Comes after the test for a new day, so a full day followed by another label passes.
      if (reader_->HasDay() && static_cast<int>(day->size()) == kMaxRacesPerDay) {
        throw UsageError(reader_->Path() + ":" + std::to_string(next_.Line) +
                         ": race 13 of one day; a day closes after race 12");
      }
    }
    day->push_back(std::move(next_));
    has_next_ = reader_->Next(&next_);
  }
  // A day is empty only when no race was left.
  return !day->empty();
}

}  // namespace korvu::sim
