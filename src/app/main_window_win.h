#pragma once
// The program's main window on Windows: a borderless top-level window of
// the class "ZAVUduved", hidden and without a size until it is placed. The
// user cannot close it (WM_CLOSE is refused); only destroy() (the page's
// "close", the tray's "退出", teardown) ends it. It owns the tray icon,
// whose events come to it.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "webview/main_window.h"
#include "webview/win_window_host.h"

namespace orvane {

class WinTrayIcon;

class WinMainWindow final : public MainWindow, public WinWindowHost {
 public:
  // Makes the window on the calling thread, which must run its messages.
  // `icon` (may be null: the system's application icon) is the picture of
  // the window and of a tray icon added later; it stays the caller's.
  explicit WinMainWindow(HICON icon = nullptr);
  // Destroys the window if that has not happened, without running the
  // destroy handler: teardown belongs to destroy(), not to the object's end.
  ~WinMainWindow() override;
  WinMainWindow(const WinMainWindow&) = delete;
  WinMainWindow& operator=(const WinMainWindow&) = delete;

  void setCaption(const std::string& caption) override;
  std::string caption() const override { return caption_; }
  WindowRect outerRect() const override;
  // ShowWindow with the code unchanged.
  void show(int showCode) override;
  void placeOn(const WindowRect& rect) override;
  void destroy() override;
  bool isDestroyed() const override { return destroyed_; }
  void setDestroyHandler(std::function<void()> handler) override;
  void addTrayIcon(const std::string& tooltip, std::function<void(TrayItem)> onItem) override;
  void removeTrayIcon() override;

  HWND windowHandle() const override { return window_; }

  // Runs when the session ends (log off, shut down) while the program runs.
  void setSessionEndingHandler(std::function<void()> handler);
  // The tray icon, for tests; null without one.
  const WinTrayIcon* trayIcon() const { return tray_.get(); }

 private:
  static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void runDestroyHandlerOnce();

  HWND window_ = nullptr;
  HICON icon_ = nullptr;
  std::string caption_;
  bool destroyed_ = false;
  bool handlerRan_ = false;
  std::function<void()> onDestroy_;
  std::function<void()> onSessionEnding_;
  std::unique_ptr<WinTrayIcon> tray_;
};

}  // namespace orvane
