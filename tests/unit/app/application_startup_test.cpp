// The startup sequence and the teardown over the recording backends.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "application_fixture.h"
#include "config/ini_file.h"
#include "sys/instance_mutex.h"

namespace orvane::testing {
namespace {

using Entries = std::vector<std::string>;

// Uses the fixture as it is. Each test calls start() itself, so it can set up the backends first.
class ApplicationStartupTest : public ApplicationFixture {};

TEST_F(ApplicationStartupTest, RunsTheStepsInOrder) {
  // 60 s of uptime is above the 5000 ms threshold that ApplicationSettleTest pins down, so no
  // "waits.sleep" line is expected.
  system.null.uptime = 60'000;
  maker->null.setMachineName("WALL-PC");
  ASSERT_EQ(start(), StartupResult::Running);

  const std::string target = runDirectory + "QZorvane";
  const Entries expected = {
      "instance.acquire QZorvane",
      "instanceHeld",
      "window.setCaption Quenmere-排行榜",
      "system.enablePrivilege ",
      "maker.machineName",
      "system.uptimeMs",                 // up long enough: no sleep
      "server.init (config.ini there)",  // made before it is read
      "system.ensureShortcut desktop " + target,
      "system.ensureShortcut autostart " + target,
      "maker.update hide",
      "log.open orvane " + runDirectory,
      "system.fileVersion " + target,
      "log 版本号 1.0.0.0 name:QZorvane",
      "fatal.install",
      "waits.check",
      "server.isReady",
      "window.addTrayIcon Quenmere-排行榜",
      "log 页面守护 无响应上限:30s 内存上限:关",  // the machine's memory is not known here
      "view.setPageGuards hang:30 memory:0",
      "view.bind transparent",
      "view.setLocalStoragePath " + runDirectory,
      "view.setConsoleHandler",
      "view.bindFunction serverJS",
      "view.setRightDoubleClickHandler",
      "push.make",
      "view.setLoadFinishedHandler",
      "view.setProcessGoneHandler",
      std::string("log 页面地址 ") + kPageUrl,
      "picker.runModal",
      std::string("view.load ") + kPageUrl,
  };
  // The exact whole journal: a new journaled call anywhere in the startup must be added to this
  // list.
  EXPECT_EQ(journal.entries(), expected);

  EXPECT_EQ(app->config().runDirectory, runDirectory);
  EXPECT_EQ(app->config().executableName, "QZorvane");
  EXPECT_EQ(app->config().configPath, configPath);
  EXPECT_EQ(app->state().machineName, "WALL-PC");
  EXPECT_EQ(app->state().pageUrl, kPageUrl);
  EXPECT_EQ(window.null.trayTooltip, "Quenmere-排行榜");
  EXPECT_EQ(view.null.boundWindow, &window);
  EXPECT_TRUE(instance.guard.held());
  // The push channel is handed what the startup learnt, not empty values.
  ASSERT_TRUE(pushParts.has_value());
  // Addresses are compared: the push channel refers to the application's own config and state, not
  // to copies.
  EXPECT_EQ(&pushParts->config, &app->config());
  EXPECT_EQ(&pushParts->state, &app->state());
  EXPECT_EQ(pushParts->maker, maker);
}

TEST_F(ApplicationStartupTest, AnUnusableMakersLibraryIsLoggedOnceTheLogIsOpen) {
  // Set before start. The problem is expected once, in the line right after the version line,
  // because log lines are dropped until the log opens.
  maker->null.setProblem("缺少函数 _fun_msg (/run/libcommon.so)");
  ASSERT_EQ(start(), StartupResult::Running);
  const Entries fromVersion = journal.from("log 版本号 1.0.0.0 name:QZorvane");
  ASSERT_GE(fromVersion.size(), 2u);
  EXPECT_EQ(fromVersion[1], "log 公共库 缺少函数 _fun_msg (/run/libcommon.so)");
  EXPECT_EQ(journal.count("log 公共库 缺少函数 _fun_msg (/run/libcommon.so)"), 1);
}

TEST_F(ApplicationStartupTest, SecondCopyLeavesWithoutTouchingAnything) {
  // Holds the lock first on the same folder, so the application's acquire fails as it would with a
  // second copy running.
  InstanceMutex first(folder.path() + "/locks");
  ASSERT_TRUE(first.acquire("QZorvane"));

  EXPECT_EQ(start(), StartupResult::SecondInstance);
  EXPECT_EQ(journal.entries(), Entries{"instance.acquire QZorvane"});
  EXPECT_FALSE(std::filesystem::exists(configPath));
  // Nothing was written into the run folder, not even config.ini.
  EXPECT_TRUE(std::filesystem::is_empty(runDirectory));
  EXPECT_TRUE(system.null.shortcuts.empty());
  EXPECT_TRUE(maker->null.updates().empty());
  EXPECT_TRUE(window.null.caption().empty());

  // Its window going away later is no teardown of the copy that runs.
  onUi([&] { window.destroy(); });
  // Destroying this copy's window runs no teardown: the log is not closed, no lock is released,
  // and the first holder keeps the lock.
  EXPECT_EQ(journal.count("log.close"), 0);
  EXPECT_EQ(journal.count("instance.release"), 0);
  EXPECT_TRUE(first.held());
}

#if !defined(_WIN32)  // a folder for lock files is the Linux guard's; Windows has a named mutex
TEST_F(ApplicationStartupTest, NoPlaceForTheLockRunsUnguardedAndSaysSo) {
  // The guard's only folder is gone: no lock file can be made at all, which
  // is not another copy running.
  std::filesystem::remove_all(folder.path() + "/locks");
  ::testing::internal::CaptureStderr();
  // stderr is captured around start() so that the message printed there can be checked.
  const StartupResult result = start();
  const std::string said = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(result, StartupResult::Running);

  const std::string problem = instance.guard.problem();
  ASSERT_NE(problem.find(folder.path() + "/locks/QZorvane.lock: No such file or directory"),
            std::string::npos)
      << problem;
  const std::string line = "log 单实例 无法加锁,不能防止第二份运行: " + problem;
  EXPECT_EQ(journal.count(line), 1);
  // The same problem goes to stderr as well as to the log, ending in a newline.
  EXPECT_EQ(said, "单实例: 无法加锁,不能防止第二份运行: " + problem + "\n");
  // Logged with the start's other findings, right after the version line.
  const Entries fromVersion = journal.from("log 版本号 1.0.0.0 name:QZorvane");
  ASSERT_GE(fromVersion.size(), 2u);
  EXPECT_EQ(fromVersion[1], line);
  EXPECT_FALSE(instance.guard.held());
}
#endif

TEST_F(ApplicationStartupTest, CreatesConfigOnlyWhenMissing) {
  ASSERT_EQ(start(), StartupResult::Running);
#if defined(_WIN32)
  // Written by the profile functions, which end lines as Windows does.
  EXPECT_EQ(readFile(configPath), "[server]\r\nip=127.0.0.1\r\n");
#else
  // The default contents when no config.ini exists.
  EXPECT_EQ(readFile(configPath), "[server]\nip=127.0.0.1\n");
#endif
}

TEST_F(ApplicationStartupTest, LeavesAnExistingConfigAsItIs) {
  // A comment line, spaces around '=' and an extra key must survive exactly, which shows that the
  // startup does not rewrite an existing file.
  const std::string text = "; wall screen\n[server]\nip = 10.1.2.3\nwebport = 9000\n";
  writeFile(configPath, text);
  ASSERT_EQ(start(), StartupResult::Running);
  EXPECT_EQ(readFile(configPath), text);
}

// `uptime` is milliseconds since boot; `sleeps` says whether the startup should sleep before
// initialising the server.
struct SettleCase {
  std::int64_t uptime;
  bool sleeps;
};

class ApplicationSettleTest : public ApplicationFixture,
                              public ::testing::WithParamInterface<SettleCase> {};

// The cases pin the boundary: 4999 ms sleeps and 5000 ms does not, so only uptimes below 5000 ms
// sleep.
TEST_P(ApplicationSettleTest, SleepsFiveSecondsOnlyRightAfterBoot) {
  system.null.uptime = GetParam().uptime;
  ASSERT_EQ(start(), StartupResult::Running);
  const Entries after = journal.from("system.uptimeMs");
  // after[0] is the "system.uptimeMs" line itself.
  ASSERT_GE(after.size(), 3u);
  if (GetParam().sleeps) {
    EXPECT_EQ(after[1], "waits.sleep 5000");
    EXPECT_EQ(after[2], "server.init (config.ini there)");
  } else {
    EXPECT_EQ(after[1], "server.init (config.ini there)");
  }
}

INSTANTIATE_TEST_SUITE_P(Uptimes, ApplicationSettleTest,
                         ::testing::Values(SettleCase{0, true}, SettleCase{4999, true},
                                           SettleCase{5000, false}, SettleCase{86'400'000, false}));

TEST_F(ApplicationStartupTest, WaitsForTheServerEveryThreeSecondsUntilItAnswers) {
  // Three refusals give four check/isReady pairs with a 3000 ms sleep between each, and then the
  // tray icon.
  server.notReadyAnswers = 3;
  ASSERT_EQ(start(), StartupResult::Running);
  const Entries expected = {
      "fatal.install",
      "waits.check",
      "server.isReady",
      "waits.sleep 3000",
      "waits.check",
      "server.isReady",
      "waits.sleep 3000",
      "waits.check",
      "server.isReady",
      "waits.sleep 3000",
      "waits.check",
      "server.isReady",
      "window.addTrayIcon Quenmere-排行榜",
  };
  const Entries seen = journal.from("fatal.install");
  ASSERT_GE(seen.size(), expected.size());
  // Compares only the first expected.size() lines from "fatal.install" on.
  EXPECT_EQ(Entries(seen.begin(), seen.begin() + static_cast<long>(expected.size())), expected);
}

// The server never answers in time. The exit request during the second sleep must end start() with
// a full teardown, before the tray icon and the binding.
TEST_F(ApplicationStartupTest, TerminationDuringTheServerWaitEndsTheProgramCleanly) {
  server.notReadyAnswers = 1000;
  int sleeps = 0;
  waits.duringSleep = [&] {
    // `sleeps` ending at 2 shows that no further sleep followed the request.
    if (++sleeps == 2) app->requestExit();
  };
  EXPECT_EQ(start(), StartupResult::Ended);
  EXPECT_EQ(journal.count("log 开始销毁 "), 1);
  EXPECT_EQ(journal.count("ended"), 1);
  EXPECT_EQ(journal.count("window.addTrayIcon Quenmere-排行榜"), 0);
  EXPECT_EQ(journal.count("view.bind transparent"), 0);
  EXPECT_EQ(sleeps, 2);
  EXPECT_TRUE(window.isDestroyed());
  EXPECT_FALSE(instance.guard.held());
}

TEST_F(ApplicationStartupTest, FailedBindingLogsAndEndsThroughTheTeardown) {
  // A refused bind destroys the window, which starts the teardown. "push.stop" is missing from the
  // list because the push channel is made only after binding.
  view.null.bindResult = false;
  EXPECT_EQ(start(), StartupResult::Ended);
  const Entries expected = {
      "view.bind transparent",
      "log 窗口绑定 失败",
      "window.destroy",
      "log 开始销毁 ",
      "window.removeTrayIcon",
      "waits.cancel",
      "ui.beginTeardown",
      "view.unbind",
      "log 销毁 ",
      "log.close",
      "server.shutdown",
      "instance.release",
      "ended",
  };
  EXPECT_EQ(journal.from("view.bind transparent"), expected);
  EXPECT_EQ(window.null.destroyCount, 1);
  // No page was loaded.
  EXPECT_TRUE(view.null.loadedUrls.empty());
}

TEST_F(ApplicationStartupTest, TeardownRunsInOrderOnceWhenTheWindowGoes) {
  ASSERT_EQ(start(), StartupResult::Running);
  journal.clear();
  onUi([&] { window.destroy(); });
  const Entries expected = {
      "window.destroy",  "log 开始销毁 ",    "window.removeTrayIcon",
      "waits.cancel",    "ui.beginTeardown", "view.unbind",
      "push.stop",       "log 销毁 ",        "log.close",
      "server.shutdown", "instance.release", "ended",
  };
  // The teardown's order, each step once, as a window destruction sets it off.
  EXPECT_EQ(journal.entries(), expected);
  EXPECT_FALSE(instance.guard.held());
  EXPECT_FALSE(window.null.trayShown);

  // Again, as after a fatal error: nothing changes.
  journal.clear();
  // A second teardown and a second destruction add only the window's own line.
  app->teardown();
  window.destroy();
  EXPECT_EQ(journal.entries(), Entries{"window.destroy"});
}

TEST_F(ApplicationStartupTest, PickerClosedByTheEndOfTheProgramSkipsTheLoad) {
  // Ending the program while the picker is open must close the picker and skip the page load.
  picker.whileOpen = [&] { app->requestExit(); };
  EXPECT_EQ(start(), StartupResult::Ended);
  const Entries tail = journal.from("picker.runModal");
  ASSERT_GE(tail.size(), 3u);
  // tail[0] is "picker.runModal" and tail[1] the close that the exit caused.
  EXPECT_EQ(tail[1], "picker.close");
  EXPECT_EQ(journal.count("log 开始销毁 "), 1);
  EXPECT_TRUE(view.null.loadedUrls.empty());
}

TEST_F(ApplicationStartupTest, LoadingFinishedEventsGoToThePushChannel) {
  ASSERT_EQ(start(), StartupResult::Running);
  onUi([&] {
    // A failed load reaches the push channel as result 1 and a successful one as 0, each with its
    // reason.
    view.null.finishLoad(kLoadFailed, "connection refused");
    view.null.finishLoad(kLoadSucceeded, "");
  });
  EXPECT_EQ(journal.count("push.onPageLoaded 1 connection refused"), 1);
  EXPECT_EQ(journal.count("push.onPageLoaded 0 "), 1);
}

}  // namespace
}  // namespace orvane::testing
