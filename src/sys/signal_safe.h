#pragma once
// Small system calls that may run inside a signal handler (and, on Windows,
// inside an unhandled-exception filter): no locks, no allocation.

#include <cstdint>

namespace orvane::signal_safe {

// The system's id of the calling thread.
long currentThreadId() noexcept;
// A monotonic clock in nanoseconds.
std::int64_t monotonicNanoseconds() noexcept;
// Sleeps about one millisecond.
void pauseOneMillisecond() noexcept;

}  // namespace orvane::signal_safe
