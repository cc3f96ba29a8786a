// The vote instruction file: its two lines byte for byte, the race and
// amount fields, the text-list line rule, and every I/O failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "base/RunState.h"
#include "base/Texts.h"
#include "env/test/FaultEnv.h"
#include "env/test/MemEnv.h"
#include "output/VoteInstruction.h"

namespace korvu {
namespace {

// "投票項目入力"
const std::string kCaption = "\x93\x8A\x95\x5B\x8D\x80\x96\xDA\x93\xFC\x97\xCD";
// line 2 trailer: a blank, "投票", 46 blanks
const std::string kTrailer = " \x93\x8A\x95\x5B" + std::string(46, ' ');
// "馬連" / "複勝" / "ワイド" padded to 12 bytes
const std::string kQuinella = "\x94\x6E\x98\x41" + std::string(8, ' ');
// The four bytes of the word plus eight blanks make the 12 bytes of the name field; the six-byte
// word below takes six blanks for the same width. Another total would shift the fields after the
// name.
const std::string kPlace = "\x95\xA1\x8F\x9F" + std::string(8, ' ');
const std::string kWide = "\x83\x8F\x83\x43\x83\x68" + std::string(6, ' ');

TRunState ExampleRun() {
  TRunState run;
  run.Arg_g = "3";
  run.Arg_T = "1015";
  run.Arg_j = "\x93\x8C\x8B\x9E";  // "東京"
  run.Arg_r = "11";
  run.Ledger.Type = "U";
  run.Ledger.Popularity = 2;
  run.TypeName = kQuinella;
  run.NextStake = 1200;
  run.VontaroRead = "/vote/";
  return run;
}

// Tests that write under "/vote/" need this folder entry: without it the write ends in
// EFCreateError, which the missing-folder test relies on.
MemEnv EnvWithFolder() {
  MemEnv env;
  env.folders.insert("/vote/");
  return env;
}

// Cuts at CR LF pairs only. A line break inside one of the texts therefore adds entries, and index
// 1 is the second instruction line only while the texts hold no break.
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at; (at = bytes.find("\r\n", start)) != std::string::npos; start = at + 2) {
    lines.push_back(bytes.substr(start, at - start));
  }
  // After the loop, start lies just past the last CR LF, so it equals the size only when the file
  // ends with a line end. An unterminated rest is reported here and is not returned as a line.
  EXPECT_EQ(start, bytes.size()) << "bytes after the last CR LF";
  return lines;
}

TEST(WriteVoteInstructionTest, WorkedExamplesByteForByte) {
  {
    // No folder is registered, yet the write under this backslash prefix is expected to succeed,
    // unlike one under "/vote/".
    MemEnv env;
    TRunState run = ExampleRun();
    run.VontaroRead = "D:\\Vote\\In\\";
    WriteVoteInstruction(run, env);
    const std::string expected =
        std::string("3 1015 ") + kCaption + " \x93\x8C\x8B\x9E   11R " + kQuinella + " U2   " +
        "     1200\r\n" + "3 1015" + kTrailer + "\r\n";
    ASSERT_EQ(env.files.count("D:\\Vote\\In\\311.INS"), 1u);
    const std::string& bytes = env.files["D:\\Vote\\In\\311.INS"];
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(bytes.size(), 119u);
    EXPECT_EQ(Lines(bytes)[0].size(), 58u);
    EXPECT_EQ(Lines(bytes)[1].size(), 57u);
    EXPECT_EQ(run.InstructionBase, "D:\\Vote\\In\\311");
    EXPECT_EQ(env.files.size(), 1u);  // no temporary file left
  }
  {
    // A fresh record with just the members the text is built from: BuildVoteInstruction needs
    // neither the folder prefix nor an environment.
    TRunState run;
    run.Arg_g = "12";
    run.Arg_T = "0930";
    run.Arg_j = "AB";
    run.Arg_r = "9";
    run.Ledger.Type = "F";
    run.Ledger.Popularity = 1;
    run.TypeName = kPlace;
    run.NextStake = 100;
    const std::string line1 = "12 0930 " + kCaption + " AB    9R " + kPlace + " T1   " + "      100";
    EXPECT_EQ(line1.size(), 57u);
    EXPECT_EQ(BuildVoteInstruction(run), line1 + "\r\n12 0930" + kTrailer + "\r\n");
  }
}

