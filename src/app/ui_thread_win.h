#pragma once
// The UI thread of the Windows client: the thread that runs the Win32
// message loop. Other threads hand their tasks over through the request
// queue; the registered window message "dezavuruvavedo", posted to a
// message-only window of this thread, makes whichever loop is turning (the
// main loop, a modal picker's, a menu's) run them.

#include <windows.h>

#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "bridge/ui_request_queue.h"
#include "bridge/ui_thread.h"

namespace orvane {

inline constexpr std::string_view kUiThreadMessageName = "dezavuruvavedo";

// wParam of the registered message: run the hand-overs queued so far.
inline constexpr WPARAM kRunHandOvers = 0;

class WinUiThread final : public UiThread {
 public:
  // Made on the thread that runs (or will run) the message loop.
  WinUiThread();
  // Begins teardown: waiting callers are released, and a wake-up still on
  // its way finds no window to run anything.
  ~WinUiThread() override;
  WinUiThread(const WinUiThread&) = delete;
  WinUiThread& operator=(const WinUiThread&) = delete;

  bool invoke(const std::function<void()>& task) override { return queue_->invoke(task); }
  bool post(std::function<void()> task) override { return queue_->post(std::move(task)); }
  void beginTeardown() override { queue_->beginTeardown(); }
  bool isUiThread() const override { return queue_->isUiThread(); }
  bool tearingDown() const override { return queue_->tearingDown(); }

  // The id of "dezavuruvavedo" (RegisterWindowMessageA), the same in every
  // process of the session.
  UINT message() const { return message_; }
  // The window the wake-ups go to.
  HWND window() const { return window_; }

 private:
  static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  UINT message_ = 0;
  HWND window_ = nullptr;
  std::shared_ptr<UiRequestQueue> queue_;
};

}  // namespace orvane
