#pragma once
// The Windows program as an operator's PC would run it, here under wine64:
// a run folder laid out by `cmake --install` of the Windows build (component
// "program": QZorvane.exe and common.dll; component "test_engine": the test
// node.dll), a Wine prefix of the test's own (so the instance mutex, the
// shortcuts and the Wine server belong to this test alone), the program
// started from the run folder on the test's X display, and its day log and
// the test engine's journal read back. Whatever it started and did not see
// end is killed with it, the Wine server included.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace orvane::testing {

inline constexpr std::chrono::seconds kWineProgramDeadline{120};

class WineProgram {
 public:
  // The run folder is `root` + "/run/", the Wine prefix `root` + "/prefix".
  // `windowsBuild` is the Windows build folder, `wine` the wine64 loader.
  WineProgram(std::string root, std::string windowsBuild, std::string wine);
  ~WineProgram();
  WineProgram(const WineProgram&) = delete;
  WineProgram& operator=(const WineProgram&) = delete;

  // Lays out the run folder (with the test engine unless told otherwise,
  // its journal and commands files made empty) and makes the Wine prefix;
  // false with `error` set when that failed.
  bool install(bool withEngine, std::string* error);

  // Ends in "/".
  const std::string& runDirectory() const { return runDirectory_; }
  std::string configPath() const { return runDirectory_ + "config.ini"; }

  // Starts QZorvane.exe from the run folder; its pid, -1 when it could not
  // start.
  pid_t launch();
  // The program's exit code once it ended; nullopt when it still runs at the
  // deadline.
  std::optional<int> waitForExit(pid_t pid, std::chrono::seconds deadline = kWineProgramDeadline);
  bool running(pid_t pid);
  // Kills what it started and the prefix's Wine server.
  void killAll();

  // Every line of the day log files, oldest file first, as program text.
  std::vector<std::string> logLines() const;
  int countLogLines(const std::string& piece) const;
  bool waitForLog(const std::string& piece, int count = 1,
                  std::chrono::seconds deadline = kWineProgramDeadline) const;

  // The test engine's journal: every call the program made and every event
  // of the page, one line each.
  std::vector<std::string> journal() const;
  // Journal lines that start with `prefix`.
  std::vector<std::string> journalLines(const std::string& prefix) const;
  bool waitForJournal(const std::string& prefix, std::size_t count = 1,
                      std::chrono::seconds deadline = kWineProgramDeadline) const;
  // Hands the test engine a command (see wke_test_engine.h).
  void command(const std::string& line);

 private:
  std::vector<std::string> environment() const;
  bool runWine(const std::vector<std::string>& arguments, std::string* error);

  std::string root_;
  std::string runDirectory_;
  std::string prefix_;
  std::string windowsBuild_;
  std::string wine_;
  std::vector<pid_t> launched_;
};

}  // namespace orvane::testing
