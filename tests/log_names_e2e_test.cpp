// Log file names through the real binary: engines that start in the same
// second in one folder each get a log pair of their own, and a file that is
// already there is never written over.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "helpers.h"

using namespace velmo_test;

namespace {

// The stamps of the start-up seconds the engine may see from now on.
std::vector<std::string> StampsOfTheNextMinute() {
  std::vector<std::string> stamps;
  std::time_t now = std::time(nullptr);
  for (int s = 0; s < 60; s++) {
    std::time_t t = now + s;
    std::tm local;
    localtime_r(&t, &local);
    char stamp[32];
    strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
    stamps.push_back(stamp);
  }
  return stamps;
}

std::set<std::string> FileNames(const TempDir& dir) {
  std::set<std::string> names;
  for (auto& entry : std::filesystem::directory_iterator(dir.path))
    names.insert(entry.path().filename().string());
  return names;
}

// The received lines recorded in a first log, without their time stamps.
std::vector<std::string> Records(const std::string& log) {
  std::vector<std::string> out;
  const std::regex record(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d main 157 -> (.*))");
  for (const std::string& line : Lines(log)) {
    std::smatch m;
    out.push_back(std::regex_match(line, m, record) ? std::string(m[1]) : "bad record: " + line);
  }
  return out;
}

// The stem ("STAMP" or "STAMP_N") of a log name ending in -1.log or -2.log.
std::string Stem(const std::string& name) {
  return name.substr(0, name.size() - std::string("-1.log").size());
}

TEST(LogNames, TakenNamesAreLeftAloneAndThePairMovesToTheNextCounter) {
  struct Case {
    const char* what;
    std::vector<std::string> taken;  // suffixes after the stamp
    bool asFolders;
    const char* expectedStem;  // after the stamp
  };
  const Case cases[] = {
      {"first log taken", {"-1.log"}, false, "_1"},
      {"only the second log taken", {"-2.log"}, false, "_1"},
      {"two counters taken", {"-1.log", "-2.log", "_1-1.log", "_1-2.log"}, false, "_2"},
      {"a folder holds the name", {"-1.log", "-2.log"}, true, "_1"},
  };
  const std::string other = "another engine's log\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // The name holds the start-up second, so take it for the whole next minute.
    for (const std::string& stamp : StampsOfTheNextMinute())
      for (const std::string& suffix : c.taken) {
        if (c.asFolders) std::filesystem::create_directory(dir.path / (stamp + suffix));
        else dir.Write(stamp + suffix, other);
      }
    std::set<std::string> before = FileNames(dir);

    RunResult r = RunEngineIn(dir, "ping 5\nquit\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(kBanner) + kNoBook + "pong 5\n");

    std::vector<std::string> created;
    for (const std::string& name : FileNames(dir))
      if (!before.count(name)) created.push_back(name);
    ASSERT_EQ(created.size(), 2u) << "no stray or missing log";
    std::sort(created.begin(), created.end());
    std::smatch m1, m2;
    const std::string stem = std::string(R"((\d{14}))") + c.expectedStem;
    ASSERT_TRUE(std::regex_match(created[0], m1, std::regex(stem + R"(-1\.log)"))) << created[0];
    ASSERT_TRUE(std::regex_match(created[1], m2, std::regex(stem + R"(-2\.log)"))) << created[1];
    EXPECT_EQ(m1[1], m2[1]);
    EXPECT_EQ(Records(dir.Read(created[0])), (std::vector<std::string>{"ping 5", "quit"}));

    if (!c.asFolders) {
      for (const std::string& name : before) EXPECT_EQ(dir.Read(name), other) << name;
    }
  }
}

TEST(LogNames, EnginesStartedTogetherInOneFolderKeepWholeLogsOfTheirOwn) {
  // Four engines in one folder, started at once as a front end starts the two
  // of a self-play game: each has its own script of distinct lines.
  const int engines = 4;
  TempDir dir, scripts;
  std::vector<std::vector<std::string>> sent(engines);
  std::string command = "cd '" + dir.path.string() + "' && (";
  for (int e = 0; e < engines; e++) {
    std::string script;
    for (int i = 0; i < 30; i++) sent[e].push_back("ping " + std::to_string(e * 100 + i));
    sent[e].push_back("quit");
    for (const std::string& line : sent[e]) script += line + "\n";
    std::string name = "in" + std::to_string(e);
    scripts.Write(name, script);
    command += "timeout 60 '" VELMO_BINARY "' < '" + (scripts.path / name).string() + "' > '" +
               (scripts.path / ("out" + std::to_string(e))).string() + "' & ";
  }
  command += "wait)";
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (int e = 0; e < engines; e++)
    EXPECT_EQ(Lines(scripts.Read("out" + std::to_string(e))).size(), 2u + 30u) << "engine " << e;

  std::vector<std::string> firstLogs = dir.FilesEndingWith("-1.log");
  std::vector<std::string> secondLogs = dir.FilesEndingWith("-2.log");
  ASSERT_EQ(firstLogs.size(), (size_t)engines);
  ASSERT_EQ(secondLogs.size(), (size_t)engines);

  // Every first log is one engine's script, whole and in order, and has its
  // second log beside it under the same stem.
  std::set<std::string> secondStems;
  for (const std::string& name : secondLogs) secondStems.insert(Stem(name));
  std::map<int, std::string> logOfEngine;
  for (const std::string& name : firstLogs) {
    std::vector<std::string> records = Records(dir.Read(name));
    auto owner = std::find(sent.begin(), sent.end(), records);
    ASSERT_NE(owner, sent.end()) << name << " holds no one engine's lines:\n" << dir.Read(name);
    logOfEngine[(int)(owner - sent.begin())] = name;
    EXPECT_TRUE(secondStems.count(Stem(name))) << name;
  }
  EXPECT_EQ(logOfEngine.size(), (size_t)engines);
}

}  // namespace
