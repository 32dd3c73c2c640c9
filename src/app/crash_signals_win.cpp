#include "app/crash_signals_win.h"

#include <csignal>
#include <cstdint>

#include "app/fatal_errors.h"

namespace orvane {
namespace {

// C++ exceptions that reach the top as structured exceptions: thrown by
// code built with GCC (ours) or with MSVC (a DLL the program loads).
constexpr DWORD kGccCxxException = 0x20474343;
constexpr DWORD kMsvcCxxException = 0xE06D7363;
constexpr DWORD kHeapCorruption = 0xC0000374;
constexpr DWORD kStackBufferOverrun = 0xC0000409;

// Set once at installation; read by the handlers.
DWORD reportLimitMs = static_cast<DWORD>(kCrashReportLimit.count());

const char* exceptionName(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
      return "EXCEPTION_ACCESS_VIOLATION";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
      return "EXCEPTION_ARRAY_BOUNDS_EXCEEDED";
    case EXCEPTION_BREAKPOINT:
      return "EXCEPTION_BREAKPOINT";
    case EXCEPTION_DATATYPE_MISALIGNMENT:
      return "EXCEPTION_DATATYPE_MISALIGNMENT";
    case EXCEPTION_FLT_DENORMAL_OPERAND:
      return "EXCEPTION_FLT_DENORMAL_OPERAND";
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
      return "EXCEPTION_FLT_DIVIDE_BY_ZERO";
    case EXCEPTION_FLT_INEXACT_RESULT:
      return "EXCEPTION_FLT_INEXACT_RESULT";
    case EXCEPTION_FLT_INVALID_OPERATION:
      return "EXCEPTION_FLT_INVALID_OPERATION";
    case EXCEPTION_FLT_OVERFLOW:
      return "EXCEPTION_FLT_OVERFLOW";
    case EXCEPTION_FLT_STACK_CHECK:
      return "EXCEPTION_FLT_STACK_CHECK";
    case EXCEPTION_FLT_UNDERFLOW:
      return "EXCEPTION_FLT_UNDERFLOW";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
      return "EXCEPTION_ILLEGAL_INSTRUCTION";
    case EXCEPTION_IN_PAGE_ERROR:
      return "EXCEPTION_IN_PAGE_ERROR";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
      return "EXCEPTION_INT_DIVIDE_BY_ZERO";
    case EXCEPTION_INT_OVERFLOW:
      return "EXCEPTION_INT_OVERFLOW";
    case EXCEPTION_INVALID_DISPOSITION:
      return "EXCEPTION_INVALID_DISPOSITION";
    case EXCEPTION_NONCONTINUABLE_EXCEPTION:
      return "EXCEPTION_NONCONTINUABLE_EXCEPTION";
    case EXCEPTION_PRIV_INSTRUCTION:
      return "EXCEPTION_PRIV_INSTRUCTION";
    case EXCEPTION_SINGLE_STEP:
      return "EXCEPTION_SINGLE_STEP";
    case EXCEPTION_STACK_OVERFLOW:
      return "EXCEPTION_STACK_OVERFLOW";
    case kHeapCorruption:
      return "STATUS_HEAP_CORRUPTION";
    case kStackBufferOverrun:
      return "STATUS_STACK_BUFFER_OVERRUN";
    case kGccCxxException:
      return "C++ exception (GCC)";
    case kMsvcCxxException:
      return "C++ exception (MSVC)";
    default:
      return "exception";
  }
}

// 0x + `digits` upper-case hexadecimal digits.
std::string hex(std::uint64_t value, int digits) {
  std::string text = "0x";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    text += "0123456789ABCDEF"[(value >> shift) & 0xF];
  }
  return text;
}

std::string address(const void* at) {
  return hex(reinterpret_cast<std::uintptr_t>(at), static_cast<int>(sizeof(void*) * 2));
}

// Ends the process after the report's time, should the report not end it
// first.
DWORD WINAPI endWhenTheReportTakesTooLong(void* exitCode) {
  Sleep(reportLimitMs);
  TerminateProcess(GetCurrentProcess(),
                   static_cast<UINT>(reinterpret_cast<std::uintptr_t>(exitCode)));
  return 0;
}

void startReportTimer(UINT exitCode) {
  const HANDLE timer = CreateThread(nullptr, 64 * 1024, endWhenTheReportTakesTooLong,
                                    reinterpret_cast<void*>(static_cast<std::uintptr_t>(exitCode)),
                                    STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (timer != nullptr) CloseHandle(timer);
}

void reportException(const EXCEPTION_RECORD& record) {
  reportFatalError(static_cast<int>(record.ExceptionCode), describeException(record));
}

// A stack overflow's record, kept where the reporting thread reads it.
EXCEPTION_RECORD overflowRecord;

DWORD WINAPI reportOverflow(void*) {
  reportException(overflowRecord);
  return 0;
}

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD& record = *info->ExceptionRecord;
  const DWORD code = record.ExceptionCode;
  if (code == EXCEPTION_STACK_OVERFLOW) {
    // What is left of this thread's stack is too little for the report.
    overflowRecord = record;
    const HANDLE reporter = CreateThread(nullptr, 0, reportOverflow, nullptr, 0, nullptr);
    if (reporter != nullptr) {
      WaitForSingleObject(reporter, reportLimitMs);
      CloseHandle(reporter);
    }
  } else {
    startReportTimer(code);
    // A second crash, in the report or on another thread meanwhile, finds
    // the report taken and ends the process at once.
    reportException(record);
  }
  TerminateProcess(GetCurrentProcess(), code);
  return EXCEPTION_EXECUTE_HANDLER;
}

void onAbort(int) {
  startReportTimer(kAbortExitCode);
  reportFatalError(SIGABRT, "SIGABRT");
  // Returning would let the C runtime show its abort message.
  TerminateProcess(GetCurrentProcess(), kAbortExitCode);
}

}  // namespace

std::string describeException(const EXCEPTION_RECORD& record) {
  const DWORD code = record.ExceptionCode;
  std::string text = std::string(exceptionName(code)) + " (" + hex(code, 8) + ")";
  if ((code == EXCEPTION_ACCESS_VIOLATION || code == EXCEPTION_IN_PAGE_ERROR) &&
      record.NumberParameters >= 2) {
    switch (record.ExceptionInformation[0]) {
      case 0:
        text += " reading ";
        break;
      case 1:
        text += " writing ";
        break;
      case 8:
        text += " executing ";
        break;
      default:
        text += " at address ";
        break;
    }
    text += address(reinterpret_cast<const void*>(record.ExceptionInformation[1]));
  }
  text += " at " + address(record.ExceptionAddress);
  return text;
}

void installCrashHandlers(std::chrono::milliseconds reportLimit) {
  reportLimitMs = static_cast<DWORD>(reportLimit.count());
  SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX |
               SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(onUnhandledException);
  std::signal(SIGABRT, onAbort);
}

}  // namespace orvane
