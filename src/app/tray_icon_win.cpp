#include "app/tray_icon_win.h"

#include <shellapi.h>

#include <cwchar>
#include <utility>

#include "sys/wide_text_win.h"

namespace orvane {

namespace {

constexpr UINT kIconId = 1;

NOTIFYICONDATAW iconData(HWND owner) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = owner;
  data.uID = kIconId;
  return data;
}

}  // namespace

WinTrayIcon::WinTrayIcon(HWND owner, HICON icon, const std::string& tooltip,
                         std::function<void(TrayItem)> onItem)
    : owner_(owner), icon_(icon), tooltip_(text::toWide(tooltip)), onItem_(std::move(onItem)) {
  menu_ = CreatePopupMenu();
  AppendMenuW(menu_, MF_STRING, kTrayCommandSettings, L"设置");
  AppendMenuW(menu_, MF_STRING, kTrayCommandUpdate, L"更新");
  AppendMenuW(menu_, MF_STRING, kTrayCommandExit, L"退出");
  taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
  add();
}

WinTrayIcon::~WinTrayIcon() {
  NOTIFYICONDATAW data = iconData(owner_);
  Shell_NotifyIconW(NIM_DELETE, &data);
  if (menu_ != nullptr) DestroyMenu(menu_);
}

void WinTrayIcon::add() {
  NOTIFYICONDATAW data = iconData(owner_);
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kTrayMessage;
  data.hIcon = icon_;
  // The tip holds 127 characters and its end.
  wcsncpy(data.szTip, tooltip_.c_str(), sizeof data.szTip / sizeof data.szTip[0] - 1);
  shown_ = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
  if (!shown_) return;
  // The right button and the context-menu key both come as WM_CONTEXTMENU.
  data.uVersion = NOTIFYICON_VERSION_4;
  Shell_NotifyIconW(NIM_SETVERSION, &data);
}

bool WinTrayIcon::itemOf(UINT command, TrayItem& item) {
  switch (command) {
    case kTrayCommandSettings:
      item = TrayItem::Settings;
      return true;
    case kTrayCommandUpdate:
      item = TrayItem::Update;
      return true;
    case kTrayCommandExit:
      item = TrayItem::Exit;
      return true;
    default:
      return false;
  }
}

bool WinTrayIcon::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kTrayMessage) {
    // A left click or double click does nothing.
    if (LOWORD(lParam) == WM_CONTEXTMENU) popUpMenu();
    return true;
  }
  if (message == WM_COMMAND && HIWORD(wParam) == 0) {
    TrayItem item{};
    if (!itemOf(LOWORD(wParam), item)) return false;
    // The handler may end the program, and with it this icon.
    const auto handler = onItem_;
    if (handler) handler(item);
    return true;
  }
  if (taskbarCreated_ != 0 && message == taskbarCreated_) {
    add();
    return true;
  }
  return false;
}

void WinTrayIcon::popUpMenu() {
  POINT at{};
  GetCursorPos(&at);
  // The menu closes when the user clicks elsewhere only while its owner is
  // the foreground window.
  SetForegroundWindow(owner_);
  TrackPopupMenuEx(menu_, TPM_RIGHTBUTTON, at.x, at.y, owner_, nullptr);
  PostMessageW(owner_, WM_NULL, 0, 0);
}

}  // namespace orvane
