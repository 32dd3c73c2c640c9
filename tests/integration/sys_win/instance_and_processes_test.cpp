// The instance guard, the process snapshot and the shell against the real
// system (Wine here), with child processes.

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "child.h"
#include "config/paths.h"
#include "support/temp_directory.h"
#include "support/wait_until.h"
#include "sys/instance_mutex.h"
#include "sys/path_match_win.h"
#include "sys/process_finder_win.h"
#include "sys/shell_open_win.h"

namespace orvane {
namespace {

using testing::Child;
using testing::readFile;
using testing::TempDirectory;
using testing::waitUntil;

// Builds a ProcessQuery from positional arguments so each case in the table below fits on one
// line. The defaults (no path, excluded id -1, no excluded names, no exact path) ask for the name
// alone.
ProcessQuery query(std::string name, std::string path = "", long excludedId = -1,
                   std::string excludedNames = "", bool exactPath = false) {
  ProcessQuery q;
  q.name = std::move(name);
  q.path = std::move(path);
  q.excludedId = excludedId;
  q.excludedNames = std::move(excludedNames);
  q.exactPath = exactPath;
  return q;
}

// A scope of the test's own, so that runs at once do not meet.
std::string scopeOf(const TempDirectory& dir) { return dir.path(); }

// The later acquirers run as separate child processes, since the guard refuses other processes.
// Each child's exit code reports its outcome: 1 when refused and 0 when acquired.
TEST(InstanceMutexWin, SecondProcessIsRefusedUntilTheFirstReleases) {
  TempDirectory dir;
  InstanceMutex first(scopeOf(dir));
  ASSERT_TRUE(first.acquire("QZorvane"));
  {
    // The braces end each Child before the next step begins.
    Child second("acquire QZorvane \"" + scopeOf(dir) + "\"");
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.wait(), 1) << "refused while the first holds it";
  }
  {
    Child other("acquire QZother \"" + scopeOf(dir) + "\"");
    EXPECT_EQ(other.wait(), 0) << "another name is another guard";
  }
  first.release();
  first.release();  // a second release does nothing
  EXPECT_FALSE(first.held());
  Child third("acquire QZorvane \"" + scopeOf(dir) + "\"");
  EXPECT_EQ(third.wait(), 0) << "acquired once the first let go";
}

// The holder child takes the guard and ends without releasing it. The next acquirer must still get
// it with no problem reported, and then refuse a further process.
TEST(InstanceMutexWin, AGuardAbandonedByAnEndedProcessIsAcquired) {
  TempDirectory dir;
  {
    Child holder("abandon QZorvane \"" + scopeOf(dir) + "\"");
    ASSERT_EQ(holder.wait(), 0);
  }
  InstanceMutex next(scopeOf(dir));
  EXPECT_TRUE(next.acquire("QZorvane"));
  EXPECT_TRUE(next.problem().empty());
  Child another("acquire QZorvane \"" + scopeOf(dir) + "\"");
  EXPECT_EQ(another.wait(), 1);
}

TEST(ProcessFinderWin, FindsAChildByItsExecutableName) {
  TempDirectory dir;
  const std::string pidFile = dir.file("pid");
  Child child("wait \"" + pidFile + "\"");
  ASSERT_TRUE(child.started());
  // The child writes its own id to the pid file once running. Waiting for that puts the process in
  // the system's list before findProcess is asked, and comparing with child.id() checks it is the
  // right process.
  ASSERT_TRUE(waitUntil([&] { return !readFile(pidFile).empty(); }));
  const long id = static_cast<long>(child.id());
  ASSERT_EQ(std::stol(readFile(pidFile)), id);

  // The child's own folder is used both with and without exactPath. The folder above it must not
  // match when exactPath is set.
  const std::string folder = directoryOf(testing::childProgram());
  const struct {
    const char* name;
    ProcessQuery query;
    bool found;
  } cases[] = {
      {"exact name", query("child_process.exe"), true},
      {"upper case", query("CHILD_PROCESS.EXE"), true},
      {"without its extension", query("child_process"), false},
      {"its own id excluded", query("child_process.exe", "", id), false},
      {"its name excluded", query("child_process.exe", "", -1, "notepad.exe,CHILD_PROCESS.exe"),
       false},
      {"its folder", query("child_process.exe", folder), true},
      {"its folder, exactly", query("child_process.exe", folder, -1, "", true), true},
      {"the folder above, exactly",
       query("child_process.exe", directoryOf(stripTrailingSeparator(folder)), -1, "", true),
       false},
      {"nothing asked", query(""), false},
  };
  // Each case expects either the child's id or -1, the value the test takes for no match.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(findProcess(c.query), c.found ? id : -1);
  }
  // After the child has ended, the same name query must give -1.
  child.end();
  EXPECT_EQ(findProcess(query("child_process.exe")), -1);
}

TEST(ShellOpenWin, OpensAProgramWithParametersAndRefusesWhatIsNotThere) {
  TempDirectory dir;
  const std::string marker = dir.file("marker.txt");
  // The started child writes "ran" into the marker file, which proves the parameters reached it.
  // The wait is needed because the child runs as its own process and may not have written yet when
  // shellOpen returns.
  EXPECT_TRUE(shellOpen(testing::childProgram(), "write \"" + marker + "\"", SW_HIDE));
  EXPECT_TRUE(waitUntil([&] { return readFile(marker) == "ran"; }));
  // A missing program and an empty path must both come back as failure.
  EXPECT_FALSE(shellOpen(dir.file("absent.exe"), "", SW_SHOWNORMAL));
  EXPECT_FALSE(shellOpen("", "", SW_SHOWNORMAL));
}

// The cases set the rules. A plain file or folder counts, but a folder with a trailing separator
// does not. A * or ? pattern counts only when it matches an entry, and an empty path is false.
TEST(PathMatchWin, FilesFoldersAndPatterns) {
  TempDirectory dir;
  testing::writeFile(dir.file("config.ini"), "[server]\n");
  std::filesystem::create_directory(dir.file("log"));
  const struct {
    std::string path;
    bool exists;
  } cases[] = {
      {dir.file("config.ini"), true},  {dir.file("log"), true},
      {dir.file("log") + "\\", false}, {dir.file("*.ini"), true},
      {dir.file("conf?g.ini"), true},  {dir.file("*.txt"), false},
      {dir.file("absent.ini"), false}, {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(pathOrPatternExists(c.path), c.exists);
  }
}

}  // namespace
}  // namespace orvane
