/*
 * Provides what the wke web view tests share: a recording host window, the test program's folder,
 * and direct access to the test engine's exports. TestHostWindow registers a class whose procedure
 * records each message once its pointer is stored and runs onDestroy on WM_DESTROY; it implements
 * MainWindow and WinWindowHost over that one HWND. TestEngine loads node.dll from programFolder()
 * and looks exports up by name, aborting when one is absent; its record comes back as lines that
 * tests filter by prefix. WkeWebViewTest binds the view transparently in SetUp, resets the
 * engine's handled flag and colour, and unbinds and clears the record in TearDown.
 */
#pragma once
// The wke web view against the test engine (node.dll beside the test
// program): a host window whose own procedure records what reaches it, the
// view, and the engine's functions of its own for playing the page.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/message_loop_win.h"
#include "support/wke_test_engine/wke_test_engine.h"
#include "webview/main_window.h"
#include "webview/web_view_win.h"
#include "webview/win_window_host.h"

namespace orvane::testing {

// A top-level window as the program's main window is one: borderless, with
// double clicks, and a procedure of its own, which the view's subclass
// passes messages on to. It records the messages that reach it.
class TestHostWindow final : public MainWindow, public WinWindowHost {
 public:
  // RegisterClassExW runs for every instance; once the class exists later calls fail, and every
  // window still gets the same procedure.
  explicit TestHostWindow(DWORD exStyle = 0) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"OrvaneTestHost";
    RegisterClassExW(&windowClass);
    // A WS_POPUP window of 0 x 0 that is never shown here stays unplaced until placeOn.
    window_ = CreateWindowExW(exStyle, L"OrvaneTestHost", L"host", WS_POPUP, 0, 0, 0, 0, nullptr,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
    // The pointer is stored only after creation returns, so the creation messages find null in
    // procedure and are not recorded.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~TestHostWindow() override {
    // The test may already have destroyed the window through destroy() or the view, hence the
    // IsWindow check.
    if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
  }

  void setCaption(const std::string&) override {}
  std::string caption() const override { return {}; }
  WindowRect outerRect() const override {
    RECT r{};
    GetWindowRect(window_, &r);
    // Converts edges to width and height, e.g. edges 100, 100, 420, 300 give {100, 100, 320, 200}.
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
  }
  void show(int showCode) override { ShowWindow(window_, showCode); }
  void placeOn(const WindowRect& rect) override {
    SetWindowPos(window_, nullptr, rect.left, rect.top, rect.width, rect.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // Showing without activation makes the window visible for painting without taking focus from
    // anything.
    ShowWindow(window_, SW_SHOWNOACTIVATE);
  }
  void destroy() override {
    if (IsWindow(window_)) DestroyWindow(window_);
  }
  bool isDestroyed() const override { return !IsWindow(window_); }
  void setDestroyHandler(std::function<void()> handler) override { onDestroy = std::move(handler); }
  void addTrayIcon(const std::string&, std::function<void(TrayItem)>) override {}
  void removeTrayIcon() override {}
  HWND windowHandle() const override { return window_; }

  // Messages that reached the window's own procedure.
  std::vector<UINT> received;
  bool receivedMessage(UINT message) const {
    return std::find(received.begin(), received.end(), message) != received.end();
  }
  std::function<void()> onDestroy;

 private:
  // Every message that reaches here after construction is recorded, onDestroy runs before default
  // handling on WM_DESTROY, and DefWindowProcW always gives the result.
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<TestHostWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr) {
      self->received.push_back(message);
      if (message == WM_DESTROY && self->onDestroy) self->onDestroy();
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  HWND window_ = nullptr;
};

// The folder of the running test program, where its node.dll is.
inline std::string programFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  // Keeps the trailing backslash, e.g. C:\t\tests.exe becomes C:\t\, so callers append a file name
  // directly.
  folder.erase(folder.find_last_of(L'\\') + 1);
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, folder.c_str(), -1, nullptr, 0, nullptr, nullptr);
  // The size counts the terminating null, so the string is one shorter; a failed conversion (size
  // 0) gives an empty string.
  std::string out(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, folder.c_str(), -1, out.data(), size, nullptr, nullptr);
  return out;
}

