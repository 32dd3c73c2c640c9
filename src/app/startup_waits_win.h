#pragma once
// The startup's waits on the Windows client. The startup runs before the
// main loop, so each wait turns the thread's message loop itself: the
// windows of this thread keep answering (a session ending, a hand-over),
// and whatever handles that can end the wait with cancel(). A check runs on
// a thread of its own meanwhile.

#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>

#include "app/app_services.h"

namespace orvane {

class WinStartupWaits final : public StartupWaits {
 public:
  WinStartupWaits();
  ~WinStartupWaits() override;
  WinStartupWaits(const WinStartupWaits&) = delete;
  WinStartupWaits& operator=(const WinStartupWaits&) = delete;

  bool sleep(std::chrono::milliseconds duration) override;
  std::optional<bool> check(std::function<bool(std::stop_token)> check) override;
  void cancel() override;
  bool cancelled() const { return cancelled_; }

 private:
  // Turns the loop until `done` is signalled, the deadline passes or the
  // waits are cancelled; true when `done` was signalled.
  bool pumpUntil(HANDLE done, std::chrono::steady_clock::time_point deadline);

  std::atomic<bool> cancelled_{false};
  HANDLE cancelEvent_ = nullptr;
};

}  // namespace orvane
