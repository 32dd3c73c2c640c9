/*
 * Runs the Windows startup's waits by pumping this thread's messages inside
 * MsgWaitForMultipleObjectsEx. Each wait lasts until a manual-reset cancel event is set, a check's
 * done event is signalled or a deadline passes. sleep() and check() both go through pumpUntil.
 * cancel() sets the flag and the event, so a pump in progress wakes at once. check() runs the test
 * on a jthread and always joins it before returning, first requesting a stop when the waits were
 * cancelled.
 */
#include "app/startup_waits_win.h"

#include <memory>
#include <thread>

namespace orvane {

namespace {

struct EventCloser {
  void operator()(HANDLE event) const {
    if (event != nullptr) CloseHandle(event);
  }
};
using Event = std::unique_ptr<void, EventCloser>;

void dispatchWaitingMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // For the loop that comes after the wait.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace

WinStartupWaits::WinStartupWaits() : cancelEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

WinStartupWaits::~WinStartupWaits() {
  if (cancelEvent_ != nullptr) CloseHandle(cancelEvent_);
}

bool WinStartupWaits::pumpUntil(HANDLE done, std::chrono::steady_clock::time_point deadline) {
  HANDLE handles[2] = {cancelEvent_, done};
  // With no done handle only the cancel event is waited on, so the index count stands for queued
  // messages.
  const DWORD count = done != nullptr ? 2 : 1;
  while (!cancelled_) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // Clamps the timeout so that check's endless deadline, time_point::max(), neither overflows
    // the DWORD nor reaches INFINITE.
    const DWORD timeout = left.count() > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(left.count());
    const DWORD woken =
        MsgWaitForMultipleObjectsEx(count, handles, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (done != nullptr && woken == WAIT_OBJECT_0 + 1) return true;
    if (woken == WAIT_OBJECT_0 + count) dispatchWaitingMessages();
    if (woken == WAIT_FAILED) return false;
  }
  return false;
}

bool WinStartupWaits::sleep(std::chrono::milliseconds duration) {
  if (cancelled_) return false;
  pumpUntil(nullptr, std::chrono::steady_clock::now() + duration);
  return !cancelled_;
}

std::optional<bool> WinStartupWaits::check(std::function<bool(std::stop_token)> check) {
  if (cancelled_) return std::nullopt;
  struct Outcome {
    Event done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    bool answer = false;
  };
  auto outcome = std::make_shared<Outcome>();
  std::jthread worker([outcome, check = std::move(check)](std::stop_token stop) {
    outcome->answer = check(stop);
    SetEvent(outcome->done.get());
  });
  pumpUntil(outcome->done.get(), std::chrono::steady_clock::time_point::max());
  if (cancelled_) {
    // Abandons the check; joining waits only for it to notice.
    worker.request_stop();
    worker.join();
    return std::nullopt;
  }
  worker.join();
  return outcome->answer;
}

void WinStartupWaits::cancel() {
  cancelled_ = true;
  if (cancelEvent_ != nullptr) SetEvent(cancelEvent_);
}

}  // namespace orvane
