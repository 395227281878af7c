// The diagnostics log's own guarantees: a line of ours cannot be forged by a
// text from outside, the file never grows past its cap, at most one old file is
// kept and no line is lost at a roll-over, and a log that cannot be written is
// skipped.
#include "host/diagnostics_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct QuoteCase {
  const char* name;
  std::string text;
  std::string quoted;
};

TEST(DiagnosticsLog, OutsideTextsAreQuotedOnOneBoundedLine) {
  const std::vector<QuoteCase> cases = {
      {"Plain", "https://www.tovask.com", "\"https://www.tovask.com\""},
      {"Empty", "", "\"\""},
      {"LineFeed", "a\nb", "\"a\\x0ab\""},
      {"ForgedLine", "x\r\n2026-01-01T00:00:00.000Z 1 end: input ended",
       "\"x\\x0d\\x0a2026-01-01T00:00:00.000Z 1 end: input ended\""},
      {"QuoteAndBackslash", "x\"y\\z", "\"x\\x22y\\x5cz\""},
      {"NulTabDelete", std::string("a\0b\t\x7f", 5), "\"a\\x00b\\x09\\x7f\""},
      {"UnicodeKept", "ü😀", "\"ü😀\""},
      {"ExactlyTheBound", std::string(256, 'a'), "\"" + std::string(256, 'a') + "\""},
      {"CutAtTheBound", std::string(300, 'a'), "\"" + std::string(256, 'a') + "\"..."},
      {"CutBeforeASplitCharacter", std::string(255, 'a') + "ü" + std::string(50, 'b'),
       "\"" + std::string(255, 'a') + "\"..."},
  };
  for (const QuoteCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(QuotedForLog(c.text), c.quoted);
  }
}

class DiagnosticsLogFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder = fs::path(::testing::TempDir()) / (std::string("host-log-") + test->name());
    fs::remove_all(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  static std::vector<std::string> Files(const fs::path& where) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(where)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The events of one file, without their time and pid.
  static std::vector<std::string> Events(const fs::path& file_path) {
    std::ifstream file(file_path, std::ios::binary);
    std::vector<std::string> events;
    std::string line;
    while (std::getline(file, line)) {
      size_t time = line.find(' ');
      size_t pid = line.find(' ', time + 1);
      events.push_back(pid == std::string::npos ? line : line.substr(pid + 1));
    }
    return events;
  }

  fs::path folder;
};

std::string Event(int number) {
  char text[32];
  std::snprintf(text, sizeof text, "event %03d", number);
  return text;
}

TEST_F(DiagnosticsLogFolder, TheCapRollsTheFileOverToOneOldFileLosingNoLine) {
  const uint64_t cap = 1000;
  const uint64_t longestLine = 64;
  struct Row {
    int events;
    bool rolled;
  };
  // Lines of some 42 bytes: 20 fit under the cap, 30 roll over once, 200 many times.
  for (const Row row : {Row{20, false}, Row{30, true}, Row{200, true}}) {
    SCOPED_TRACE(row.events);
    fs::remove_all(folder);
    const fs::path where = folder / "nested" / "log";
    DiagnosticsLog log = DiagnosticsLogInFolder(where.native(), cap);
    ASSERT_TRUE(IsLogging(log)) << "missing folders are made";
    for (int i = 0; i < row.events; ++i) LogEvent(log, Event(i));

    const fs::path current = where / "tovask-launcher-host.log";
    const fs::path old = where / "tovask-launcher-host.log.old";
    std::vector<std::string> expectedFiles = {"tovask-launcher-host.log"};
    if (row.rolled) expectedFiles.push_back("tovask-launcher-host.log.old");
    EXPECT_EQ(Files(where), expectedFiles);
    EXPECT_LE(fs::file_size(current), cap);
    std::vector<std::string> events;
    if (row.rolled) {
      EXPECT_LE(fs::file_size(old), cap);
      EXPECT_GT(fs::file_size(old), cap - longestLine) << "rolled over only when full";
      events = Events(old);
      if (row.events == 30) {
        EXPECT_EQ(events.front(), Event(0)) << "rolled over once: the old file is the first";
      }
    }
    for (const std::string& event : Events(current)) events.push_back(event);
    // The newest lines, in order and without a gap, the last one last.
    ASSERT_FALSE(events.empty());
    int first = row.events - static_cast<int>(events.size());
    if (!row.rolled) {
      EXPECT_EQ(first, 0);
    }
    for (size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i], Event(first + static_cast<int>(i)));
  }
}

TEST_F(DiagnosticsLogFolder, ALogThatCannotBeWrittenIsSkipped) {
  fs::create_directories(folder);
  // Its folder is a file: nowhere to write.
  std::ofstream(folder / "file") << "x";
  EXPECT_FALSE(IsLogging(DiagnosticsLogInFolder((folder / "file" / "log").native(), kDiagnosticsLogCap)));
  EXPECT_FALSE(IsLogging(DiagnosticsLogInFolder(LogPath(), kDiagnosticsLogCap)));

  // Its file is a folder: each line is dropped, nothing is thrown, nothing else is made.
  DiagnosticsLog log = DiagnosticsLogInFolder(folder.native(), 100);
  ASSERT_TRUE(IsLogging(log));
  fs::create_directory(folder / "tovask-launcher-host.log");
  for (int i = 0; i < 10; ++i) LogEvent(log, Event(i));
  EXPECT_EQ(Files(folder), (std::vector<std::string>{"file", "tovask-launcher-host.log"}));
  EXPECT_TRUE(fs::is_empty(folder / "tovask-launcher-host.log"));

  // An old file that cannot be replaced: the log stays within its cap by dropping lines.
  fs::remove(folder / "tovask-launcher-host.log");
  fs::create_directory(folder / "tovask-launcher-host.log.old");
  std::ofstream(folder / "tovask-launcher-host.log.old" / "x") << "x";
  for (int i = 0; i < 10; ++i) LogEvent(log, Event(i));
  EXPECT_LE(fs::file_size(folder / "tovask-launcher-host.log"), 100u);
  EXPECT_EQ(Events(folder / "tovask-launcher-host.log").front(), Event(0));
}

TEST(DiagnosticsLog, AnOffLogWritesNothing) {
  DiagnosticsLog off;
  EXPECT_FALSE(IsLogging(off));
  LogEvent(off, "event");  // and does not crash on an empty path
}

}  // namespace
