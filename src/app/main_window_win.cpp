#include "app/main_window_win.h"

#include <exception>
#include <utility>

#include "app/tray_icon_win.h"
#include "sys/wide_text_win.h"

namespace orvane {

namespace {

// The form's own text names the window class.
constexpr const wchar_t* kWindowClass = L"ZAVUduved";

}  // namespace

WinMainWindow::WinMainWindow(HICON icon)
    : icon_(icon != nullptr ? icon : LoadIconW(nullptr, MAKEINTRESOURCEW(32512))) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  // Double clicks: the right-button double click opens the developer tools.
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = windowProcedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
  windowClass.lpszClassName = kWindowClass;
  RegisterClassExW(&windowClass);  // already there for a second window
  // Borderless and hidden at 0,0 with no size: the picker or the page gives
  // it a place.
  CreateWindowExW(0, kWindowClass, kWindowClass, WS_POPUP | WS_CLIPCHILDREN, 0, 0, 0, 0, nullptr,
                  nullptr, GetModuleHandleW(nullptr), this);
  if (window_ != nullptr) {
    SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
  }
}

WinMainWindow::~WinMainWindow() {
  onDestroy_ = nullptr;
  onSessionEnding_ = nullptr;
  handlerRan_ = true;
  destroy();
}

LRESULT CALLBACK WinMainWindow::windowProcedure(HWND window, UINT message, WPARAM wParam,
                                                LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self =
        static_cast<WinMainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<WinMainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  try {
    return self->handleMessage(message, wParam, lParam);
  } catch (...) {
    // Nothing may unwind through the system's frames: the fatal-error path
    // still sees the exception here.
    std::terminate();
  }
}

LRESULT WinMainWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND window = window_;
  if (tray_ && tray_->handleMessage(message, wParam, lParam)) return 0;
  switch (message) {
    case WM_CLOSE:
      // The screen is unattended: a close request (Alt+F4, the system menu,
      // another program) is refused.
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      if (wParam != FALSE && onSessionEnding_) {
        const auto handler = onSessionEnding_;
        handler();
      }
      return 0;
    case WM_DESTROY:
      destroyed_ = true;
      runDestroyHandlerOnce();
      tray_.reset();
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      window_ = nullptr;
      return DefWindowProcW(window, message, wParam, lParam);
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

void WinMainWindow::runDestroyHandlerOnce() {
  if (handlerRan_) return;
  handlerRan_ = true;
  auto handler = std::move(onDestroy_);
  onDestroy_ = nullptr;
  if (handler) handler();
}

void WinMainWindow::setCaption(const std::string& caption) {
  caption_ = caption;
  if (window_ != nullptr) SetWindowTextW(window_, text::toWide(caption).c_str());
}

WindowRect WinMainWindow::outerRect() const {
  RECT rect{};
  if (window_ == nullptr || !GetWindowRect(window_, &rect)) return {};
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

void WinMainWindow::show(int showCode) {
  if (window_ != nullptr) ShowWindow(window_, showCode);
}

void WinMainWindow::placeOn(const WindowRect& rect) {
  if (window_ == nullptr) return;
  // A maximized or minimized window would keep its state over the new place.
  if (IsZoomed(window_) || IsIconic(window_)) ShowWindow(window_, SW_RESTORE);
  SetWindowPos(window_, nullptr, rect.left, rect.top, rect.width, rect.height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(window_, SW_SHOW);
}

void WinMainWindow::destroy() {
  if (destroyed_ || window_ == nullptr) {
    destroyed_ = true;
    return;
  }
  // WM_DESTROY marks the window destroyed and runs the handler.
  DestroyWindow(window_);
}

void WinMainWindow::setDestroyHandler(std::function<void()> handler) {
  onDestroy_ = std::move(handler);
}

void WinMainWindow::setSessionEndingHandler(std::function<void()> handler) {
  onSessionEnding_ = std::move(handler);
}

void WinMainWindow::addTrayIcon(const std::string& tooltip, std::function<void(TrayItem)> onItem) {
  if (destroyed_ || window_ == nullptr) return;
  tray_.reset();
  tray_ = std::make_unique<WinTrayIcon>(window_, icon_, tooltip, std::move(onItem));
}

void WinMainWindow::removeTrayIcon() { tray_.reset(); }

}  // namespace orvane
