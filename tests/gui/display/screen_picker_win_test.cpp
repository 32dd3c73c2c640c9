// The picker with its Win32 form, the system's monitors and the Win32 main
// window. Under Wine on Xvfb the system has one monitor, the X screen.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window_win.h"
#include "config/ini_file.h"
#include "display/monitor_source_win.h"
#include "display/screen_picker.h"
#include "display/screen_picker_dialog_win.h"
#include "support/message_loop_win.h"
#include "support/temp_directory.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

std::wstring windowText(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

// A child's place in its parent's client area.
RECT placeInParent(HWND child) {
  RECT rect{};
  GetWindowRect(child, &rect);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

MonitorRect screenRect() {
  return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

TEST(WinMonitorSource, ListsTheFullScreenAndReportsDisplayChanges) {
  WinMonitorSource source;
  // Full rectangles: the work area would leave out a taskbar.
  EXPECT_EQ(source.monitors(), (std::vector<MonitorRect>{screenRect()}));
  // Named by the display device that shows it.
  const std::vector<std::string> names = source.monitorNames();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].rfind("\\\\.\\DISPLAY", 0), 0u) << names[0];
  int changes = 0;
  source.setChangedHandler([&] { ++changes; });
  // What Windows sends every top-level window when monitors change.
  SendMessageW(source.notificationWindow(), WM_DISPLAYCHANGE, 32,
               MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
  EXPECT_EQ(changes, 1);
  source.setChangedHandler(nullptr);
  SendMessageW(source.notificationWindow(), WM_DISPLAYCHANGE, 32, 0);
  EXPECT_EQ(changes, 1);
}

TEST(WinScreenPickerDialog, TheFormHasItsCaptionControlsAndPlaces) {
  WinMainWindow mainWindow;
  auto made = winPickerDialogMaker(mainWindow)();
  auto* dialog = static_cast<WinScreenPickerDialog*>(made.get());
  HWND form = dialog->window();
  ASSERT_NE(form, nullptr);
  wchar_t className[64] = {};
  GetClassNameW(form, className, 64);
  EXPECT_STREQ(className, L"ZAVUduvedC");
  EXPECT_EQ(GetWindow(form, GW_OWNER), mainWindow.windowHandle());
  RECT outer{};
  GetWindowRect(form, &outer);
  EXPECT_EQ(outer.left, 50);
  EXPECT_EQ(outer.top, 50);
  EXPECT_EQ(outer.right - outer.left, 275);
  EXPECT_EQ(outer.bottom - outer.top, 167);
  EXPECT_FALSE(IsWindowVisible(form)) << "shown only by a modal run";

  dialog->setCaption("Quenmere-排行榜屏幕选择");
  EXPECT_EQ(windowText(form), L"Quenmere-排行榜屏幕选择");

  EXPECT_EQ(windowText(dialog->label()), L"选择屏幕");
  EXPECT_EQ(
      windowText(dialog->note()),
      L"注意:  \r\n选择屏幕后窗口会移动到相应的屏幕上全屏显示，选择后，下次启动默认为上次选择屏幕");
  const struct {
    HWND control;
    RECT place;  // left, top, right, bottom
    bool checkHeight;
  } places[] = {
      {dialog->label(), {8, 17, 56, 34}, true},
      // A drop-down list is as high as its font makes it.
      {dialog->comboBox(), {61, 17, 261, 0}, false},
      {dialog->note(), {27, 57, 243, 121}, true},
  };
  for (const auto& expected : places) {
    const RECT place = placeInParent(expected.control);
    EXPECT_EQ(place.left, expected.place.left);
    EXPECT_EQ(place.top, expected.place.top);
    EXPECT_EQ(place.right, expected.place.right);
    if (expected.checkHeight) {
      EXPECT_EQ(place.bottom, expected.place.bottom);
    }
  }

  int reported = 0;
  dialog->setSelectedHandler([&] { ++reported; });
  dialog->setItems({"序号: 1 (w:1920 h:1080)", "序号: 2 (w:1280 h:1024)"});
  HWND combo = dialog->comboBox();
  ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 2);
  wchar_t item[64] = {};
  SendMessageW(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(item));
  EXPECT_STREQ(item, L"序号: 2 (w:1280 h:1024)");
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 1, 0), 2);
  EXPECT_EQ(dialog->selection(), -1);
  // The picker's own selection is not the user's choice.
  dialog->setSelection(1);
  EXPECT_EQ(dialog->selection(), 1);
  EXPECT_EQ(reported, 0);
  // The user's is.
  SendMessageW(form, WM_COMMAND, MAKEWPARAM(kPickerComboId, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(combo));
  EXPECT_EQ(reported, 1);
}

