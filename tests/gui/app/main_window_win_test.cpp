// The Win32 main window and its tray icon, against the real window manager
// of the session (Wine's under Xvfb in the tests).

#include "app/main_window_win.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tray_icon_win.h"
#include "support/message_loop_win.h"

namespace orvane {
namespace {

std::wstring windowText(HWND window) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return text;
}

TEST(WinMainWindow, StartsHiddenBorderlessAndEmptyUntilPlaced) {
  WinMainWindow window;
  HWND hwnd = window.windowHandle();
  ASSERT_NE(hwnd, nullptr);
  wchar_t className[64] = {};
  GetClassNameW(hwnd, className, 64);
  EXPECT_STREQ(className, L"ZAVUduved");
  EXPECT_FALSE(IsWindowVisible(hwnd));
  EXPECT_EQ(window.outerRect(), (WindowRect{0, 0, 0, 0}));
  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  EXPECT_EQ(style & WS_CAPTION, 0) << "no title bar";
  EXPECT_EQ(style & WS_THICKFRAME, 0) << "no sizing border";
  // Double clicks reach it: the developer tools' gesture is one.
  EXPECT_NE(GetClassLongPtrW(hwnd, GCL_STYLE) & CS_DBLCLKS, 0u);

  window.setCaption("Quenmere-排行榜");
  EXPECT_EQ(window.caption(), "Quenmere-排行榜");
  EXPECT_EQ(windowText(hwnd), L"Quenmere-排行榜");

  window.placeOn({120, 80, 640, 360});
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_EQ(window.outerRect(), (WindowRect{120, 80, 640, 360}));
  window.show(kShowHide);
  EXPECT_FALSE(IsWindowVisible(hwnd));
  window.show(kShowShow);
  EXPECT_TRUE(IsWindowVisible(hwnd));
}

TEST(WinMainWindow, CloseRequestsAreRefusedAndOnlyDestroyEndsIt) {
  WinMainWindow window;
  int destroyed = 0;
  bool aliveInHandler = false;
  window.setDestroyHandler([&] {
    ++destroyed;
    // The handler runs while the window still exists (teardown unbinds the
    // page's view from it).
    aliveInHandler = IsWindow(window.windowHandle()) != FALSE;
  });
  HWND hwnd = window.windowHandle();
  window.placeOn({10, 10, 200, 100});
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  testing::dispatchPendingMessages();
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_FALSE(window.isDestroyed());
  EXPECT_EQ(destroyed, 0);

  window.destroy();
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_TRUE(window.isDestroyed());
  EXPECT_EQ(destroyed, 1);
  EXPECT_TRUE(aliveInHandler);
  window.destroy();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(window.windowHandle(), nullptr);
}

TEST(WinMainWindow, TheObjectsEndDestroysTheWindowWithoutTheHandler) {
  HWND hwnd = nullptr;
  int destroyed = 0;
  {
    WinMainWindow window;
    hwnd = window.windowHandle();
    window.setDestroyHandler([&] { ++destroyed; });
  }
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(destroyed, 0);
}

TEST(WinMainWindow, TheSessionsEndReachesItsHandler) {
  WinMainWindow window;
  int endings = 0;
  window.setSessionEndingHandler([&] { ++endings; });
  HWND hwnd = window.windowHandle();
  EXPECT_EQ(SendMessageW(hwnd, WM_QUERYENDSESSION, 0, 0), TRUE);
  SendMessageW(hwnd, WM_ENDSESSION, FALSE, 0);  // the ending was called off
  EXPECT_EQ(endings, 0);
  SendMessageW(hwnd, WM_ENDSESSION, TRUE, 0);
  EXPECT_EQ(endings, 1);
}

// The tray icon as the shell keeps it: NIM_MODIFY succeeds only for an icon
// that is there.
bool shellHasIcon(HWND owner) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = owner;
  data.uID = 1;
  data.uFlags = NIF_TIP;
  wcscpy(data.szTip, L"probe");
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

TEST(WinMainWindow, TrayIconIsAddedWithTheMenuAndRemoved) {
  WinMainWindow window;
  HWND hwnd = window.windowHandle();
  std::vector<TrayItem> chosen;
  window.addTrayIcon("Quenmere-排行榜", [&](TrayItem item) { chosen.push_back(item); });
  const WinTrayIcon* tray = window.trayIcon();
  ASSERT_NE(tray, nullptr);
  EXPECT_TRUE(tray->shown());
  EXPECT_TRUE(shellHasIcon(hwnd));

  HMENU menu = tray->menu();
  ASSERT_EQ(GetMenuItemCount(menu), 3);
  const struct {
    UINT id;
    const wchar_t* text;
    TrayItem item;
  } items[] = {{kTrayCommandSettings, L"设置", TrayItem::Settings},
               {kTrayCommandUpdate, L"更新", TrayItem::Update},
               {kTrayCommandExit, L"退出", TrayItem::Exit}};
  for (int i = 0; i < 3; ++i) {
    wchar_t text[32] = {};
    GetMenuStringW(menu, static_cast<UINT>(i), text, 32, MF_BYPOSITION);
    EXPECT_STREQ(text, items[i].text);
    EXPECT_EQ(GetMenuItemID(menu, i), items[i].id);
    // What the menu sends its owner when the item is chosen.
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(items[i].id, 0), 0);
  }
  EXPECT_EQ(chosen, (std::vector<TrayItem>{TrayItem::Settings, TrayItem::Update, TrayItem::Exit}));

  // A left click or double click opens nothing (a menu would block here).
  SendMessageW(hwnd, kTrayMessage, 0, MAKELPARAM(WM_LBUTTONUP, 1));
  SendMessageW(hwnd, kTrayMessage, 0, MAKELPARAM(WM_LBUTTONDBLCLK, 1));

  window.removeTrayIcon();
  EXPECT_EQ(window.trayIcon(), nullptr);
  EXPECT_FALSE(shellHasIcon(hwnd));
  // Its commands are no longer the tray's.
  SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(kTrayCommandExit, 0), 0);
  EXPECT_EQ(chosen.size(), 3u);
}

TEST(WinMainWindow, ExitFromTheTrayMayDestroyTheWindowInsideTheMenusCommand) {
  WinMainWindow window;
  HWND hwnd = window.windowHandle();
  int destroyed = 0;
  window.setDestroyHandler([&] { ++destroyed; });
  window.addTrayIcon("tip", [&](TrayItem item) {
    if (item == TrayItem::Exit) window.destroy();
  });
  SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(kTrayCommandExit, 0), 0);
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_FALSE(shellHasIcon(hwnd));
}

}  // namespace
}  // namespace orvane
