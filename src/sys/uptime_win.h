#pragma once
// The two sources of the Windows uptime, apart for tests.

#include <cstdint>

namespace orvane {

// The tick count as the signed 32-bit number GetTickCount gives; from 2^31 ms
// on (0 or negative) the uptime comes from the boot time instead.
std::int64_t uptimeFromTickCount(std::int32_t tickCount);
// Current time less boot time (NtQuerySystemInformation, class 3); 0 when
// the system will not tell.
std::int64_t uptimeFromTimeOfDay();

}  // namespace orvane