// The system's monitors, or others a test puts in their place: the machine
// under test has one monitor, and a test cannot plug another in. Changes
// still come as the system's WM_DISPLAYCHANGE.
class ReplaceableMonitors final : public MonitorSource {
 public:
  std::vector<MonitorRect> monitors() const override {
    return replaced_.empty() ? system_.monitors() : replaced_;
  }
  // Monitors put in place have no names: the picker knows them by place.
  std::vector<std::string> monitorNames() const override {
    return replaced_.empty() ? system_.monitorNames() : std::vector<std::string>{};
  }
  void setChangedHandler(std::function<void()> handler) override {
    system_.setChangedHandler(std::move(handler));
  }
  void replace(std::vector<MonitorRect> monitors) { replaced_ = std::move(monitors); }
  HWND notificationWindow() const { return system_.notificationWindow(); }

 private:
  WinMonitorSource system_;
  std::vector<MonitorRect> replaced_;
};

// The picker over the Win32 pieces, with config.ini in a fresh folder.
class ScreenPickerWin : public ::testing::Test {
 protected:
  void SetUp() override {
    mainWindow.setCaption("Quenmere-排行榜");
    ScreenPickerParts parts;
    parts.monitors = &monitors;
    parts.mainWindow = &mainWindow;
    parts.configPath = configPath;
    parts.makeDialog = [this, make = winPickerDialogMaker(mainWindow)] {
      std::unique_ptr<ScreenPickerDialog> dialog = make();
      current = static_cast<WinScreenPickerDialog*>(dialog.get());
      ++made;
      return dialog;
    };
    parts.log = [this](std::string_view, std::string_view message) { lines.emplace_back(message); };
    picker = std::make_unique<ScreenPicker>(std::move(parts));
  }

  // Runs `step` from this thread's loop every 50 ms while the picker's
  // modal run goes on, until it returns true; closes the picker when the
  // deadline passes so a broken test fails instead of hanging.
  void runModalWhile(std::function<bool()> step) {
    active = &step;
    running = picker.get();
    deadline = std::chrono::steady_clock::now() + 60s;
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, onTick);
    picker->runModal();
    KillTimer(nullptr, timer);
    EXPECT_EQ(active, nullptr) << "the picker closed before its step was done";
    active = nullptr;
  }

  static void CALLBACK onTick(HWND, UINT, UINT_PTR, DWORD) {
    if (active == nullptr) return;
    if ((*active)()) {
      active = nullptr;
    } else if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the modal run's step never finished";
      active = nullptr;
      running->close();
    }
  }
  static inline std::function<bool()>* active = nullptr;
  static inline ScreenPicker* running = nullptr;
  static inline std::chrono::steady_clock::time_point deadline;

  void chooseItem(int position) {
    SendMessageW(current->comboBox(), CB_SETCURSEL, static_cast<WPARAM>(position), 0);
    SendMessageW(current->window(), WM_COMMAND, MAKEWPARAM(kPickerComboId, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(current->comboBox()));
  }

  testing::TempDirectory dir;
  std::string configPath = dir.file("config.ini");
  ReplaceableMonitors monitors;
  WinMainWindow mainWindow;
  WinScreenPickerDialog* current = nullptr;
  int made = 0;
  std::vector<std::string> lines;
  std::unique_ptr<ScreenPicker> picker;
};

