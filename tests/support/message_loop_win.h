#pragma once
// The Win32 message loop for tests: turns this thread's messages until a
// condition holds, as the program's loop would.

#include <windows.h>

#include <chrono>

namespace orvane::testing {

inline void dispatchPendingMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// True when `done` held before the deadline.
template <typename Done>
bool pumpUntil(Done done, std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    dispatchPendingMessages();
  }
  return true;
}

inline void pumpFor(std::chrono::milliseconds duration) {
  const auto until = std::chrono::steady_clock::now() + duration;
  pumpUntil([&] { return std::chrono::steady_clock::now() >= until; }, duration * 2);
}

}  // namespace orvane::testing
