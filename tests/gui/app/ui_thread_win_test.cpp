// The Win32 UI thread and the startup's waits: hand-overs reach the thread
// through its message loop (any loop that turns, a modal one included), in
// arrival order, and nothing waits on it once teardown has begun.

#include "app/ui_thread_win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/startup_waits_win.h"
#include "support/message_loop_win.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using testing::pumpUntil;

TEST(WinUiThread, HandOversRunOnTheLoopThreadInArrivalOrder) {
  WinUiThread ui;
  EXPECT_TRUE(ui.isUiThread());
  const auto loopThread = std::this_thread::get_id();
  std::mutex mutex;
  std::vector<std::string> ran;
  std::atomic<int> finished{0};

  auto producer = [&](int id) {
    EXPECT_FALSE(ui.isUiThread());
    for (int i = 0; i < 50; ++i) {
      const std::string tag = std::to_string(id) + ":" + std::to_string(i);
      const bool ok = ui.invoke([&] {
        EXPECT_EQ(std::this_thread::get_id(), loopThread);
        std::lock_guard lock(mutex);
        ran.push_back(tag);
      });
      EXPECT_TRUE(ok);
      std::lock_guard lock(mutex);
      EXPECT_NE(std::find(ran.begin(), ran.end(), tag), ran.end()) << "returned before its task";
    }
    ++finished;
  };
  std::vector<std::thread> threads;
  for (int id = 0; id < 4; ++id) threads.emplace_back(producer, id);
  EXPECT_TRUE(pumpUntil([&] { return finished == 4; }));
  for (auto& t : threads) t.join();

  ASSERT_EQ(ran.size(), 200u);
  for (int id = 0; id < 4; ++id) {
    int expected = 0;
    for (const auto& tag : ran) {
      if (tag.rfind(std::to_string(id) + ":", 0) == 0) {
        EXPECT_EQ(tag, std::to_string(id) + ":" + std::to_string(expected++));
      }
    }
    EXPECT_EQ(expected, 50);
  }
}

TEST(WinUiThread, TheWakeUpIsTheRegisteredMessageOfItsOwnWindow) {
  WinUiThread ui;
  EXPECT_EQ(ui.message(), RegisterWindowMessageA("dezavuruvavedo"));
  // Hand-overs come to the window through a posted message: nothing runs
  // until a loop takes it.
  std::atomic<bool> ran{false};
  auto caller = std::async(std::launch::async, [&] { return ui.invoke([&] { ran = true; }); });
  EXPECT_EQ(caller.wait_for(200ms), std::future_status::timeout);
  EXPECT_FALSE(ran.load());
  // Looked at, not taken: the wake-up waits in the queue for its window.
  MSG msg{};
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (PeekMessageW(&msg, ui.window(), 0, 0, PM_NOREMOVE) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(msg.message, ui.message());
  EXPECT_EQ(msg.wParam, kRunHandOvers);
  EXPECT_TRUE(pumpUntil([&] { return ran.load(); }));
  EXPECT_TRUE(caller.get());
}

// A dialog box of the system's making, ended by whoever holds its handle.
struct ModalDialog {
  static inline std::atomic<HWND> shown{nullptr};
  static INT_PTR CALLBACK procedure(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) {
      shown = dialog;
      return TRUE;
    }
    return FALSE;
  }
  // Runs the system's modal loop until the dialog is ended.
  static INT_PTR run() {
    alignas(DWORD) WORD buffer[32] = {};
    auto* dialogTemplate = reinterpret_cast<DLGTEMPLATE*>(buffer);
    dialogTemplate->style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    dialogTemplate->cx = 100;
    dialogTemplate->cy = 50;
    // No menu, the default class and no title follow as three zero words.
    return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialogTemplate, nullptr, procedure,
                                   0);
  }
};

TEST(WinUiThread, TheSystemsModalLoopRunsHandOversToo) {
  WinUiThread ui;
  ModalDialog::shown = nullptr;
  std::atomic<bool> ran{false};
  std::thread caller([&] {
    while (ModalDialog::shown.load() == nullptr) std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(ui.invoke([&] {
      ran = true;
      EndDialog(ModalDialog::shown.load(), 7);
    }));
  });
  // Returns only when the hand-over, run by the dialog's loop, ended it.
  EXPECT_EQ(ModalDialog::run(), 7);
  caller.join();
  EXPECT_TRUE(ran.load());
}

