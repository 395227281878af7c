// Finding a launcher method by its name: every byte of the name counts, its
// length counts, and nothing past the given length is read.
#include <gtest/gtest.h>

#include <string>

#include "launcher/launcher_methods.h"
#include "script/script_methods.h"

namespace {

TEST(LauncherMethodLookup, EachNameFindsItsOwnRowWithoutATerminator) {
  for (const LauncherMethod& row : kLauncherMethods) {
    SCOPED_TRACE(row.name);
    std::string name = row.name;
    // Bytes past the length that would spoil a lookup reading beyond it.
    std::string buffer = name + "XYZ";
    EXPECT_EQ(FindLauncherMethod(buffer.data(), name.size()), &row);
    EXPECT_NE(FindScriptMethod(name.c_str()), nullptr);
  }
}

// Every one-byte change of every name, at each place, and every name one byte
// shorter or longer: none is a method.
TEST(LauncherMethodLookup, NoNameOneByteOffOrOneLongerOrShorterIsFound) {
  for (const LauncherMethod& row : kLauncherMethods) {
    const std::string name = row.name;
    for (size_t at = 0; at < name.size(); ++at) {
      for (char replacement : {'\0', 'x', static_cast<char>(name[at] ^ 0x20), static_cast<char>(name[at] + 1)}) {
        if (replacement == name[at]) continue;
        std::string changed = name;
        changed[at] = replacement;
        SCOPED_TRACE(name + " changed at " + std::to_string(at));
        EXPECT_EQ(FindLauncherMethod(changed.data(), changed.size()), nullptr);
        // A terminated text ends at a zero byte: "Hello\0orld" is Hello to the script side.
        if (replacement != '\0') {
          EXPECT_EQ(FindScriptMethod(changed.c_str()), nullptr);
        }
      }
    }
    std::string shorter = name.substr(0, name.size() - 1);
    std::string longer = name + name.back();
    SCOPED_TRACE(name);
    EXPECT_EQ(FindLauncherMethod(shorter.data(), shorter.size()), nullptr);
    EXPECT_EQ(FindLauncherMethod(longer.data(), longer.size()), nullptr);
    EXPECT_EQ(FindScriptMethod(shorter.c_str()), nullptr);
    EXPECT_EQ(FindScriptMethod(longer.c_str()), nullptr);
  }
}

TEST(LauncherMethodLookup, NothingAndTheEmptyNameFindNothing) {
  EXPECT_EQ(FindLauncherMethod(nullptr, 0), nullptr);
  EXPECT_EQ(FindLauncherMethod(nullptr, 10), nullptr);
  EXPECT_EQ(FindLauncherMethod("", 0), nullptr);
  EXPECT_EQ(FindScriptMethod(nullptr), nullptr);
  EXPECT_EQ(FindScriptMethod(""), nullptr);
}

}  // namespace
