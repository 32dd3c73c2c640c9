/*
 * Runs the Windows build of the program under Wine for Linux tests, in a private prefix under the
 * test's root. install copies the program, and optionally the test engine, into root/run/ with
 * cmake --install. With the engine it also creates the journal and commands files. It then boots
 * the prefix and waits for wineserver to exit. launch starts the program through wine, and
 * waitForExit, running and killAll track the pids in launched_. killAll also stops the prefix's
 * wineserver. The log and journal readers reread their files on every call, and command appends a
 * line to the commands file.
 */
#include "support/wine_program/wine_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "support/wait_until.h"
#include "support/wke_test_engine/wke_test_engine.h"
#include "sys/codepage.h"
#include "sys/utf.h"

extern char** environ;

namespace orvane::testing {

namespace {

// Wraps text in single quotes for std::system's shell, so a path with spaces stays one word.
std::string shellQuoted(const std::string& text) { return "'" + text + "'"; }

std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Only lines ending in a newline are returned, so a reader polling a growing file never gets half
// a line. For example, "a\nb\nc" gives "a" and "b".
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) break;  // a line still being written
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// Starts program with argv[0] set to program, with the given list as its whole environment and
// folder as its working folder. stdout and stderr go to /dev/null. Returns the pid, or -1 when
// posix_spawn fails.
pid_t spawn(const std::string& program, const std::vector<std::string>& arguments,
            const std::vector<std::string>& environment, const std::string& folder) {
  std::vector<std::string> args = {program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // A copy, because envp needs non-const char pointers and these strings must live until
  // posix_spawn returns.
  std::vector<std::string> env = environment;
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  // Wine's own chatter stays out of the test's output.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

}  // namespace

WineProgram::WineProgram(std::string root, std::string windowsBuild, std::string wine)
    : root_(std::move(root)),
      runDirectory_(root_ + "/run/"),
      prefix_(root_ + "/prefix"),
      windowsBuild_(std::move(windowsBuild)),
      wine_(std::move(wine)) {}

WineProgram::~WineProgram() { killAll(); }

// Only these variables reach Wine: the settings below, plus DISPLAY, PATH, HOME and XAUTHORITY
// when the test has them set.
std::vector<std::string> WineProgram::environment() const {
  std::vector<std::string> environment = {
      "WINEPREFIX=" + prefix_,
      "WINEDEBUG=-all",
      // No Mono or Gecko: nothing here needs them, and making the prefix
      // would ask to download them.
      "WINEDLLOVERRIDES=mscoree,mshtml=",
      "LANG=C.UTF-8",
  };
  for (const char* name : {"DISPLAY", "PATH", "HOME", "XAUTHORITY"}) {
    if (const char* value = std::getenv(name))
      environment.push_back(std::string(name) + "=" + value);
  }
  return environment;
}

// Waits for the command to end and gives false only when it could not be started. Otherwise it
// returns true whatever the exit status.
bool WineProgram::runWine(const std::vector<std::string>& arguments, std::string* error) {
  const pid_t pid = spawn(wine_, arguments, environment(), root_);
  if (pid < 0) {
    if (error) *error = "could not start " + wine_;
    return false;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return true;
}

bool WineProgram::install(bool withEngine, std::string* error) {
  std::error_code failed;
  std::filesystem::create_directories(runDirectory_, failed);
  // Each component is its own cmake --install run, and the test engine is installed only with
  // withEngine.
  for (const char* component : {"program", "test_engine"}) {
    if (!withEngine && std::string(component) == "test_engine") continue;
    const std::string command =
        shellQuoted(ORVANE_CMAKE_COMMAND) + " --install " + shellQuoted(windowsBuild_) +
        " --prefix " + shellQuoted(runDirectory_) + " --component " + component + " > /dev/null";
    if (std::system(command.c_str()) != 0) {
      if (error) *error = "failed: " + command;
      return false;
    }
  }
  // node.dll is expected only when the engine was installed.
  std::vector<std::string> expected = {"QZorvane.exe", "common.dll"};
  if (withEngine) expected.push_back("node.dll");
  for (const std::string& file : expected) {
    if (!std::filesystem::exists(runDirectory_ + file)) {
      if (error) *error = "not installed: " + file;
      return false;
    }
  }
  if (withEngine) {
    // Their presence at the engine's start turns the journal and the
    // commands on.
    std::ofstream(runDirectory_ + test_engine::kJournalFileName).flush();
    std::ofstream(runDirectory_ + test_engine::kCommandsFileName).flush();
  }
  // The prefix: made now, so the program's start is not the prefix's.
  if (!runWine({"wineboot", "--init"}, error)) return false;
  // wineserver sits next to the wine binary. With -w it waits until the prefix's server has
  // exited, so wineboot's work is done before the check below.
  const std::string wineserver = std::filesystem::path(wine_).parent_path() / "wineserver";
  const pid_t waiter = spawn(wineserver, {"-w"}, environment(), root_);
  if (waiter > 0) waitpid(waiter, nullptr, 0);
  // system.reg is the prefix's registry file, so if it is missing, wineboot made no prefix.
  if (!std::filesystem::exists(prefix_ + "/system.reg")) {
    if (error) *error = "no Wine prefix made in " + prefix_;
    return false;
  }
  return true;
}

pid_t WineProgram::launch() {
  // From another working folder: the program finds its folder by itself.
  const pid_t pid = spawn(wine_, {runDirectory_ + "QZorvane.exe"}, environment(), root_);
  if (pid > 0) launched_.push_back(pid);
  return pid;
}

// Polls every 20 ms and returns the exit code. A program ended by a signal gives -1, and one still
// running at the deadline gives std::nullopt.
std::optional<int> WineProgram::waitForExit(pid_t pid, std::chrono::seconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      launched_.erase(std::remove(launched_.begin(), launched_.end(), pid), launched_.end());
      // wine64 ends with the Windows program's exit code.
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

// waitpid with WNOHANG gives 0 only for a child that has not changed state. An ended child is
// reaped here and reported as not running.
bool WineProgram::running(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == 0;
}

// Kills and reaps the launched processes, then runs wineserver -k to end whatever else runs in the
// prefix. That last step is skipped when no prefix exists yet, as before install.
void WineProgram::killAll() {
  for (const pid_t pid : launched_) {
    if (running(pid)) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  launched_.clear();
  if (!std::filesystem::exists(prefix_)) return;
  const std::string wineserver = std::filesystem::path(wine_).parent_path() / "wineserver";
  const pid_t killer = spawn(wineserver, {"-k"}, environment(), root_);
  if (killer > 0) waitpid(killer, nullptr, 0);
}

std::vector<std::string> WineProgram::logLines() const {
  std::vector<std::string> lines;
  std::error_code error;
  std::vector<std::filesystem::path> files;
  for (const auto& entry :
       std::filesystem::directory_iterator(runDirectory_ + "log/orvane_log", error)) {
    files.push_back(entry.path());
  }
  // Files are read in name order, so lines come in the order of the file names.
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    std::string text = readAll(file);
    // Whatever code page the program wrote its log in, the test reads text.
    if (!text::isValidUtf8(text)) text = gbkToUtf8(text);
    // splitLines leaves out an unfinished last line of each file.
    for (std::string& line : splitLines(text)) lines.push_back(std::move(line));
  }
  return lines;
}

int WineProgram::countLogLines(const std::string& piece) const {
  int count = 0;
  for (const auto& line : logLines()) count += line.find(piece) != std::string::npos ? 1 : 0;
  return count;
}

bool WineProgram::waitForLog(const std::string& piece, int count,
                             std::chrono::seconds deadline) const {
  return waitUntil([&] { return countLogLines(piece) >= count; }, deadline,
                   std::chrono::milliseconds(50));
}

// If the journal file is missing, readAll gives an empty string and so no lines.
std::vector<std::string> WineProgram::journal() const {
  return splitLines(readAll(runDirectory_ + test_engine::kJournalFileName));
}

std::vector<std::string> WineProgram::journalLines(const std::string& prefix) const {
  std::vector<std::string> lines;
  for (std::string& line : journal()) {
    // rfind with position 0 looks for prefix only at the start, making this a starts-with test. An
    // empty prefix matches every line.
    if (line.rfind(prefix, 0) == 0) lines.push_back(std::move(line));
  }
  return lines;
}

// Polls every 50 ms until at least count journal lines start with prefix, or gives false at the
// deadline.
bool WineProgram::waitForJournal(const std::string& prefix, std::size_t count,
                                 std::chrono::seconds deadline) const {
  return waitUntil([&] { return journalLines(prefix).size() >= count; }, deadline,
                   std::chrono::milliseconds(50));
}

// Append mode keeps the earlier commands. The stream closes and flushes when out goes out of
// scope, so the line is in the file when command returns.
void WineProgram::command(const std::string& line) {
  std::ofstream out(runDirectory_ + test_engine::kCommandsFileName, std::ios::app);
  out << line << "\n";
}

}  // namespace orvane::testing