TEST(WinUiThread, TeardownReleasesWaitersAndALateWakeUpFindsNothing) {
  auto ui = std::make_unique<WinUiThread>();
  std::atomic<bool> ran{false};
  auto caller = std::async(std::launch::async, [&] { return ui->invoke([&] { ran = true; }); });
  EXPECT_EQ(caller.wait_for(100ms), std::future_status::timeout);
  ui.reset();
  EXPECT_FALSE(caller.get());
  // The wake-up posted for that hand-over went with the window.
  testing::pumpFor(50ms);
  EXPECT_FALSE(ran.load());
}

TEST(WinUiThread, BeginTeardownMakesHandOversAndPostsReturnAtOnce) {
  WinUiThread ui;
  std::vector<int> order;
  ASSERT_TRUE(ui.post([&] { order.push_back(2); }));
  order.push_back(1);  // posted on the loop thread: nothing ran yet
  EXPECT_TRUE(pumpUntil([&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));

  ui.beginTeardown();
  EXPECT_TRUE(ui.tearingDown());
  auto caller = std::async(
      std::launch::async, [&] { return ui.invoke([] { ADD_FAILURE() << "ran after teardown"; }); });
  EXPECT_FALSE(caller.get());
  EXPECT_FALSE(ui.invoke([] { ADD_FAILURE() << "ran after teardown"; }));
  EXPECT_FALSE(ui.post([] { ADD_FAILURE() << "posted after teardown"; }));
  testing::pumpFor(20ms);
}

// --- the startup's waits ---------------------------------------------------------

// Runs `action` from this thread's loop after `delay`, through a timer.
struct LoopTimer {
  static inline std::function<void()> action;
  static void CALLBACK fire(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    if (action) action();
  }
  LoopTimer(std::chrono::milliseconds delay, std::function<void()> what) {
    action = std::move(what);
    id = SetTimer(nullptr, 0, static_cast<UINT>(delay.count()), fire);
  }
  ~LoopTimer() {
    KillTimer(nullptr, id);
    action = nullptr;
  }
  UINT_PTR id = 0;
};

TEST(WinStartupWaits, SleepKeepsTheLoopTurningAndLastsItsTime) {
  WinStartupWaits waits;
  int ticks = 0;
  LoopTimer timer(10ms, [&] { ++ticks; });
  const auto begun = std::chrono::steady_clock::now();
  EXPECT_TRUE(waits.sleep(200ms));
  EXPECT_GE(std::chrono::steady_clock::now() - begun, 200ms);
  EXPECT_EQ(ticks, 1);
}

TEST(WinStartupWaits, CancelFromTheLoopEndsASleepAndEveryLaterWait) {
  WinStartupWaits waits;
  LoopTimer timer(20ms, [&] { waits.cancel(); });
  // An hour unless the cancel ends it; the test's time-out would end it first.
  EXPECT_FALSE(waits.sleep(std::chrono::hours(1)));
  EXPECT_FALSE(waits.sleep(1ms));
  EXPECT_FALSE(waits.check([](std::stop_token) { return true; }).has_value());
}

TEST(WinStartupWaits, CheckRunsOffTheLoopsThreadWhileHandOversStillRun) {
  WinStartupWaits waits;
  WinUiThread ui;
  const std::thread::id loopThread = std::this_thread::get_id();
  std::thread::id checkThread;
  std::atomic<bool> handedOver{false};
  const auto answer = waits.check([&](std::stop_token) {
    checkThread = std::this_thread::get_id();
    // The UI thread is inside the wait: a hand-over still gets through.
    handedOver = ui.invoke([] {});
    return true;
  });
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(*answer);
  EXPECT_NE(checkThread, loopThread);
  EXPECT_TRUE(handedOver.load());
  EXPECT_EQ(waits.check([](std::stop_token) { return false; }), std::optional<bool>(false));
}

TEST(WinStartupWaits, CancelDuringACheckStopsItAndWaitsForItToReturn) {
  WinStartupWaits waits;
  LoopTimer timer(20ms, [&] { waits.cancel(); });
  std::atomic<bool> returned{false};
  const auto answer = waits.check([&](std::stop_token stop) {
    while (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
    returned = true;
    return true;
  });
  EXPECT_FALSE(answer.has_value());
  EXPECT_TRUE(returned.load());
}

}  // namespace
}  // namespace orvane
