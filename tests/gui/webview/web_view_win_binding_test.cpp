// Binding the wke web view to a window and letting it go again.

#include <gtest/gtest.h>

#include "web_view_win_fixture.h"

namespace orvane {
namespace {

using testing::TestEngine;
using testing::TestHostWindow;
using testing::WkeWebViewTest;

// SetUp has already bound the view as transparent, so this checks what that binding left behind;
// the window was never placed, which is why the engine was resized to 0 x 0.
TEST_F(WkeWebViewTest, BindMakesAViewOnTheWindowAndSubclassesIt) {
  HWND hwnd = window.windowHandle();
  EXPECT_TRUE(view.isBound());
  EXPECT_NE(view.engineView(), nullptr);
  EXPECT_EQ(TestEngine::liveViews(), 1);
  EXPECT_EQ(GetPropW(hwnd, L"wkeEThis") != nullptr, true);
  // The window's own procedure is no longer the first to see its messages.
  EXPECT_NE(GetWindowLongPtrW(hwnd, GWLP_WNDPROC),
            static_cast<LONG_PTR>(GetClassLongPtrW(hwnd, GCLP_WNDPROC)));
  // Transparent without click-through: layered only.
  const LONG_PTR exStyle = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
  EXPECT_NE(exStyle & WS_EX_LAYERED, 0);
  EXPECT_EQ(exStyle & WS_EX_TRANSPARENT, 0);
  // Each listed call must appear exactly once in the record, matched as a line prefix, so a
  // repeated setup step would fail here.
  for (const char* call :
       {"wkeCreateWebView", "wkeSetHandle window", "wkeOnPaintUpdated", "wkeSetTransparent 1",
        "wkeOnConsole", "wkeOnLoadingFinish", "wkeResize 0 0"}) {
    EXPECT_EQ(TestEngine::recorded(call).size(), 1u) << call;
  }
}

TEST_F(WkeWebViewTest, ASecondBindIsRefusedAndLeavesTheFirstIntact) {
  // Clearing the record first lets the emptiness check below show that neither refused bind
  // reached the engine's create call.
  TestEngine::clearRecord();
  EXPECT_FALSE(view.bind(window, true));
  EXPECT_TRUE(view.isBound());
  // Another view cannot take a window that has one either.
  WkeWebView other(testing::programFolder() + "node.dll", nullptr);
  // The window already carries a bound view, so this second view is refused too and the live view
  // count stays at one.
  EXPECT_FALSE(other.bind(window, true));
  EXPECT_TRUE(TestEngine::recorded("wkeCreateWebView").empty());
  EXPECT_EQ(TestEngine::liveViews(), 1);
}

TEST_F(WkeWebViewTest, UnbindGivesTheWindowBackAsItWas) {
  HWND hwnd = window.windowHandle();
  // Unbinding undoes each step of the binding: the property goes, the class procedure is back, the
  // engine is detached with a null handle and its view destroyed.
  view.unbind();
  EXPECT_FALSE(view.isBound());
  EXPECT_EQ(view.engineView(), nullptr);
  EXPECT_EQ(TestEngine::liveViews(), 0);
  EXPECT_EQ(GetPropW(hwnd, L"wkeEThis"), nullptr);
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_WNDPROC),
            static_cast<LONG_PTR>(GetClassLongPtrW(hwnd, GCLP_WNDPROC)));
  EXPECT_EQ(TestEngine::recorded("wkeSetHandle null").size(), 1u);
  EXPECT_EQ(TestEngine::recorded("wkeDestroyWebView").size(), 1u);
  // Messages go straight to the window's own procedure again.
  window.received.clear();
  SendMessageW(hwnd, WM_ERASEBKGND, 0, 0);
  EXPECT_TRUE(window.receivedMessage(WM_ERASEBKGND));
  // And it can be bound again.
  EXPECT_TRUE(view.bind(window, false));
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED, WS_EX_LAYERED)
      << "a style given once stays";
}

TEST_F(WkeWebViewTest, DestroyingTheWindowUnbindsAfterTheWindowsOwnHandling) {
  bool boundDuringOwnHandling = false;
  // onDestroy runs inside the host's own procedure on WM_DESTROY, so the view still being bound
  // there shows the subclass passes the message on before it unbinds.
  window.onDestroy = [&] { boundDuringOwnHandling = view.isBound(); };
  window.destroy();
  EXPECT_TRUE(boundDuringOwnHandling);
  EXPECT_FALSE(view.isBound());
  EXPECT_EQ(TestEngine::liveViews(), 0);
}

TEST_F(WkeWebViewTest, UnbindingInsideTheWindowsOwnDestroyHandlingIsSafe) {
  // The program's teardown runs there and unbinds the view itself.
  window.onDestroy = [&] { view.unbind(); };
  // The subclass's own unbinding after the window's handling then finds nothing left, so the
  // engine view is destroyed exactly once.
  window.destroy();
  EXPECT_FALSE(view.isBound());
  EXPECT_EQ(TestEngine::recorded("wkeDestroyWebView").size(), 1u);
}

TEST(WkeWebViewBinding, AnOpaqueBindingLeavesTheStylesAndAGoneWindowIsRefused) {
  TestHostWindow window;
  WkeWebView view(testing::programFolder() + "node.dll", nullptr);
  TestEngine::clearRecord();
  // Clearing after construction makes the single wkeSetTransparent 0 counted below come from this
  // bind alone.
  ASSERT_TRUE(view.bind(window, false));
  EXPECT_EQ(GetWindowLongPtrW(window.windowHandle(), GWL_EXSTYLE) & WS_EX_LAYERED, 0);
  EXPECT_EQ(TestEngine::recorded("wkeSetTransparent 0").size(), 1u);
  view.unbind();

  TestHostWindow gone;
  gone.destroy();
  TestEngine::clearRecord();
  EXPECT_FALSE(view.bind(gone, true));
  EXPECT_TRUE(TestEngine::recorded("wkeCreateWebView").empty());
}

TEST(WkeWebViewBinding, AMissingEngineIsAResultWithOneLineNamingIt) {
  TestHostWindow window;
  std::vector<std::pair<std::string, std::string>> lines;
  const std::string missing = testing::programFolder() + "absent\\node.dll";
  WkeWebView view(missing, [&](std::string_view category, std::string_view message) {
    lines.emplace_back(category, message);
  });
  // The folder does not exist, so the engine cannot load: the view logs exactly one WKE line
  // naming the path and sets nothing on the window.
  EXPECT_FALSE(view.bind(window, true));
  EXPECT_TRUE(view.engineMissing());
  EXPECT_FALSE(view.isBound());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].first, "WKE");
  EXPECT_NE(lines[0].second.find(missing), std::string::npos) << lines[0].second;
  EXPECT_EQ(GetPropW(window.windowHandle(), L"wkeEThis"), nullptr);
}

}  // namespace
}  // namespace orvane
