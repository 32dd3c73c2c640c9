// The window glue of the wke web view: input to the engine, the engine's
// drawing to the screen, and the borderless window's grips and size bounds.

#include <gtest/gtest.h>
#include <windowsx.h>

#include <cstdint>
#include <string>

#include "web_view_win_fixture.h"
#include "webview/window_grips.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using testing::pumpUntil;
using testing::TestEngine;
using testing::TestHostWindow;
using testing::WkeWebViewTest;

// The colour at a point of the X screen, as the screen's DC reads it back.
COLORREF screenPixel(int x, int y) {
  HDC screen = GetDC(nullptr);
  const COLORREF color = GetPixel(screen, x, y);
  ReleaseDC(nullptr, screen);
  return color;
}

TEST_F(WkeWebViewTest, ALayeredWindowShowsTheEnginesPixels) {
  window.placeOn({100, 100, 320, 200});
  ASSERT_TRUE(pumpUntil([] { return !TestEngine::recorded("wkeResize 320 200").empty(); }));
  // Opaque: without a compositing manager the X screen shows the colour as
  // it is.
  TestEngine::setColor(0xFFFF0000);
  EXPECT_TRUE(pumpUntil([] { return screenPixel(200, 150) == RGB(255, 0, 0); }))
      << std::hex << screenPixel(200, 150);
  TestEngine::setColor(0xFF0000FF);
  EXPECT_TRUE(pumpUntil([] { return screenPixel(410, 290) == RGB(0, 0, 255); }))
      << std::hex << screenPixel(410, 290);
  // Only the window's place changes.
  EXPECT_NE(screenPixel(90, 150), RGB(0, 0, 255));
  EXPECT_NE(screenPixel(430, 150), RGB(0, 0, 255));
}

TEST(WkeWebViewPainting, AnOpaqueWindowCopiesTheEnginesDrawingOnPaint) {
  TestHostWindow window;
  WkeWebView view(testing::programFolder() + "node.dll", nullptr);
  ASSERT_TRUE(view.bind(window, false));
  TestEngine::clearRecord();
  TestEngine::setColor(0xFF00FF00);
  window.placeOn({500, 300, 200, 120});
  EXPECT_TRUE(pumpUntil([] { return screenPixel(600, 360) == RGB(0, 255, 0); }))
      << std::hex << screenPixel(600, 360);
  EXPECT_FALSE(TestEngine::recorded("wkeGetViewDC").empty());
  // The background is never erased over the page.
  EXPECT_EQ(SendMessageW(window.windowHandle(), WM_ERASEBKGND, 0, 0), 1);
  TestEngine::setColor(test_engine::kDefaultColor);
}

TEST_F(WkeWebViewTest, AnUnplacedWindowStaysEmpty) {
  // The engine's frame would give the hidden 0 x 0 window the page's size.
  TestEngine::setColor(0xFF123456);
  testing::pumpFor(100ms);
  EXPECT_EQ(window.outerRect(), (WindowRect{0, 0, 0, 0}));
}

TEST_F(WkeWebViewTest, KeysGoToTheEngineWithTheirFlags) {
  HWND hwnd = window.windowHandle();
  // Repeat (bit 30) and extended (bit 24) in lParam become the engine's
  // 0x4000 and 0x100; other bits do not count.
  const LPARAM repeatedExtended = (1 << 30) | (1 << 24) | (1 << 16) | 1;
  const struct {
    UINT message;
    WPARAM key;
    LPARAM lParam;
    const char* expected;
  } cases[] = {
      {WM_KEYDOWN, 'A', 1, "wkeFireKeyDownEvent 65 0 0"},
      {WM_KEYDOWN, VK_RIGHT, repeatedExtended, "wkeFireKeyDownEvent 39 16640 0"},
      {WM_KEYUP, VK_RIGHT, static_cast<LPARAM>(0x81000001u), "wkeFireKeyUpEvent 39 256 0"},
      {WM_CHAR, 0x6392, 1, "wkeFireKeyPressEvent 25490 0 0"},  // 排, a UTF-16 unit
  };
  for (const auto& c : cases) {
    TestEngine::clearRecord();
    window.received.clear();
    EXPECT_EQ(SendMessageW(hwnd, c.message, c.key, c.lParam), 0);
    EXPECT_EQ(TestEngine::recorded("wkeFire"), (std::vector<std::string>{c.expected}));
    EXPECT_FALSE(window.receivedMessage(c.message)) << "handled by the page";
  }
  // A key the page does not take goes on to the window's own procedure.
  TestEngine::setHandled(false);
  window.received.clear();
  SendMessageW(hwnd, WM_KEYDOWN, VK_F5, 1);
  EXPECT_TRUE(window.receivedMessage(WM_KEYDOWN));
}

