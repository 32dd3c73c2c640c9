/*
 * Turns config.ini's [local] hangsec and memlimit into a PageGuards value, and renders the guards
 * and their events as the log's lines. A negative figure is clamped to 0, which turns that guard
 * off.
 */
#include "app/page_guards.h"

#include <algorithm>
#include <limits>

#include "config/config_keys.h"
#include "sys/number_text.h"

namespace orvane {

PageGuards readPageGuards(const std::string& configPath, std::uint64_t machineMemoryBytes) {
  PageGuards guards;
  const int hang = readConfigInt(configPath, kLocalHangSec);
  guards.hangLimit = std::chrono::seconds(std::max(hang, 0));

  const std::string memory = readConfigString(configPath, kLocalMemLimit);
  if (memory.empty()) {
    // Divides before converting to megabytes: 16 GiB / 4 / 1048576 = 4096 MB. Under 4 MiB of
    // machine memory, or 0, this yields 0, which means no limit.
    const std::uint64_t share = machineMemoryBytes / kDefaultPageMemoryShare / (1024 * 1024);
    guards.memoryLimitMb =
        static_cast<unsigned>(std::min<std::uint64_t>(share, std::numeric_limits<unsigned>::max()));
  } else {
    guards.memoryLimitMb = static_cast<unsigned>(std::max(parseLeadingInt(memory), 0));
  }
  return guards;
}

std::string pageGuardsText(const PageGuards& guards) {
  const auto hang = guards.hangLimit.count();
  return std::string("无响应上限:") + (hang > 0 ? std::to_string(hang) + "s" : "关") +
         " 内存上限:" +
         (guards.memoryLimitMb > 0 ? std::to_string(guards.memoryLimitMb) + "MB" : "关");
}

std::string pageGuardEventText(const PageGuardEvent& event) {
  switch (event.kind) {
    case PageGuardEvent::Kind::Hung:
      return "页面 " + std::to_string(event.figure) + " 秒无响应,结束页面进程";
    case PageGuardEvent::Kind::OverMemory:
      return "页面进程内存超过 " + std::to_string(event.figure) + " MB,已被结束";
  }
  return {};
}

}  // namespace orvane
