#pragma once
// The guards of the page's process as config.ini sets them: [local] hangsec
// (seconds, default 30) and memlimit (megabytes, default a quarter of the
// machine's memory); 0 turns either off. Read once, at start.

#include <cstdint>
#include <string>

#include "webview/web_view.h"

namespace orvane {

// The share of the machine's memory the page's process may use when
// config.ini does not say.
inline constexpr std::uint64_t kDefaultPageMemoryShare = 4;  // a quarter

// `machineMemoryBytes` 0 (unknown) leaves the default without a limit.
PageGuards readPageGuards(const std::string& configPath, std::uint64_t machineMemoryBytes);

// The log lines of the guards: what is in force, and what a guard did.
inline constexpr std::string_view kPageGuardLogCategory = "页面守护";
// "无响应上限:30s 内存上限:4096MB", each "关" when off.
std::string pageGuardsText(const PageGuards& guards);
// "页面 31 秒无响应,结束页面进程" / "页面进程内存超过 4096 MB,已被结束"
std::string pageGuardEventText(const PageGuardEvent& event);

}  // namespace orvane