// The test engine's own functions, from node.dll beside the test program
// (the one the web view loads).
struct TestEngine {
  template <typename Function>
  static Function find(const char* name) {
    // Each instantiation of find has its own static, loaded on its first call; LoadLibraryW on a
    // path already loaded returns that module, so these exports act on the same engine state the
    // view uses.
    static HMODULE engine = [] {
      const std::string path = programFolder() + "node.dll";
      const int size = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
      std::wstring wide(static_cast<std::size_t>(size), L'\0');
      MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), size);
      return LoadLibraryW(wide.c_str());
    }();
    const auto function = reinterpret_cast<Function>(
        reinterpret_cast<void*>(engine != nullptr ? GetProcAddress(engine, name) : nullptr));
    if (function == nullptr) {
      // Calling it would crash into Wine's debugger, which waits for ever.
      std::fprintf(stderr, "the test engine beside the test program lacks %s\n", name);
      std::abort();
    }
    return function;
  }

  static std::vector<std::string> record() {
    std::vector<std::string> lines;
    std::istringstream in(find<test_engine::RecordFunction>(test_engine::kRecordExport)());
    // The export returns the whole record as one string of newline-separated lines.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  static void clearRecord() {
    find<test_engine::ClearRecordFunction>(test_engine::kClearRecordExport)();
  }
  // The record lines that start with `prefix`.
  static std::vector<std::string> recorded(const std::string& prefix) {
    std::vector<std::string> lines;
    for (const std::string& line : record()) {
      // rfind at position 0 is a starts-with test: prefix wkeFire matches wkeFireKeyDownEvent 65 0
      // 0, and an empty prefix matches every line.
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
  }
  static std::string call(const char* name, const std::string& argument, const char* href,
                          const char* topHref = nullptr) {
    return find<test_engine::CallFunction>(test_engine::kCallExport)(name, argument.c_str(), href,
                                                                     topHref);
  }
  // A call without an argument.
  static std::string callWithout(const char* name, const char* href) {
    // The null argument stands for a page call with no argument at all.
    return find<test_engine::CallFunction>(test_engine::kCallExport)(name, nullptr, href, nullptr);
  }
  static void console(int level, const char* message, const char* source, unsigned line,
                      const char* stack) {
    find<test_engine::ConsoleFunction>(test_engine::kConsoleExport)(level, message, source, line,
                                                                    stack);
  }
  static void finishLoad(int result, const char* reason) {
    find<test_engine::FinishLoadFunction>(test_engine::kFinishLoadExport)(result, reason);
  }
  static void setColor(std::uint32_t argb) {
    find<test_engine::SetColorFunction>(test_engine::kSetColorExport)(argb);
  }
  static void setHandled(bool handled) {
    // The export takes an int flag, so the bool becomes 1 or 0.
    find<test_engine::SetHandledFunction>(test_engine::kSetHandledExport)(handled ? 1 : 0);
  }
  static int liveViews() {
    return find<test_engine::LiveViewsFunction>(test_engine::kLiveViewsExport)();
  }
};

class WkeWebViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An ASSERT failure in SetUp ends the test before its body runs; the flag and colour are reset
    // because tests change both.
    ASSERT_TRUE(view.bind(window, true)) << "node.dll beside the test program";
    TestEngine::setHandled(true);
    TestEngine::setColor(test_engine::kDefaultColor);
  }
  void TearDown() override {
    // Runs even when the test has already unbound the view or destroyed the window; clearing keeps
    // one test's calls out of the next one's record.
    view.unbind();
    TestEngine::clearRecord();
  }

  // Declared before view so it is built first and destroyed after it, since the view's callback
  // appends to it through this.
  std::vector<std::pair<std::string, std::string>> logLines;
  // Declared before view, so the view is destroyed before the window it subclasses.
  TestHostWindow window;
  WkeWebView view{programFolder() + "node.dll",
                  [this](std::string_view category, std::string_view message) {
                    logLines.emplace_back(category, message);
                  }};
};

}  // namespace orvane::testing