// The bytes of line 1 from the race field on.
std::string LineOneTail(TRunState run) {
  const std::string line1 = Lines(BuildVoteInstruction(run))[0];
  // The 18 bytes are the fixed part of the head: one blank after the group, one after the time,
  // the 12-byte caption, one blank, and three blanks after Arg_j.
  const std::size_t head = run.Arg_g.size() + run.Arg_T.size() + run.Arg_j.size() + 18;
  EXPECT_EQ(line1.substr(0, head),
            run.Arg_g + " " + run.Arg_T + " " + kCaption + " " + run.Arg_j + "   ");
  return line1.substr(head);
}

TEST(WriteVoteInstructionTest, RaceSelectionAndAmountFields) {
  struct TailCase {
    const char* race;
    const char* type;
    int32_t popularity;
    std::string name;
    int32_t stake;
    std::string tail;
  };
  // The race text is copied as it stands, and a numeric value below 10 puts one blank before it:
  // "9" gives " 9R", "09" gives " 09R". The amount follows three blanks, right-aligned in nine
  // bytes: 1200 gets five more blanks, eight in all, while 1000000000 is wider than the field and
  // simply runs on.
  const TailCase cases[] = {
      {"9", "U", 2, kQuinella, 1200, " 9R " + kQuinella + " U2        1200"},
      {"09", "U", 2, kQuinella, 1200, " 09R " + kQuinella + " U2        1200"},
      {"10", "U", 2, kQuinella, 1200, "10R " + kQuinella + " U2        1200"},
      {"100", "U", 2, kQuinella, 1200, "100R " + kQuinella + " U2        1200"},
      {"0", "U", 2, kQuinella, 1200, " 0R " + kQuinella + " U2        1200"},
      {"-1", "U", 2, kQuinella, 1200, " -1R " + kQuinella + " U2        1200"},
      {"$A", "U", 2, kQuinella, 1200, "$AR " + kQuinella + " U2        1200"},  // the text, not 10
      // Place bets select with the letter T.
      {"5", "F", 3, kPlace, 500, " 5R " + kPlace + " T3         500"},
      {"5", "K", 4, kWide, 500, " 5R " + kWide + " K4         500"},
      {"5", "U", 10, kQuinella, 500, " 5R " + kQuinella + " U10         500"},
      // No stake computed: eight blanks and 0.
      {"5", "U", 2, kQuinella, 0, " 5R " + kQuinella + " U2           0"},
      {"5", "U", 2, kQuinella, -2000, " 5R " + kQuinella + " U2       -2000"},
      {"5", "U", 2, kQuinella, 12345678, " 5R " + kQuinella + " U2    12345678"},
      // Nine digits or more: no blank and no cut.
      {"5", "U", 2, kQuinella, 100000000, " 5R " + kQuinella + " U2   100000000"},
      {"5", "U", 2, kQuinella, 1000000000, " 5R " + kQuinella + " U2   1000000000"},
  };
  for (const TailCase& c : cases) {
    SCOPED_TRACE(std::string("race ") + c.race + " " + c.type + std::to_string(c.popularity) +
                 " stake " + std::to_string(c.stake));
    TRunState run = ExampleRun();
    run.Arg_r = c.race;
    run.Ledger.Type = c.type;
    run.Ledger.Popularity = c.popularity;
    run.TypeName = c.name;
    run.NextStake = c.stake;
    EXPECT_EQ(LineOneTail(run), c.tail);
  }
}

TEST(WriteVoteInstructionTest, EmptyTextsAndARaceThatIsNoInteger) {
  TRunState run = ExampleRun();
  run.Arg_T = "";
  const std::vector<std::string> lines = Lines(BuildVoteInstruction(run));
  ASSERT_EQ(lines.size(), 2u);
  // An empty time keeps the blanks on both sides of it, so "3", two blanks and the 12-byte caption
  // fill the first 15 bytes.
  EXPECT_EQ(lines[0].substr(0, 15), "3  " + kCaption);
  EXPECT_EQ(lines[1], "3 " + kTrailer);

  MemEnv env = EnvWithFolder();
  // The race must convert to an integer although its text is what gets written. The conversion
  // fails before a file is created, which the empty file map below confirms.
  run.Arg_r = "11R";
  try {
    WriteVoteInstruction(run, env);
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), Format(texts::kNotAnInteger, "11R"));
  }
  EXPECT_TRUE(env.files.empty());
}

