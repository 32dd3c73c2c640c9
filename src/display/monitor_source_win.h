#pragma once
// The monitors as Windows lists them: EnumDisplayMonitors over the whole
// desktop, each monitor's full rectangle (not its work area) in the order
// the system gives them, named by its display device ("\\.\DISPLAY2"),
// which stays with the output it is plugged into. A monitor added, removed or changed comes as
// WM_DISPLAYCHANGE, which Windows sends to every top-level window: the
// source keeps a hidden one of its own for it.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "display/monitor_source.h"

namespace orvane {

class WinMonitorSource final : public MonitorSource {
 public:
  // Made on the UI thread, whose loop delivers the changes.
  WinMonitorSource();
  ~WinMonitorSource() override;
  WinMonitorSource(const WinMonitorSource&) = delete;
  WinMonitorSource& operator=(const WinMonitorSource&) = delete;

  std::vector<MonitorRect> monitors() const override;
  std::vector<std::string> monitorNames() const override;
  void setChangedHandler(std::function<void()> handler) override;

  // The window WM_DISPLAYCHANGE comes to, for tests.
  HWND notificationWindow() const { return window_; }

 private:
  static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND window_ = nullptr;
  std::function<void()> changed_;
};

}  // namespace orvane