TEST_F(ScreenPickerWin, IsModalOverTheMainWindowUntilTheOperatorChooses) {
  HWND main = mainWindow.windowHandle();
  bool sawModal = false;
  runModalWhile([&] {
    if (current == nullptr || !IsWindowVisible(current->window())) return false;
    sawModal = IsWindowEnabled(main) == FALSE;
    EXPECT_EQ(windowText(current->window()), L"Quenmere-排行榜屏幕选择");
    EXPECT_EQ(SendMessageW(current->comboBox(), CB_GETCOUNT, 0, 0), 1);
    chooseItem(0);
    return true;
  });
  EXPECT_TRUE(sawModal) << "the main window took input while the picker was open";
  EXPECT_TRUE(IsWindowEnabled(main));
  const MonitorRect screen = screenRect();
  EXPECT_EQ(mainWindow.outerRect(), (WindowRect{0, 0, screen.right, screen.bottom}));
  EXPECT_TRUE(IsWindowVisible(main));
  EXPECT_EQ(readIniString(configPath, "local", "index", "0"), "1");
  EXPECT_EQ(picker->currentScreen(), 1);
  EXPECT_TRUE(lines.empty());
}

// Counts the picker's form being shown, whoever shows it.
int formsShown = 0;
LRESULT CALLBACK countFormsShown(int code, WPARAM wParam, LPARAM lParam) {
  const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
  wchar_t name[32] = {};
  if (code >= 0 && call->message == WM_SHOWWINDOW && call->wParam != FALSE &&
      GetClassNameW(call->hwnd, name, 32) > 0 && std::wstring(name) == L"ZAVUduvedC") {
    ++formsShown;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(ScreenPickerWin, ASavedChoiceIsAppliedWithoutShowingTheForm) {
  ASSERT_TRUE(writeIniString(configPath, "local", "index", "1"));
  // Watches every window shown on this thread.
  formsShown = 0;
  HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, countFormsShown, nullptr, GetCurrentThreadId());
  picker->runModal();
  UnhookWindowsHookEx(hook);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(formsShown, 0);
  const MonitorRect screen = screenRect();
  EXPECT_EQ(mainWindow.outerRect(), (WindowRect{0, 0, screen.right, screen.bottom}));
  EXPECT_TRUE(lines.empty());
  EXPECT_TRUE(IsWindowEnabled(mainWindow.windowHandle()));
}

TEST_F(ScreenPickerWin, ClosingTheFormLeavesTheWindowWhereItWas) {
  // A saved monitor that is not attached: the form waits for the operator.
  ASSERT_TRUE(writeIniString(configPath, "local", "index", "2"));
  runModalWhile([&] {
    if (current == nullptr || !IsWindowVisible(current->window())) return false;
    SendMessageW(current->window(), WM_CLOSE, 0, 0);
    return true;
  });
  EXPECT_EQ(lines, (std::vector<std::string>{"未选中"}));
  EXPECT_EQ(mainWindow.outerRect(), (WindowRect{0, 0, 0, 0}));
  EXPECT_FALSE(IsWindowVisible(mainWindow.windowHandle()));
  EXPECT_TRUE(IsWindowEnabled(mainWindow.windowHandle()));
}

TEST_F(ScreenPickerWin, ADisplayChangePlacesTheWindowOnTheChosenMonitorAgain) {
  ASSERT_TRUE(writeIniString(configPath, "local", "index", "2"));
  monitors.replace({{0, 0, 1024, 768}, {1024, 0, 1824, 600}});
  picker->runModal();
  ASSERT_EQ(mainWindow.outerRect(), (WindowRect{1024, 0, 800, 600}));

  // The second monitor goes: the window stays where it is.
  monitors.replace({{0, 0, 1024, 768}});
  SendMessageW(monitors.notificationWindow(), WM_DISPLAYCHANGE, 32, 0);
  EXPECT_EQ(mainWindow.outerRect(), (WindowRect{1024, 0, 800, 600}));
  // It comes back larger and further right: the window follows it.
  monitors.replace({{0, 0, 1024, 768}, {1024, 0, 1664, 480}});
  SendMessageW(monitors.notificationWindow(), WM_DISPLAYCHANGE, 32, 0);
  EXPECT_EQ(mainWindow.outerRect(), (WindowRect{1024, 0, 640, 480}));
  EXPECT_EQ(lines.size(), 2u);
}

TEST_F(ScreenPickerWin, TheProgramsEndClosesAnOpenPicker) {
  runModalWhile([&] {
    if (current == nullptr || !IsWindowVisible(current->window())) return false;
    // The tray's "退出" while the form is open: picker first, then the window.
    picker->close();
    mainWindow.destroy();
    return true;
  });
  EXPECT_FALSE(picker->isOpen());
  EXPECT_TRUE(mainWindow.isDestroyed());
}

}  // namespace
}  // namespace orvane
