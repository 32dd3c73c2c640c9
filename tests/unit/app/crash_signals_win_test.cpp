// The Windows client's fatal-error handlers against the real system (Wine
// here): a child process crashes on purpose, and its log, its exit code and
// its end are checked. A crash that brought up the system's error box or a
// debugger would leave the child running, and fail the wait.

#include "app/crash_signals_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "app/fatal_errors.h"
#include "support/temp_directory.h"
#include "sys/wide_text_win.h"

namespace orvane {
namespace {

constexpr int kLinesBeforeTheCrash = 2000;  // as crash_child_win logs

// Runs the crash child and answers its exit code, or -1 when it did not end
// within the time (it is then ended).
long long runCrashChild(const std::string& runFolder, const std::string& how) {
  std::wstring commandLine = L"\"" + text::toWide(ORVANE_CRASH_CHILD) + L"\" \"" +
                             text::toWide(runFolder) + L"\" " + text::toWide(how);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &info)) {
    return -2;
  }
  CloseHandle(info.hThread);
  long long result = -1;
  if (WaitForSingleObject(info.hProcess, 30000) == WAIT_OBJECT_0) {
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    result = code;
  } else {
    TerminateProcess(info.hProcess, 9);
    WaitForSingleObject(info.hProcess, 30000);
  }
  CloseHandle(info.hProcess);
  return result;
}

// Every line of the day files in the log folder, oldest file first.
std::vector<std::string> logLines(const std::string& runFolder) {
  std::vector<std::filesystem::path> files;
  const auto folder = testing::pathOf(runFolder + "/log/orvane_log");
  if (!std::filesystem::is_directory(folder)) return {};
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<std::string> lines;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::size_t start = 0;
    for (std::size_t end; (end = content.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
      lines.push_back(content.substr(start, end - start));
    }
  }
  return lines;
}

TEST(CrashHandlersTest, ACrashIsLoggedAfterEveryEarlierLineAndEndsTheProcess) {
  const std::string hexAddress = "0x[0-9A-F]{" + std::to_string(sizeof(void*) * 2) + "}";
  const std::string violation =
      R"(\[错误提示\] code:-1073741819 msg:EXCEPTION_ACCESS_VIOLATION \(0xC0000005\) writing )" +
      hexAddress + " at " + hexAddress;
  const std::string overflow =
      R"(\[错误提示\] code:-1073741571 msg:EXCEPTION_STACK_OVERFLOW \(0xC00000FD\) at )" +
      hexAddress;
  const std::string division =
      R"(\[错误提示\] code:-1073741676 msg:EXCEPTION_INT_DIVIDE_BY_ZERO \(0xC0000094\) at )" +
      hexAddress;
  const struct {
    const char* how;
    long long exitCode;
    std::string line;
  } cases[] = {
      {"access-violation", 0xC0000005, violation},
      {"access-violation-on-thread", 0xC0000005, violation},
      {"stack-overflow", 0xC00000FD, overflow},
      {"divide-by-zero", 0xC0000094, division},
      {"abort", kAbortExitCode, R"(\[错误提示\] code:22 msg:SIGABRT)"},
      {"uncaught-exception", kFatalExitCode, R"(\[错误提示\] code:0 msg:boom)"},
      // A second crash while the report runs, and a report that never ends,
      // end the process with the first crash's code.
      {"crash-in-report", 0xC0000005, violation},
      {"hang-in-report", 0xC0000005, violation},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    testing::TempDirectory dir;
    ASSERT_FALSE(dir.path().empty());
    EXPECT_EQ(runCrashChild(dir.path() + "/", c.how), c.exitCode);

    const std::vector<std::string> lines = logLines(dir.path());
    ASSERT_EQ(lines.size(), kLinesBeforeTheCrash + 1u);
    for (int i = 0; i < kLinesBeforeTheCrash; ++i) {
      ASSERT_EQ(lines[i].substr(8), "->[客户通信] line " + std::to_string(i)) << i;
    }
    EXPECT_TRUE(std::regex_match(lines.back(), std::regex(R"(\d\d:\d\d:\d\d->)" + c.line)))
        << lines.back();
  }
}

TEST(CrashHandlersTest, DescribesTheException) {
  EXCEPTION_RECORD record{};
  record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
  record.ExceptionAddress = reinterpret_cast<void*>(0x1234);
  record.NumberParameters = 2;
  const std::string at = sizeof(void*) == 8 ? "0x0000000000001234" : "0x00001234";
  const std::string target = sizeof(void*) == 8 ? "0x0000000000000010" : "0x00000010";
  record.ExceptionInformation[1] = 0x10;
  const struct {
    ULONG_PTR kind;
    std::string expected;
  } accesses[] = {
      {0, "EXCEPTION_ACCESS_VIOLATION (0xC0000005) reading " + target + " at " + at},
      {1, "EXCEPTION_ACCESS_VIOLATION (0xC0000005) writing " + target + " at " + at},
      {8, "EXCEPTION_ACCESS_VIOLATION (0xC0000005) executing " + target + " at " + at},
  };
  for (const auto& access : accesses) {
    record.ExceptionInformation[0] = access.kind;
    EXPECT_EQ(describeException(record), access.expected);
  }
  // Without its two parameters the address it touched is not known.
  record.NumberParameters = 0;
  EXPECT_EQ(describeException(record), "EXCEPTION_ACCESS_VIOLATION (0xC0000005) at " + at);

  record.ExceptionCode = 0xE06D7363;
  EXPECT_EQ(describeException(record), "C++ exception (MSVC) (0xE06D7363) at " + at);
  record.ExceptionCode = 0x12345678;
  EXPECT_EQ(describeException(record), "exception (0x12345678) at " + at);
}

}  // namespace
}  // namespace orvane
