/*
 * Routes the first fatal error of the process into one report function. installTerminateHandler
 * stores it and sets onTerminate, which describes the exception in flight and reports it, while
 * other handlers call reportFatalError directly. The shared reporting flag lets only the first
 * caller run the report.
 */
#include "app/fatal_errors.h"

#include <atomic>
#include <cstdlib>
#include <system_error>
#include <utility>

namespace orvane {

namespace {

std::function<void(int, const std::string&)>& reporter() {
  static std::function<void(int, const std::string&)> report;
  return report;
}

std::atomic<bool> reporting{false};

[[noreturn]] void onTerminate() {
  // A terminate during a report skips the report and exits at once.
  if (!reporting.load()) {
    const FatalErrorText text = describeFatalError(std::current_exception());
    reportFatalError(text.code, text.message);
  }
  // _Exit ends the process without running exit handlers or static destructors.
  std::_Exit(kFatalExitCode);
}

}  // namespace

bool reportFatalError(int code, const std::string& message) {
  if (reporting.exchange(true)) return false;
  try {
    if (auto& report = reporter()) report(code, message);
  } catch (...) {
    // The report itself failed; the process ends all the same.
  }
  return true;
}

FatalErrorText describeFatalError(std::exception_ptr error) {
  if (!error) return {0, "terminate called without an active exception"};
  try {
    std::rethrow_exception(error);
  } catch (const std::system_error& e) {
    return {e.code().value(), e.what()};
  } catch (const std::exception& e) {
    return {0, e.what()};
  } catch (...) {
    return {0, "unknown exception"};
  }
}

void installTerminateHandler(std::function<void(int, const std::string&)> report) {
  reporter() = std::move(report);
  std::set_terminate(onTerminate);
}

}  // namespace orvane
