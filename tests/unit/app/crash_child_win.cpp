// The process the crash tests end on purpose:
//
//   crash_child_win <run folder> <how>
//
// It opens the day log in <run folder>, installs the program's fatal-error
// handlers with a report that logs and closes the log as the program's does,
// logs a run of lines, then crashes as <how> says: access-violation,
// access-violation-on-thread, stack-overflow, divide-by-zero, abort,
// uncaught-exception, crash-in-report (the report crashes again once it has
// logged), hang-in-report (the report never returns once it has logged).

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/crash_signals_win.h"
#include "app/fatal_errors.h"
#include "log/log_writer.h"

namespace {

constexpr int kLinesBeforeTheCrash = 2000;

// A store to a page that may only be read: a real access violation, which no
// compiler can take for undefined behaviour and drop.
void writeToReadOnlyPage() {
  void* page = VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READONLY);
  if (page == nullptr) std::_Exit(2);
  *static_cast<volatile int*>(page) = 1;
}

// Recursion until the stack runs out, which the optimiser cannot turn into
// a loop: every frame holds a page the next one reads.
volatile bool keepGoing = true;
int recurse(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  return keepGoing ? recurse(depth + 1) + frame[0] : frame[0];
}

// Both read at run time: 1 / x, for one, compiles to a comparison, not a
// division.
volatile int dividend = 100;
volatile int zero = 0;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string how = argv[2];
  static orvane::LogWriter log;
  if (!log.open("orvane", argv[1])) return 2;

  orvane::installTerminateHandler([how](int code, const std::string& message) {
    log.write("错误提示", "code:" + std::to_string(code) + " msg:" + message);
    log.close();
    if (how == "crash-in-report") writeToReadOnlyPage();
    if (how == "hang-in-report") Sleep(INFINITE);
  });
  orvane::installCrashHandlers(how == "hang-in-report" ? std::chrono::milliseconds(1000)
                                                       : orvane::kCrashReportLimit);

  for (int i = 0; i < kLinesBeforeTheCrash; ++i) log.write("客户通信", "line " + std::to_string(i));

  if (how == "access-violation" || how == "crash-in-report" || how == "hang-in-report") {
    writeToReadOnlyPage();
  } else if (how == "access-violation-on-thread") {
    std::thread(writeToReadOnlyPage).join();
  } else if (how == "stack-overflow") {
    return recurse(0);
  } else if (how == "divide-by-zero") {
    return dividend / zero;
  } else if (how == "abort") {
    std::abort();
  } else if (how == "uncaught-exception") {
    std::thread([] { throw std::runtime_error("boom"); }).join();
  }
  return 1;  // no crash came
}
