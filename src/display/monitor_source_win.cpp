#include "display/monitor_source_win.h"

#include <exception>
#include <utility>

namespace orvane {

namespace {

constexpr const wchar_t* kWindowClass = L"OrvaneMonitorChanges";

BOOL CALLBACK addMonitor(HMONITOR, HDC, LPRECT rect, LPARAM data) {
  // Without a device context and a clipping rectangle the system gives the
  // monitor's whole rectangle in virtual-screen coordinates.
  auto* list = reinterpret_cast<std::vector<MonitorRect>*>(data);
  if (rect != nullptr) list->push_back({rect->left, rect->top, rect->right, rect->bottom});
  return TRUE;
}

}  // namespace

WinMonitorSource::WinMonitorSource() {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = windowProcedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kWindowClass;
  RegisterClassExW(&windowClass);
  // Top-level and never shown: a message-only window would miss the
  // broadcast.
  window_ = CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
  if (window_ != nullptr)
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

WinMonitorSource::~WinMonitorSource() {
  if (window_ != nullptr) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

std::vector<MonitorRect> WinMonitorSource::monitors() const {
  std::vector<MonitorRect> list;
  EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&list));
  return list;
}

void WinMonitorSource::setChangedHandler(std::function<void()> handler) {
  changed_ = std::move(handler);
}

LRESULT CALLBACK WinMonitorSource::windowProcedure(HWND window, UINT message, WPARAM wParam,
                                                   LPARAM lParam) {
  auto* self = reinterpret_cast<WinMonitorSource*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self != nullptr && message == WM_DISPLAYCHANGE) {
    if (self->changed_) {
      const auto handler = self->changed_;
      try {
        handler();
      } catch (...) {
        // Nothing may unwind through the system's frames.
        std::terminate();
      }
    }
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace orvane