TEST(WriteVoteInstructionTest, FileNameJoinsPrefixGroupAndRace) {
  struct NameCase {
    const char* prefix;
    const char* group;
    const char* race;
    const char* name;
  };
  // The name is prefix, group, race and ".INS" joined as plain text, so the last two rows, group 1
  // race 11 and group 11 race 1, give the same name.
  const NameCase cases[] = {
      {"/vote/", "3", "11", "/vote/311.INS"},
      {"/vote", "3", "11", "/vote311.INS"},  // no separator added: beside the folder
      {"", "3", "11", "311.INS"},
      {" ", "3", "11", " 311.INS"},
      {"/vote/", "1", "11", "/vote/111.INS"},
      {"/vote/", "11", "1", "/vote/111.INS"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemEnv env = EnvWithFolder();
    TRunState run = ExampleRun();
    run.VontaroRead = c.prefix;
    run.Arg_g = c.group;
    run.Arg_r = c.race;
    WriteVoteInstruction(run, env);
    // One file in total together with one under the expected name also rules out a temporary file
    // left beside it.
    EXPECT_EQ(env.files.size(), 1u);
    EXPECT_EQ(env.files.count(c.name), 1u);
  }
}

TEST(WriteVoteInstructionTest, ReplacesAnExistingFileWhole) {
  MemEnv env = EnvWithFolder();
  // The old content is longer than the 119 new bytes, so writing over it in place without cutting
  // the rest would leave X bytes at the end.
  env.files["/vote/311.INS"] = std::string(500, 'X') + "\r\n";
  TRunState run = ExampleRun();
  WriteVoteInstruction(run, env);
  const std::string& bytes = env.files["/vote/311.INS"];
  EXPECT_EQ(bytes, BuildVoteInstruction(run));
  EXPECT_EQ(bytes.size(), 119u);
  EXPECT_EQ(bytes.find('X'), std::string::npos);
  EXPECT_EQ(env.files.size(), 1u);
}

TEST(WriteVoteInstructionTest, LineBreaksInsideTextsFollowTheTextListRule) {
  TRunState run = ExampleRun();
  run.Arg_T = "10\r\n15";
  run.Arg_j = "A\rB";
  EXPECT_EQ(BuildVoteInstruction(run),
            "3 10\r\n15 " + kCaption + " A\r\nB   11R " + kQuinella + " U2        1200\r\n" +
                "3 10\r\n15" + kTrailer + "\r\n");

  // A NUL byte ends the text of line 1; line 2 is still added after it.
  run = ExampleRun();
  // The explicit length 3 keeps the NUL and the B in the string; built from the bare literal it
  // would stop at "A". Race, name and amount come after the NUL and are dropped with the B.
  run.Arg_j = std::string("A\0B", 3);
  EXPECT_EQ(BuildVoteInstruction(run), "3 1015 " + kCaption + " A\r\n3 1015" + kTrailer + "\r\n");

  // A lone LF in the group splits both lines and is written as CR LF.
  run = ExampleRun();
  run.Arg_g = "3\n";
  const std::vector<std::string> lines = Lines(BuildVoteInstruction(run));
  // Each of the two instruction lines becomes "3" and a rest that begins with the blank after the
  // group, hence four lines.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "3");
  EXPECT_EQ(lines[2], "3");
  EXPECT_EQ(lines[3], " 1015" + kTrailer);
}

TEST(WriteVoteInstructionTest, SplitAndJoinTextLines) {
  struct SplitCase {
    std::string text;
    std::vector<std::string> lines;
  };
  // CR LF, a lone CR and a lone LF each end one line. Text after the last break counts as a line
  // only when it is not empty, so "a\n" gives one line and "a\n\n" gives "a" and an empty one. A
  // NUL ends the whole text, not just its line.
  const SplitCase cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\rb\nc", {"a", "b", "c"}},
      {"a\n", {"a"}},
      {"a\r", {"a"}},
      {"a\r\n", {"a"}},
      {"a\n\n", {"a", ""}},
      {"a\n\rb", {"a", "", "b"}},  // LF CR is two breaks
      {"a\r\r\nb", {"a", "", "b"}},
      {"\r\n", {""}},
      {std::string("a\0b\nc", 5), {"a"}},
      {std::string("\0a", 2), {}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(SplitTextLines(c.text), c.lines);
  }
  // Joining puts CR LF after every line, the last included, so an empty list gives no bytes at
  // all.
  EXPECT_EQ(JoinTextLines({}), "");
  EXPECT_EQ(JoinTextLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
}

TEST(WriteVoteInstructionTest, ProtectedOrMissingTargetCannotBeCreated) {
  {
    MemEnv env;  // no /vote/ folder
    TRunState run = ExampleRun();
    try {
      WriteVoteInstruction(run, env);
      ADD_FAILURE() << "no error";
    } catch (const EFCreateError& e) {
      // "ファイル /vote/311.INS を作成できません"
      EXPECT_EQ(e.Message(), Format(texts::kCannotCreate, "/vote/311.INS"));
    }
    EXPECT_TRUE(env.files.empty());
  }
  {
    MemEnv env = EnvWithFolder();
    env.files["/vote/311.INS"] = "old";
    env.write_protected.insert("/vote/311.INS");
    TRunState run = ExampleRun();
    EXPECT_THROW(WriteVoteInstruction(run, env), EFCreateError);
    EXPECT_EQ(env.files["/vote/311.INS"], "old");
    // The count shows that the refused write left no temporary file next to the protected one.
    EXPECT_EQ(env.files.size(), 1u);
  }
}

TEST(WriteVoteInstructionTest, EveryFailingCallLeavesNoPartialAndNoTemporaryFile) {
  // Run with the n-th counted call failing, n = 1, 2, ... until a run no
  // longer reaches it; once with no file before, once over an old file.
  const std::string create_message = Format(texts::kCannotCreate, "/vote/311.INS");
  const std::string write_message(texts::kStreamWriteError);
  for (const bool old_file : {false, true}) {
    std::vector<std::string> failed_ops;
    // The loop has no bound of its own: it ends at the first n that is larger than the number of
    // counted calls in a full run. With the six operations listed below, that is n = 7.
    for (int n = 1;; ++n) {
      SCOPED_TRACE("failing call " + std::to_string(n) + (old_file ? " over an old file" : ""));
      MemEnv mem = EnvWithFolder();
      if (old_file) mem.files["/vote/311.INS"] = "old";
      // The fault wrapper works on mem, and the checks read mem directly, so looking at the result
      // adds no counted call.
      FaultEnv env(mem);
      env.FailAt(n);
      TRunState run = ExampleRun();
      std::string message;
      try {
        WriteVoteInstruction(run, env);
      } catch (const Exception& e) {
        message = e.Message();
      }
      // The n-th call was never reached, so this run had no fault and must have written the
      // complete file without an error.
      if (!env.Failed()) {
        EXPECT_EQ(message, "");
        EXPECT_EQ(mem.files["/vote/311.INS"], BuildVoteInstruction(run));
        EXPECT_EQ(mem.files.size(), 1u);
        break;
      }
      // Calls are numbered from 1 and the operation list from 0.
      const std::string op = env.Operations()[static_cast<std::size_t>(n - 1)];
      failed_ops.push_back(op);
      // A failed create or rename means the target never came into being and is reported as such;
      // append, sync, close and syncfolder all report the stream write error.
      if (op == "create" || op == "rename") {
        EXPECT_EQ(message, create_message);
      } else {
        EXPECT_EQ(message, write_message);  // "ストリームへの書き込みエラー"
      }
      // Before the rename the old file stays as it was; a file whose
      // rename could not be made durable is taken back, and the old one is
      // not written again (it would look like a new order).
      if (old_file && op != "syncfolder") {
        EXPECT_EQ(mem.files.size(), 1u);
        EXPECT_EQ(mem.files["/vote/311.INS"], "old");
      } else {
        EXPECT_TRUE(mem.files.empty());
      }
      // Ends the test if every run keeps failing, since the loop would otherwise not stop.
      ASSERT_LT(n, 20);
    }
    // The order matters as well as the set: the content is synced and closed before the rename
    // gives it the final name, and the folder is synced last. A new environment call in the writer
    // has to be added here and sorted into the message and leftover checks above.
    const std::vector<std::string> expected_ops = {"create", "append", "sync", "close", "rename",
                                                   "syncfolder"};
    EXPECT_EQ(failed_ops, expected_ops);
  }
}

}  // namespace
}  // namespace korvu
