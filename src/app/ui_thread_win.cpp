#include "app/ui_thread_win.h"

#include <exception>
#include <string>
#include <thread>

namespace orvane {

namespace {

constexpr const wchar_t* kWindowClass = L"OrvaneUiThread";

UINT handOverMessage() {
  static const UINT id = RegisterWindowMessageA(std::string(kUiThreadMessageName).c_str());
  return id;
}

void registerWindowClass(WNDPROC procedure) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kWindowClass;
  // A second registration fails harmlessly: the class is already there.
  RegisterClassExW(&windowClass);
}

}  // namespace

WinUiThread::WinUiThread() {
  message_ = handOverMessage();
  registerWindowClass(windowProcedure);
  // Message-only: never shown, and posted messages reach it through every
  // loop of this thread.
  window_ = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  const HWND target = window_;
  const UINT message = message_;
  queue_ = std::make_shared<UiRequestQueue>(
      [target, message] { PostMessageW(target, message, kRunHandOvers, 0); });
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(queue_.get()));
  queue_->setUiThread(std::this_thread::get_id());
}

WinUiThread::~WinUiThread() {
  queue_->beginTeardown();
  // Wake-ups still queued for the window go with it.
  if (window_ != nullptr) DestroyWindow(window_);
}

LRESULT CALLBACK WinUiThread::windowProcedure(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
  auto* queue = reinterpret_cast<UiRequestQueue*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (queue != nullptr && wParam == kRunHandOvers && message == handOverMessage()) {
    try {
      queue->runPending();
    } catch (...) {
      // Nothing may unwind through the system's frames: a task that throws
      // ends the program through the fatal-error path, which still sees
      // the exception here.
      std::terminate();
    }
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace orvane
