/*
 * Reads Windows' local wall-clock time, to the second, for log stamps.
 */
#include <windows.h>

#include "log/log_clock.h"

namespace orvane {

LocalTime systemLocalTime() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return LocalTime{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

}  // namespace orvane
