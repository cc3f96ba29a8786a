// TIniFile: the read rules of the accessor and the all-or-nothing write step,
// over the in-memory platform layer.
#include "ledger/IniFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <optional>
#include <string>

#include "base/Exceptions.h"
#include "base/Texts.h"
#include "env/test/MemEnv.h"

namespace korvu {
namespace {

const std::string kPath = "/opt/korvu/KorvuG.ini";

// Runs f and returns the message of the EIniFileException it raised, or
// "(nothing raised)".
template <typename F>
std::string RefusalOf(F&& f) {
  try {
    f();
  } catch (const EIniFileException& e) {
    return e.Message();
  }
  return "(nothing raised)";
}

const std::string kRefused = Format(texts::kCannotWrite, kPath);

TEST(IniFileTest, ReadStringRules) {
  MemEnv env;
  env.files[kPath] =
      "[Group5]\r\n"
      "Total =  700  \r\n"
      "Active= False\r\n"
      "Empty=\r\n"
      "Long=" + std::string(3000, 'x') + "\r\n"
      "[group7]\r\n"
      "total=42\r\n"
      // Trail bytes that are ASCII letters, "]" and "\": ア, ヂ, ゾ, ソ
      "[Group\x83\x41]\r\nKey=A-trail\r\n"
      "[Group\x83\x61]\r\nKey=a-trail\r\n"
      "[Group\x83\x5D]\r\nKey=bracket-trail\r\n"
      "[Group\x83\x5C]\r\nKey=backslash-trail\r\n";
  TIniFile ini(env, kPath);
  struct Case {
    const char* section;
    const char* key;
    const char* def;
    std::string want;
  };
  const Case cases[] = {
      {"Group5", "Total", "d", "700"},  // blanks around the value are not part of it
      {"GROUP5", "total", "d", "700"},  // names match without regard to case
      {"Group5", "Active", "d", "False"},
      {"Group5", "Empty", "d", ""},  // present but empty is not missing
      {"Group5", "Long", "d", std::string(2047, 'x')},
      {"Group5", "Missing", "dflt", "dflt"},
      {"Group5", "Missing", " ", ""},  // trailing blanks of the default are dropped
      {"Group5", "Missing", "ab  ", "ab"},
      {"Group6", "Total", "d", "d"},  // missing section
      {"Group7", "TOTAL", "d", "42"},
      {"Group\x83\x41", "Key", "d", "A-trail"},
      {"GROUP\x83\x41", "Key", "d", "A-trail"},  // only the ASCII part folds
      {"Group\x83\x61", "Key", "d", "a-trail"},  // not folded onto ア
      {"Group\x83\x5D", "Key", "d", "bracket-trail"},
      {"Group\x83\x5C", "Key", "d", "backslash-trail"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ini.ReadString(c.section, c.key, c.def), c.want) << c.section << " " << c.key;
  }
}

TEST(IniFileTest, MissingFileReadsDefaultsButAnUnreadableOneFails) {
  MemEnv env;
  {
    TIniFile ini(env, kPath);
    EXPECT_EQ(ini.ReadString("S", "K", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadInteger("S", "K", -7), -7);
  }
  const std::string unreadable = "/opt/korvu/Unreadable.ini";
  env.unreadable.insert(unreadable);
  env.files[unreadable] = "[S]\r\nK=5\r\n";
  TIniFile ini(env, unreadable);
  try {
    ini.ReadString("S", "K", "dflt");
    FAIL() << "an unreadable file read as defaults";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(e.Message(), Format(texts::kCannotRead, unreadable));
  }
}

TEST(IniFileTest, ReadIntegerRules) {
  struct Case {
    const char* text;
    int32_t want;  // with the default 77
  };
  const Case cases[] = {
      {"500", 500},
      {"0x1F4", 500},
      {"0X1F4", 500},
      {"$1F4", 500},
      {"x1F4", 500},
      {"0xFFFFFFFF", -1},
      {"0x80000000", INT32_MIN},
      {"0x100000000", 77},  // nine significant hex digits
      {"0x", 77},           // a prefix without digits
      {"-3200", -3200},
      {"+7", 7},
      {"-2147483648", INT32_MIN},
      {"2147483647", INT32_MAX},
      {"2147483648", 77},
      {"-2147483649", 77},
      {"1,000", 77},
      {"12a", 77},
      {"", 77},
      {"  700  ", 700},  // blanks around the value are dropped by the reader
      {"- 5", 77},
      {"0x1F4 h", 77},
  };
  for (const Case& c : cases) {
    MemEnv env;
    env.files[kPath] = std::string("[Group5]\r\nTotal=") + c.text + "\r\n";
    TIniFile ini(env, kPath);
    EXPECT_EQ(ini.ReadInteger("Group5", "Total", 77), c.want) << "'" << c.text << "'";
    EXPECT_EQ(ini.ReadInteger("Group5", "Missing", 77), 77);
  }
}

TEST(IniFileTest, WritesChangeOnlyTheirKeysOnApply) {
  MemEnv env;
  env.files[kPath] =
      "; keep me\r\n"
      "[group5]\r\n"
      "total = 1\r\n"
      "[Group\x83\x41]\r\n"  // ア: trail byte "A"
      "Key=old\r\n";
  TIniFile ini(env, kPath);
  ini.WriteInteger("Group5", "Total", 900);   // the file's spelling is kept
  ini.WriteString("Group5", "Odd", "8.5");     // added after the last key
  ini.WriteString("Group\x83\x61", "Key", "new");  // ヂ is another section
  ini.WriteInteger("Group5", "PN", -3200);
  EXPECT_EQ(env.files[kPath].find("900"), std::string::npos) << "written before Apply";
  ini.Apply();
  EXPECT_EQ(env.files[kPath],
            "; keep me\r\n"
            "[group5]\r\n"
            "total=900\r\n"
            "Odd=8.5\r\n"
            "PN=-3200\r\n"
            "[Group\x83\x41]\r\n"
            "Key=old\r\n"
            "[Group\x83\x61]\r\n"
            "Key=new\r\n");
  EXPECT_EQ(env.files.count(kPath + ".tmp"), 0u);
  EXPECT_EQ(env.locks_taken, 1);
  EXPECT_EQ(env.locks_held, 0);
}

TEST(IniFileTest, ApplyRereadsTheFileUnderTheLock) {
  MemEnv env;
  env.files[kPath] = "[Group5]\r\nTotal=1\r\n";
  TIniFile ini(env, kPath);
  EXPECT_EQ(ini.ReadInteger("Group5", "Total", 0), 1);
  // Another pass writes its own group between this batch's read and write.
  env.files[kPath] = "[Group5]\r\nTotal=1\r\n[Group6]\r\nTotal=6\r\n";
  ini.WriteInteger("Group5", "Total", 5);
  ini.Apply();
  EXPECT_EQ(env.files[kPath], "[Group5]\r\nTotal=5\r\n[Group6]\r\nTotal=6\r\n");
  // Reads of this accessor still answer from its one snapshot.
  EXPECT_EQ(ini.ReadInteger("Group5", "Total", 0), 1);
}

TEST(IniFileTest, ChangeSettingsFileWritesOnlyAChangedDocument) {
  using Files = std::map<std::string, std::string>;
  MemEnv env;
  const std::string before = "[Group5]\r\nTotal=1\r\n";
  env.files[kPath] = before;
  env.write_protected.insert(kPath);
  // A change that decides to write nothing sees the file under the lock and
  // leaves it alone, write-protected or not.
  std::optional<std::string> seen;
  int locks_held_then = 0;
  ChangeSettingsFile(env, kPath, [&](IniDocument& document) {
    seen = document.Find("Group5", "Total");
    locks_held_then = env.locks_held;
    document.Set("Group5", "Total", "2");
    return false;
  });
  EXPECT_EQ(seen, "1");
  EXPECT_EQ(locks_held_then, 1);
  EXPECT_EQ(env.files, (Files{{kPath, before}}));
  EXPECT_EQ(env.lock_files, std::set<std::string>{kPath + ".lock"});
  // One that writes is refused on the protected file and done on the other.
  const auto to_two = [](IniDocument& document) {
    document.Set("Group5", "Total", "2");
    return true;
  };
  EXPECT_EQ(RefusalOf([&] { ChangeSettingsFile(env, kPath, to_two); }), kRefused);
  EXPECT_EQ(env.files, (Files{{kPath, before}}));
  env.write_protected.clear();
  ChangeSettingsFile(env, kPath, to_two);
  EXPECT_EQ(env.files, (Files{{kPath, "[Group5]\r\nTotal=2\r\n"}}));
  EXPECT_EQ(env.locks_held, 0);
}

TEST(IniFileTest, NothingIsWrittenWithoutApplyOrWithNothingStaged) {
  MemEnv env;
  {
    TIniFile ini(env, kPath);
    ini.WriteInteger("Group5", "Total", 5);
  }
  {
    TIniFile ini(env, kPath);
    ini.Apply();
  }
  EXPECT_EQ(env.files.count(kPath), 0u);
  EXPECT_EQ(env.locks_taken, 0);
}

TEST(IniFileTest, LineBreaksInNamesOrValuesAreRefused) {
  struct Case {
    const char *section, *key, *value;
  };
  const Case cases[] = {
      {"Group5\r\n[Options]", "Total", "1"},
      {"Group5", "Total\n", "1"},
      {"Group5", "Odd", "8.5\r"},
      {"Group5", "Odd", "8.5\nOKStep=True"},
  };
  for (const Case& c : cases) {
    MemEnv env;
    env.files[kPath] = "[Group5]\r\nTotal=1\r\n";
    EXPECT_EQ(RefusalOf([&] {
                TIniFile ini(env, kPath);
                ini.WriteInteger("Group5", "Bet", 100);
                ini.WriteString(c.section, c.key, c.value);
                ini.Apply();
              }),
              kRefused)
        << c.section << "|" << c.key << "|" << c.value;
    EXPECT_EQ(env.files[kPath], "[Group5]\r\nTotal=1\r\n");
  }
}

TEST(IniFileTest, WriteProtectedOrUnreadableFileRefusesTheWholeBatch) {
  for (const bool protect : {true, false}) {
    MemEnv env;
    const std::string before = "[Group5]\r\nTotal=1\r\n";
    env.files[kPath] = before;
    (protect ? env.write_protected : env.unreadable).insert(kPath);
    EXPECT_EQ(RefusalOf([&] {
                TIniFile ini(env, kPath);
                ini.WriteInteger("Group5", "Total", 2);
                ini.WriteInteger("Group5", "PN", 3);
                ini.Apply();
              }),
              kRefused);
    EXPECT_EQ(env.files[kPath], before);
    EXPECT_EQ(env.files.count(kPath + ".tmp"), 0u);
    EXPECT_EQ(env.locks_held, 0);
  }
}

}  // namespace
}  // namespace korvu