TEST_F(WkeWebViewTest, MouseMessagesCarryTheirPointFlagsAndCapture) {
  HWND hwnd = window.windowHandle();
  window.placeOn({200, 200, 300, 200});
  const struct {
    UINT message;
    WPARAM keys;
    int x, y;
    const char* expected;
  } cases[] = {
      {WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, 10, 20, "wkeFireMouseEvent 513 10 20 9"},
      // Captured: a point left of and above the window is negative.
      {WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, -5, -7, "wkeFireMouseEvent 512 -5 -7 5"},
      {WM_LBUTTONUP, 0, 11, 21, "wkeFireMouseEvent 514 11 21 0"},
      {WM_MBUTTONDOWN, MK_MBUTTON, 1, 2, "wkeFireMouseEvent 519 1 2 16"},
      {WM_MBUTTONUP, 0, 1, 2, "wkeFireMouseEvent 520 1 2 0"},
      {WM_RBUTTONDOWN, MK_RBUTTON, 3, 4, "wkeFireMouseEvent 516 3 4 2"},
      {WM_RBUTTONUP, 0, 3, 4, "wkeFireMouseEvent 517 3 4 0"},
  };
  for (const auto& c : cases) {
    TestEngine::clearRecord();
    SendMessageW(hwnd, c.message, c.keys, MAKELPARAM(c.x, c.y));
    EXPECT_EQ(TestEngine::recorded("wkeFireMouseEvent"), (std::vector<std::string>{c.expected}));
    if (c.message == WM_LBUTTONDOWN) {
      EXPECT_EQ(GetCapture(), hwnd);
      EXPECT_EQ(GetFocus(), hwnd);
    }
    if (c.message == WM_LBUTTONUP) {
      EXPECT_EQ(GetCapture(), nullptr);
    }
  }

  // The wheel's point is on the screen; the engine takes it in the window.
  TestEngine::clearRecord();
  SendMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, static_cast<WORD>(-120)),
               MAKELPARAM(250, 260));
  EXPECT_EQ(TestEngine::recorded("wkeFireMouseWheelEvent"),
            (std::vector<std::string>{"wkeFireMouseWheelEvent 50 60 -120 4"}));

  // A context menu from the mouse is converted; from the keyboard it is
  // (-1, -1) as it came. Its wParam is a window, not key flags: the flags
  // are the keys held now (none).
  TestEngine::clearRecord();
  SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(230, 240));
  SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), static_cast<LPARAM>(-1));
  EXPECT_EQ(TestEngine::recorded("wkeFireContextMenuEvent"),
            (std::vector<std::string>{"wkeFireContextMenuEvent 30 40 0",
                                      "wkeFireContextMenuEvent -1 -1 0"}));
}

TEST_F(WkeWebViewTest, TheRightDoubleClickGestureRunsAndThePageGetsTheClickToo) {
  int gestures = 0;
  view.setRightDoubleClickHandler([&] { ++gestures; });
  SendMessageW(window.windowHandle(), WM_RBUTTONDBLCLK, MK_RBUTTON, MAKELPARAM(5, 6));
  EXPECT_EQ(gestures, 1);
  EXPECT_EQ(TestEngine::recorded("wkeFireMouseEvent"),
            (std::vector<std::string>{"wkeFireMouseEvent 518 5 6 2"}));
}

TEST_F(WkeWebViewTest, FocusCursorAndInputMethodGoToTheEngine) {
  HWND hwnd = window.windowHandle();
  TestEngine::clearRecord();
  EXPECT_EQ(SendMessageW(hwnd, WM_SETFOCUS, 0, 0), 0);
  EXPECT_EQ(SendMessageW(hwnd, WM_KILLFOCUS, 0, 0), 0);
  SendMessageW(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(HTCLIENT, 0));
  // Over a grip the system's sizing cursor shows, not the page's.
  SendMessageW(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(HTRIGHT, 0));
  SendMessageW(hwnd, WM_IME_STARTCOMPOSITION, 0, 0);
  EXPECT_EQ(TestEngine::record(),
            (std::vector<std::string>{"wkeSetFocus", "wkeKillFocus", "wkeFireWindowsMessage 32",
                                      "wkeGetCaretRect"}));
}

