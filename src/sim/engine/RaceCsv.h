// The CSV file of races that korvu-sim replays.
//
// One row per race, in the order they were run. The columns are odds (the
// odds text at the group's odds position; "0.0" when none was offered) and
// result (what the calling program passes as $h after the race: a result
// code "0.0", "-1.0", "-10.0", "-5.0", or the payout odds of a hit, above
// 0.9), with an optional day column before them: rows with the same day
// label in a row form one day. A first row that names its columns (odds/オッズ,
// result/結果, day/日付) is a header; the columns may then stand in any
// order and other columns are ignored. Without a header a row holds
// odds,result or day,odds,result.
//
// The file may be UTF-16 (recognised by its byte-order mark), UTF-8 (with
// or without one) or Shift-JIS: it is read as UTF-8 when it is valid UTF-8
// and as Shift-JIS otherwise. Fields may be quoted ("..." with "" for a
// quote); blanks around a field are dropped; blank lines and lines starting
// with "#" are skipped. A value must be something a pass can receive as an
// argument: no blank, control character or quote inside it.
//
// A result that is a number, none of the codes and not above 0.9 ("0",
// "-1", "0.00") is refused with its file, line and column: korvu books such
// a result as no result at all (nothing settles, the stake stays lost), which
// is almost never what the file meant. With lenient it is kept, as korvu
// would take it, and counted.
//
// korvu's own journal (KorvuG-journal.csv) is read as a race file too, the
// races of one group: see JournalRaces.h.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sim/engine/Replayer.h"

namespace korvu::sim {

// Bad input or bad usage; the message is UTF-8. The program ends with 2.
// Message() is the whole message, a NUL byte from the input included
// (what() ends at the first one).
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& message) : std::runtime_error(message), message_(message) {}
  const std::string& Message() const { return message_; }

 private:
  std::string message_;
};

// Whether bytes are well-formed UTF-8.
bool IsUtf8(std::string_view bytes);

// UTF-16 text after a byte-order mark (little or big endian) as UTF-8, or
// the bytes unchanged when they start with no UTF-16 byte-order mark.
// Raises UsageError (naming path) for a lone surrogate or an odd length.
std::string FromUtf16(const std::string& path, std::string bytes);

// The bytes of a file. Raises UsageError.
std::string ReadFileBytes(const std::string& path);

// Checks an odds or a result text of a race as a pass argument: not empty,
// no blank, control character or quote in bytes (the text as the file holds
// it). where names its place ("path:line: column n (odds)"), shown is the
// text in UTF-8 for the message. Raises UsageError.
void CheckArgumentText(const std::string& where, std::string_view bytes, const std::string& shown);

// Checks a result (Shift-JIS) that is a number, none of the codes and not
// above 0.9: refused (UsageError, naming where and shown) unless lenient;
// returns whether it is such a result (kept under lenient).
bool CheckResultCode(const std::string& where, const std::string& result, const std::string& shown,
                     bool lenient);

// Reads a race file one race at a time.
class RaceReader {
 public:
  // bytes: the whole file; path is used in messages ("path:line: column n
  // (odds): ..."). Raises UsageError for a bad header.
  RaceReader(std::string path, std::string bytes, bool lenient);
  // The next race, or false at the end. Raises UsageError for a bad row.
  bool Next(Race* race);

  const std::string& Path() const { return path_; }
  bool HasDay() const { return has_day_; }
  int OddsColumn() const { return odds_column_; }
  int ResultColumn() const { return result_column_; }
  bool Utf8() const { return utf8_; }
  int64_t LenientRows() const { return lenient_rows_; }  // results kept under lenient

 private:
  enum class Column { kOther, kOdds, kResult, kDay };
  struct Field {
    std::string text;
    bool quoted = false;
  };
  bool NextRecord(int* line, std::vector<Field>* fields);
  std::string Utf8Of(const std::string& text) const;

  std::string path_, bytes_;
  bool lenient_;
  std::size_t at_ = 0;
  int line_ = 1;
  bool utf8_ = true, has_day_ = false;
  std::vector<Column> columns_;
  int odds_column_ = 0, result_column_ = 0;
  int64_t lenient_rows_ = 0;
  std::vector<Field> pending_;  // the first row when it is no header
  int pending_line_ = 0;
  bool has_pending_ = false;
};

struct RaceTable {
  std::vector<Race> Races;
  bool HasDay = false;
  int OddsColumn = 0, ResultColumn = 0;  // 1-based, for messages
  bool Utf8 = true;                      // the file's encoding
  int64_t LenientRows = 0;
};

// Parses a whole file's bytes. Raises UsageError.
RaceTable ParseRaces(const std::string& path, std::string bytes, bool lenient = false);

// Reads and parses a file. Raises UsageError.
RaceTable ReadRaces(const std::string& path, bool lenient = false);

// Splits races into days: by the day column when there is one (at most
// kMaxRacesPerDay races each), else into days of races_per_day races.
// Returns the number of races of each day. Raises UsageError.
std::vector<int> SplitDays(const std::string& path, const RaceTable& table, int races_per_day);

// The days of a race file, read one day at a time.
class DayReader {
 public:
  DayReader(RaceReader* reader, int races_per_day);
  // The next day's races, or false at the end. Raises UsageError.
  bool Next(std::vector<Race>* day);

 private:
  RaceReader* reader_;
  int races_per_day_;
  Race next_;
  bool has_next_ = false, started_ = false;
};

}  // namespace korvu::sim
