#include <windows.h>

#include "sys/signal_safe.h"

namespace orvane::signal_safe {

long currentThreadId() noexcept { return static_cast<long>(GetCurrentThreadId()); }

std::int64_t monotonicNanoseconds() noexcept {
  LARGE_INTEGER frequency{};
  LARGE_INTEGER now{};
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  // Whole seconds and the rest apart, so the product cannot overflow.
  const std::int64_t seconds = now.QuadPart / frequency.QuadPart;
  const std::int64_t rest = now.QuadPart % frequency.QuadPart;
  return seconds * 1'000'000'000 + rest * 1'000'000'000 / frequency.QuadPart;
}

void pauseOneMillisecond() noexcept { Sleep(1); }

}  // namespace orvane::signal_safe