TEST_F(WkeWebViewTest, TabReachesThePageOnceThroughAnyLoop) {
  HWND hwnd = window.windowHandle();
  window.placeOn({0, 0, 200, 100});
  testing::dispatchPendingMessages();
  TestEngine::clearRecord();
  // As a key press arrives: posted, then taken by a loop that translates
  // and dispatches it.
  PostMessageW(hwnd, WM_KEYDOWN, VK_TAB, 1);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  EXPECT_EQ(TestEngine::recorded("wkeFireKeyDownEvent"),
            (std::vector<std::string>{"wkeFireKeyDownEvent 9 0 0"}));
}

TEST_F(WkeWebViewTest, GripsAnswerHitTestsOnlyWhenResizable) {
  HWND hwnd = window.windowHandle();
  window.placeOn({100, 50, 400, 300});
  const auto hitAt = [&](int x, int y) {
    return SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(100 + x, 50 + y));
  };
  // Not resizable: the window's own answer.
  window.received.clear();
  EXPECT_EQ(hitAt(397, 297), HTCLIENT);
  EXPECT_TRUE(window.receivedMessage(WM_NCHITTEST));

  view.setResizable(true);
  const int w = 400;
  const int h = 300;
  const struct {
    int x, y;
    LRESULT hit;
  } cases[] = {
      {w - 3, h - 3, HTBOTTOMRIGHT},
      {w - 3, h - 12, HTRIGHT},
      {w - 12, h - 3, HTBOTTOM},
      {2, 2, HTTOPLEFT},
      {200, 2, HTTOP},
      {2, 150, HTLEFT},
      {2, h - 2, HTBOTTOMLEFT},
      {w - 2, 2, HTTOPRIGHT},
      {200, 150, HTCLIENT},
  };
  for (const auto& c : cases) EXPECT_EQ(hitAt(c.x, c.y), c.hit) << c.x << "," << c.y;

  // A maximized window has no grips.
  ShowWindow(hwnd, SW_MAXIMIZE);
  EXPECT_EQ(SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(2, 2)), HTCLIENT);
}

TEST_F(WkeWebViewTest, SizeBoundsApplyOnlyWhenBothSidesAreGiven) {
  HWND hwnd = window.windowHandle();
  const auto askBounds = [&](MINMAXINFO& info) {
    info = MINMAXINFO{};
    info.ptMinTrackSize = {1, 1};
    info.ptMaxTrackSize = {9999, 9999};
    window.received.clear();
    return SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  };
  MINMAXINFO info{};
  // Nothing set: the window's own handling.
  askBounds(info);
  EXPECT_TRUE(window.receivedMessage(WM_GETMINMAXINFO));

  view.setMinTrackSize(320, 0);  // one side zero: kept, not applied
  askBounds(info);
  EXPECT_TRUE(window.receivedMessage(WM_GETMINMAXINFO));
  EXPECT_EQ(info.ptMinTrackSize.x, 1);

  view.setMinTrackSize(320, 240);
  view.setMaxTrackSize(1024, 768);
  EXPECT_EQ(askBounds(info), 0);
  EXPECT_FALSE(window.receivedMessage(WM_GETMINMAXINFO));
  EXPECT_EQ(info.ptMinTrackSize.x, 320);
  EXPECT_EQ(info.ptMinTrackSize.y, 240);
  EXPECT_EQ(info.ptMaxTrackSize.x, 1024);
  EXPECT_EQ(info.ptMaxTrackSize.y, 768);
}

TEST_F(WkeWebViewTest, CentringMovesTheHostWindowOntoTheMiddleOfItsMonitor) {
  window.placeOn({0, 0, 300, 200});
  view.moveToCenter();
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window.windowHandle(), MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& area = monitor.rcWork;
  EXPECT_EQ(window.outerRect(),
            (WindowRect{area.left + (area.right - area.left - 300) / 2,
                        area.top + (area.bottom - area.top - 200) / 2, 300, 200}));
}

TEST_F(WkeWebViewTest, DeveloperToolsAndLocalStorageGoToTheEngine) {
  view.showDevTools("C:\\run\\front_end\\inspector.html");
  EXPECT_EQ(TestEngine::recorded("wkeSetDebugConfig"),
            (std::vector<std::string>{
                "wkeSetDebugConfig showDevTools C:\\run\\front_end\\inspector.html"}));
  view.setLocalStoragePath("C:\\运行\\");
  EXPECT_EQ(TestEngine::recorded("wkeSetLocalStorageFullPath"),
            (std::vector<std::string>{"wkeSetLocalStorageFullPath C:\\运行\\"}));
  // Set before a binding, it reaches the engine with the binding.
  view.unbind();
  TestEngine::clearRecord();
  ASSERT_TRUE(view.bind(window, true));
  EXPECT_EQ(TestEngine::recorded("wkeSetLocalStorageFullPath").size(), 1u);
}

}  // namespace
}  // namespace orvane
