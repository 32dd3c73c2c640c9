#pragma once
// The tray icon of the Windows client: a shell notification icon with the
// program's icon, the main window's caption as its tooltip, and the menu
// "设置", "更新", "退出" on a right click or the context-menu key. The
// icon's messages come to its owner window, which hands them here. Without
// a shell tray (a session without a taskbar) the icon simply shows nowhere;
// when the taskbar comes back (Explorer restarted) the icon is added again.

#include <windows.h>

#include <functional>
#include <string>

#include "webview/main_window.h"

namespace orvane {

// The owner window's message for the icon's events, and the menu's command
// ids as WM_COMMAND carries them.
inline constexpr UINT kTrayMessage = WM_APP + 0x51;
inline constexpr UINT kTrayCommandSettings = 0x5101;
inline constexpr UINT kTrayCommandUpdate = 0x5102;
inline constexpr UINT kTrayCommandExit = 0x5103;

class WinTrayIcon {
 public:
  // Adds the icon; `icon` stays the caller's.
  WinTrayIcon(HWND owner, HICON icon, const std::string& tooltip,
              std::function<void(TrayItem)> onItem);
  // Removes the icon.
  ~WinTrayIcon();
  WinTrayIcon(const WinTrayIcon&) = delete;
  WinTrayIcon& operator=(const WinTrayIcon&) = delete;

  // Whether the shell took the icon.
  bool shown() const { return shown_; }
  HMENU menu() const { return menu_; }

  // The owner window's messages: the icon's events, the menu's commands and
  // the taskbar's re-creation. True when the message was the tray's.
  bool handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

  // The item of a WM_COMMAND id, or false when the id is not the tray's.
  static bool itemOf(UINT command, TrayItem& item);

 private:
  void add();
  void popUpMenu();

  HWND owner_;
  HICON icon_;
  std::wstring tooltip_;
  std::function<void(TrayItem)> onItem_;
  HMENU menu_ = nullptr;
  UINT taskbarCreated_ = 0;
  bool shown_ = false;
};

}  // namespace orvane
