/*
 * Linux versions of the signal-safe calls: the kernel thread id through the raw gettid system
 * call, CLOCK_MONOTONIC, and nanosleep.
 */
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "sys/signal_safe.h"

namespace orvane::signal_safe {

long currentThreadId() noexcept { return static_cast<long>(syscall(SYS_gettid)); }

std::int64_t monotonicNanoseconds() noexcept {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // The seconds are widened before multiplying, so the product fits.
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void pauseOneMillisecond() noexcept {
  const timespec pause{0, 1'000'000};
  nanosleep(&pause, nullptr);
}

}  // namespace orvane::signal_safe
