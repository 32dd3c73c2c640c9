/*
 * Drives the Linux build of the program as an installed copy under a test's own root. install puts
 * the program component into root/run/ with cmake --install and checks the key files. launch
 * starts the program with an environment that points at private home and runtime folders. Each pid
 * launch returns is kept in launched_ until waitForExit reaps it. killAll, also run by the
 * destructor, kills and reaps whatever is still running. The log queries reread every file under
 * run/log/orvane_log on each call, so waitForLog sees lines as the program writes them.
 */
#include "support/installed_program/installed_program.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/wait_until.h"

namespace orvane::testing {

namespace {

// Wraps text in single quotes for std::system's shell, so a path with spaces stays one word.
std::string shellQuoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace

// runDirectory_ ends with a slash because file names are appended to it directly, as in
// runDirectory_ + "QZorvane".
InstalledProgram::InstalledProgram(std::string root, InstalledProgramEnvironment environment)
    : root_(std::move(root)),
      runDirectory_(root_ + "/run/"),
      homeDirectory_(root_ + "/home"),
      runtimeDirectory_(root_ + "/runtime"),
      environment_(std::move(environment)) {}

InstalledProgram::~InstalledProgram() { killAll(); }

// Only children still running are killed, and waitpid after SIGKILL reaps each so none is left
// behind as a zombie.
void InstalledProgram::killAll() {
  for (const pid_t pid : launched_) {
    if (running(pid)) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  launched_.clear();
}

bool InstalledProgram::install(std::string* error) {
  std::error_code failed;
  // These steps write any error into failed. Only the install command and the file check below
  // decide the result.
  std::filesystem::create_directories(homeDirectory_, failed);
  std::filesystem::create_directories(runtimeDirectory_, failed);
  // owner_all alone gives the runtime folder mode 0700, the mode XDG_RUNTIME_DIR is expected to
  // have.
  std::filesystem::permissions(runtimeDirectory_, std::filesystem::perms::owner_all, failed);
  const std::string command = shellQuoted(ORVANE_CMAKE_COMMAND) + " --install " +
                              shellQuoted(ORVANE_BUILD_DIR) + " --prefix " +
                              shellQuoted(runDirectory_) + " --component program > /dev/null";
  // A nonzero result from std::system means the shell or cmake failed. The full command line is
  // handed back in error.
  if (std::system(command.c_str()) != 0) {
    if (error) *error = "failed: " + command;
    return false;
  }
  // Files a working install must contain, named relative to the run folder.
  for (const char* file :
       {"QZorvane", "libcommon.so", "orvane.png", "web-extension/liborvane-web-extension.so"}) {
    if (!std::filesystem::exists(runDirectory_ + file)) {
      if (error) *error = std::string("not installed: ") + file;
      return false;
    }
  }
  return true;
}

pid_t InstalledProgram::launch(const std::vector<std::string>& extraEnvironment) {
  // This list is the child's whole environment, so display, bus and folders come only from the
  // test's settings. PATH is the only variable carried over from the test, and extraEnvironment is
  // appended last.
  std::vector<std::string> environment = {
      "DISPLAY=" + environment_.displayName,
      "DBUS_SESSION_BUS_ADDRESS=" + environment_.busAddress,
      "HOME=" + homeDirectory_,
      "XDG_CONFIG_HOME=" + homeDirectory_ + "/.config",
      // The instance guard's lock file: this test's program is alone here.
      "XDG_RUNTIME_DIR=" + runtimeDirectory_,
      "GDK_BACKEND=x11",
      "NO_AT_BRIDGE=1",
      "LANG=C.UTF-8",
  };
  if (const char* path = std::getenv("PATH")) environment.push_back(std::string("PATH=") + path);
  environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
  std::vector<char*> envp;
  // envp points into the strings of environment, which stay alive until posix_spawn has returned.
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = runDirectory_ + "QZorvane";
  char* argv[] = {program.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's working folder is root_, not the run folder.
  posix_spawn_file_actions_addchdir_np(&actions, root_.c_str());
  pid_t pid = -1;
  const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // A failed spawn gives -1 and is not recorded in launched_.
  if (error != 0) return -1;
  launched_.push_back(pid);
  return pid;
}

// Polls with WNOHANG every 20 ms until the deadline. On exit it returns the raw wait status, to be
// read with WIFEXITED and WEXITSTATUS. If the program is still running at the deadline it returns
// std::nullopt.
std::optional<int> InstalledProgram::waitForExit(pid_t pid, std::chrono::seconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      // The reaped pid leaves launched_ so killAll does not signal it later.
      launched_.erase(std::remove(launched_.begin(), launched_.end(), pid), launched_.end());
      return status;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

// waitpid with WNOHANG gives 0 only for a child that has not changed state. An ended child is
// reaped by this call and reported as not running.
bool InstalledProgram::running(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == 0;
}

std::vector<std::string> InstalledProgram::logLines() const {
  std::vector<std::string> lines;
  const std::string folderPath = runDirectory_ + "log/orvane_log";
  std::error_code error;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folderPath, error)) {
    files.push_back(entry.path());
  }
  // Files are read in name order, so lines come in the order of the file names.
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
      // Strips a trailing carriage return so lines written with CRLF compare like the others.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
  }
  return lines;
}

// Counts lines containing piece, each line once however often piece occurs in it.
int InstalledProgram::countLogLines(const std::string& piece) const {
  int count = 0;
  for (const auto& line : logLines()) count += line.find(piece) != std::string::npos ? 1 : 0;
  return count;
}

// Polls every 50 ms until at least count matching lines exist, or gives false at the deadline.
bool InstalledProgram::waitForLog(const std::string& piece, int count,
                                  std::chrono::seconds deadline) const {
  return waitUntil([&] { return countLogLines(piece) >= count; }, deadline,
                   std::chrono::milliseconds(50));
}

}  // namespace orvane::testing
