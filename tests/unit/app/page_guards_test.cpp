// The page's guards as config.ini sets them, and their log lines.

#include "app/page_guards.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/temp_directory.h"

namespace orvane {
namespace {

// Machine sizes below are written as MiB counts times this, plus a few stray bytes in one case.
constexpr std::uint64_t kMiB = 1024 * 1024;

// The cases expect the default memory limit to be a quarter of the machine's MiB: 8192 gives 2048,
// 4096 gives 1024, 3000 MiB plus 5 bytes gives 750, and an unknown size of 0 gives 0, which means
// off.
TEST(PageGuards, ComeFromTheLocalSectionWithTheirDefaultsAndZeroTurnsThemOff) {
  struct Case {
    const char* name;
    std::optional<std::string> local;  // the [local] section's lines; none: no file
    std::uint64_t machineBytes;
    long long hang;
    unsigned memory;
  };
  const Case cases[] = {
      {"no file", std::nullopt, 8192 * kMiB, 30, 2048},
      {"absent keys", "index=1\n", 8192 * kMiB, 30, 2048},
      {"machine unknown", "index=1\n", 0, 30, 0},
      {"odd machine size", "", 3000 * kMiB + 5, 30, 750},
      {"set", "hangsec=5\nmemlimit=300\n", 8192 * kMiB, 5, 300},
      {"off", "hangsec=0\nmemlimit=0\n", 8192 * kMiB, 0, 0},
      {"negative is off", "hangsec=-4\nmemlimit=-1\n", 8192 * kMiB, 0, 0},
      {"not a number is 0, off", "hangsec=abc\nmemlimit=lots\n", 8192 * kMiB, 0, 0},
      {"leading number", "hangsec=12s\nmemlimit= 640 MB\n", 8192 * kMiB, 12, 640},
      {"empty memlimit is absent", "memlimit=\n", 4096 * kMiB, 30, 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDirectory folder;
    const std::string config = folder.file("config.ini");
    // A [server] section comes first, so the keys must be found under [local] after another
    // section; a case with no local text writes no file at all.
    if (c.local) testing::writeFile(config, "[server]\nip=127.0.0.1\n[local]\n" + *c.local);
    const PageGuards guards = readPageGuards(config, c.machineBytes);
    // A negative or non-numeric hangsec reads as off; "12s" keeps its leading number, 12.
    EXPECT_EQ(guards.hangLimit.count(), c.hang);
    EXPECT_EQ(guards.memoryLimitMb, c.memory);
  }
}

TEST(PageGuards, LogLinesCarryTheFigures) {
  // A zero limit is shown as the word for off, not as 0s or 0MB.
  EXPECT_EQ(pageGuardsText({std::chrono::seconds(30), 2048}), "无响应上限:30s 内存上限:2048MB");
  EXPECT_EQ(pageGuardsText({std::chrono::seconds(0), 0}), "无响应上限:关 内存上限:关");
  EXPECT_EQ(pageGuardEventText({PageGuardEvent::Kind::Hung, 31}), "页面 31 秒无响应,结束页面进程");
  EXPECT_EQ(pageGuardEventText({PageGuardEvent::Kind::OverMemory, 400}),
            "页面进程内存超过 400 MB,已被结束");
}

}  // namespace
}  // namespace orvane
