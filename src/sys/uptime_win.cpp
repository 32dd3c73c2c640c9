#include "sys/uptime_win.h"

#include <windows.h>

#include <cstring>

#include "sys/uptime.h"

namespace orvane {
namespace {

// NtQuerySystemInformation from ntdll, looked up once: the documented
// headers do not declare the class used here.
using NtQuerySystemInformationFunction = LONG(WINAPI*)(int informationClass, void* information,
                                                       ULONG length, ULONG* returnedLength);

NtQuerySystemInformationFunction ntQuerySystemInformation() {
  static const NtQuerySystemInformationFunction function = [] {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    FARPROC address =
        ntdll != nullptr ? GetProcAddress(ntdll, "NtQuerySystemInformation") : nullptr;
    return reinterpret_cast<NtQuerySystemInformationFunction>(reinterpret_cast<void*>(address));
  }();
  return function;
}

// SystemTimeOfDayInformation: boot time at offset 0, current time at offset
// 8, both in 100-nanosecond units.
constexpr int kSystemTimeOfDayInformation = 3;

}  // namespace

std::int64_t uptimeFromTimeOfDay() {
  const NtQuerySystemInformationFunction query = ntQuerySystemInformation();
  if (query == nullptr) return 0;
  unsigned char buffer[32] = {};
  if (query(kSystemTimeOfDayInformation, buffer, sizeof buffer, nullptr) != 0) return 0;
  std::int64_t bootTime = 0;
  std::int64_t currentTime = 0;
  std::memcpy(&bootTime, buffer, sizeof bootTime);
  std::memcpy(&currentTime, buffer + 8, sizeof currentTime);
  return (currentTime - bootTime) / 10000;
}

std::int64_t uptimeFromTickCount(std::int32_t tickCount) {
  // The 32-bit counter turns negative after 2^31 ms (24.8 days) and wraps
  // after 49.7 days: past that only the boot time tells.
  if (tickCount > 0) return tickCount;
  return uptimeFromTimeOfDay();
}

std::int64_t queryUptimeMs() {
  return uptimeFromTickCount(static_cast<std::int32_t>(GetTickCount()));
}

}  // namespace orvane
