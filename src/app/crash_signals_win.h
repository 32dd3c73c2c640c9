#pragma once
// A crash of the Windows client (an access violation, a stack overflow, any
// other structured exception that nothing handled, or abort()) ends the
// program through the same report as an uncaught C++ exception
// (reportFatalError, see fatal_errors.h): the program logs "错误提示" with
// the exception's code and what it was, and tears down; then the process ends
// with the exception's code as its exit code (3 after abort(), as the C
// runtime's own), so whatever restarts the program sees it crash. The
// system's error box, the C runtime's abort message and a debugger started
// for the crash are kept out: an unattended wall screen has no one to close
// them, and the program would stay hung behind them.
//
// The report runs on the crashing thread (on a thread of its own after a
// stack overflow, which leaves too little stack for it) and may take at most
// a set time: a teardown that waits on what the crash left behind (a lock the
// crashed thread held) does not keep the process from ending.

#include <windows.h>

#include <chrono>
#include <string>

namespace orvane {

inline constexpr std::chrono::milliseconds kCrashReportLimit{10000};

// The exit code after abort().
inline constexpr UINT kAbortExitCode = 3;

// Installs the handlers for the whole process: the unhandled exception
// filter, the C runtime's SIGABRT, and an error mode without the system's
// error boxes. `reportLimit` bounds the time a report may take.
void installCrashHandlers(std::chrono::milliseconds reportLimit = kCrashReportLimit);

// What the report says about a structured exception:
//   <name> (0x<code>) [reading|writing|executing 0x<address>] at 0x<address>
// e.g. "EXCEPTION_ACCESS_VIOLATION (0xC0000005) writing 0x0000000000000010
// at 0x00007FF61A2B13C4". The report's code is the exception code as a
// signed 32-bit number (-1073741819 for that one), as the code of a process
// that ended so is usually shown beside its hexadecimal form.
std::string describeException(const EXCEPTION_RECORD& record);

}  // namespace orvane
