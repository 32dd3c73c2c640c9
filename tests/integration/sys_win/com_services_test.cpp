// Shortcuts through the Windows Script Host and file versions through the
// scripting file system object, against the real COM objects (Wine's here).

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_directory.h"
#include "sys/com_dispatch_win.h"
#include "sys/file_version_win.h"
#include "sys/privilege_win.h"
#include "sys/shortcut_win.h"
#include "sys/system_services_win.h"
#include "sys/uptime_win.h"

namespace orvane {
namespace {

using testing::readFile;
using testing::TempDirectory;
using testing::writeFile;

class ShortcutTest : public ::testing::Test {
 protected:
  com::Apartment apartment_;  // createShortcut runs on a thread with COM
  TempDirectory dir_;
  const std::string link_ = dir_.file("Quenmere排行榜.lnk");
  const std::string target_ = dir_.file("QZorvane.exe");
};

TEST_F(ShortcutTest, WrittenAndReadBack) {
  ShortcutSpec spec;
  spec.targetPath = target_;
  ASSERT_TRUE(createShortcut(link_, spec));
  ASSERT_TRUE(std::filesystem::exists(testing::pathOf(link_)));
  EXPECT_EQ(readShortcutTarget(link_), target_);
}

TEST_F(ShortcutTest, EnsureLeavesTheSameTargetAloneAndRewritesAnyOther) {
  ShortcutSpec userMade;
  userMade.targetPath = target_;
  userMade.arguments = "--the-user-added-this";
  ASSERT_TRUE(createShortcut(link_, userMade));
  const std::string before = readFile(link_);

  ShortcutSpec wanted;
  wanted.targetPath = target_;
  ensureShortcut(link_, wanted);
  EXPECT_EQ(readFile(link_), before) << "same target: untouched";

  // The program moved to another folder; then only the case differs.
  const std::string moved = dir_.file("moved\\QZorvane.exe");
  wanted.targetPath = moved;
  ensureShortcut(link_, wanted);
  EXPECT_EQ(readShortcutTarget(link_), moved);
}

TEST_F(ShortcutTest, NoFileOrNotAShortcutReadsEmptyAndIsWrittenAnew) {
  EXPECT_EQ(readShortcutTarget(link_), "");
  writeFile(link_, "not a shortcut at all");
  EXPECT_EQ(readShortcutTarget(link_), "");
  ShortcutSpec spec;
  spec.targetPath = target_;
  ensureShortcut(link_, spec);
  EXPECT_EQ(readShortcutTarget(link_), target_);
}

TEST(SystemServicesWin, TheDesktopAndStartupShortcutsLandInTheUsersFolders) {
  const com::Apartment apartment;
  WindowsSystemServices services;
  // A target on a drive of the prefix: Wine cannot save a shortcut to a
  // file on its Z: drive (the host's root), whose volume it cannot read.
  TempDirectory dir;
  for (const ShortcutPlace place : {ShortcutPlace::Desktop, ShortcutPlace::Autostart}) {
    const std::string path = WindowsSystemServices::shortcutPath(place);
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(path.ends_with("\\Quenmere排行榜.lnk")) << path;
    const std::string target = dir.file("QZorvane.exe");
    services.ensureShortcut(place, target);
    EXPECT_EQ(readShortcutTarget(path), target);
    std::filesystem::remove(testing::pathOf(path));
  }
  EXPECT_NE(WindowsSystemServices::shortcutPath(ShortcutPlace::Desktop),
            WindowsSystemServices::shortcutPath(ShortcutPlace::Autostart));
}

TEST(FileVersionWin, TheVersionResourceOrNothing) {
  EXPECT_EQ(fileVersionOf(ORVANE_TEST_PROGRAM), ORVANE_EXPECTED_VERSION);
  TempDirectory dir;
  writeFile(dir.file("config.ini"), "[server]\n");
  EXPECT_EQ(fileVersionOf(dir.file("config.ini")), "");
  EXPECT_EQ(fileVersionOf(dir.file("absent.exe")), "");
}

TEST(PrivilegeWin, KnownPrivilegesAreSwitchedOnAndUnknownOnesRefused) {
  EXPECT_TRUE(enablePrivilege(""));  // SeDebugPrivilege
  EXPECT_TRUE(enablePrivilege("SeShutdownPrivilege"));
  EXPECT_FALSE(enablePrivilege("SeNoSuchPrivilege"));
}

TEST(UptimeWin, TheTickCountUntilItTurnsNegativeThenTheBootTime) {
  EXPECT_EQ(uptimeFromTickCount(4999), 4999);
  EXPECT_EQ(uptimeFromTickCount(0x7FFFFFFF), 0x7FFFFFFF);
  const std::int64_t before = uptimeFromTimeOfDay();
  ASSERT_GT(before, 0);
  Sleep(200);
  const std::int64_t fromZero = uptimeFromTickCount(0);
  const std::int64_t fromNegative = uptimeFromTickCount(-5);  // past 2^31 ms
  EXPECT_GE(fromZero, before + 150);
  EXPECT_GE(fromNegative, fromZero);
  EXPECT_LT(fromNegative, fromZero + 10'000);
}

}  // namespace
}  // namespace orvane
