/*
 * Drives ScreenPicker over a null monitor source, main window and dialog, with config.ini in a
 * fresh temporary folder and every log line collected. At runModal, a valid saved one-based index
 * places the window without showing the dialog; otherwise the dialog is shown, and a choice places
 * the window and saves the index. Monitors are listed by left edge. Hot-plug changes from the
 * monitor source make the picker follow the chosen monitor by its rectangle or, when given, its
 * name, without touching the saved index. Parameterized suites feed case tables, and fixture tests
 * cover reopening, outside close, save failure and teardown.
 */
#include "display/screen_picker.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "config/ini_file.h"
#include "display/monitor_source_null.h"
#include "display/screen_picker_dialog_null.h"
#include "support/temp_directory.h"
#include "webview/main_window_null.h"

namespace orvane {
namespace {

using Monitors = std::vector<MonitorRect>;
using Lines = std::vector<std::string>;

// MonitorRect holds left, top, right and bottom, while WindowRect holds x, y, width and height:
// kRight spans 1920..3840, so the window covering it is {1920, 0, 1920, 1080}.
const MonitorRect kLeft{0, 0, 1920, 1080};
const MonitorRect kRight{1920, 0, 3840, 1080};
const WindowRect kLeftWindow{0, 0, 1920, 1080};
const WindowRect kRightWindow{1920, 0, 1920, 1080};

// A picker over null parts: the monitors, the window and the dialog are the
// test's, config.ini lives in a fresh folder, log lines are collected.
class PickerFixture : public ::testing::Test {
 protected:
  // The dialog caption is this caption with "屏幕选择" appended, as the order test checks.
  void SetUp() override { window.setCaption("Quenmere-排行榜"); }

  // server/ip is always written so that config.ini exists even when no index is saved; nullopt
  // leaves local/index absent.
  void saveIndex(std::optional<std::string> text) {
    ASSERT_TRUE(writeIniString(configPath, "server", "ip", "127.0.0.1"));
    if (text) {
      ASSERT_TRUE(writeIniString(configPath, "local", "index", *text));
    }
  }
  std::string savedIndex() const { return readIniString(configPath, "local", "index", "<none>"); }

  // The picker is built lazily on the first call, so a test may set configPath, the monitors or
  // whileShown first. configPath is copied here, so later changes to it are not seen.
  ScreenPicker& picker() {
    if (!picker_) {
      ScreenPickerParts parts;
      parts.monitors = &monitors;
      parts.mainWindow = &window;
      parts.configPath = configPath;
      parts.makeDialog = [this] {
        // Each dialog gets its own record, kept after the dialog goes, so lastDialog and
        // records.size() can be checked after runModal returns.
        records.push_back(std::make_shared<NullPickerDialogRecord>());
        // whileShown is copied when each dialog is made, so a script set between runModal calls
        // applies only to the next dialog.
        NullScreenPickerDialog::Script script = whileShown;
        if (!script) script = [](NullScreenPickerDialog& dialog) { dialog.close(); };
        return std::make_unique<NullScreenPickerDialog>(records.back(), std::move(script));
      };
      // Every line the picker logs must be in the "选择" category; only the message is kept.
      parts.log = [this](std::string_view category, std::string_view message) {
        EXPECT_EQ(category, "选择");
        lines.emplace_back(message);
      };
      picker_ = std::make_unique<ScreenPicker>(std::move(parts));
    }
    return *picker_;
  }
  const NullPickerDialogRecord& lastDialog() const { return *records.back(); }

  testing::TempDirectory folder;
  std::string configPath = folder.file("config.ini");
  NullMonitorSource monitors;
  NullMainWindow window;
  // What the operator does while the dialog is shown; empty: closes it.
  NullScreenPickerDialog::Script whileShown;
  std::vector<std::shared_ptr<NullPickerDialogRecord>> records;
  Lines lines;

 private:
  std::unique_ptr<ScreenPicker> picker_;
};

TEST(ScreenItemText, IsNumberWidthAndHeight) {
  EXPECT_EQ(screenItemText(2, kRight), "序号: 2 (w:1920 h:1080)");
  // Width is right minus left and height is bottom minus top: 0 - (-1280) = 1280 and 1000 - (-24)
  // = 1024.
  EXPECT_EQ(screenItemText(1, {-1280, -24, 0, 1000}), "序号: 1 (w:1280 h:1024)");
}

struct OrderCase {
  const char* name;
  // enumerated is the order the monitor source reports; listed is the order the picker must show.
  Monitors enumerated;
  Monitors listed;
};

void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.name; }

class PickerOrder : public PickerFixture, public ::testing::WithParamInterface<OrderCase> {};

// With no saved index, the dialog is shown with nothing selected (-1) and nothing is logged; the
// list and the items follow the sorted order.
TEST_P(PickerOrder, ListsMonitorsByLeftEdgeKeepingEnumerationOrderForTies) {
  const OrderCase& c = GetParam();
  monitors.setMonitors(c.enumerated);
  saveIndex(std::nullopt);
  picker().runModal();

  EXPECT_EQ(picker().monitorList(), c.listed);
  EXPECT_EQ(picker().monitorCount(), static_cast<int>(c.listed.size()));
  Lines items;
  for (std::size_t i = 0; i < c.listed.size(); ++i) {
    items.push_back(screenItemText(static_cast<int>(i) + 1, c.listed[i]));
  }
  EXPECT_EQ(lastDialog().items, items);
  EXPECT_EQ(lastDialog().caption, "Quenmere-排行榜屏幕选择");
  EXPECT_TRUE(lastDialog().shown);
  EXPECT_EQ(lastDialog().selection, -1);
  EXPECT_TRUE(lines.empty());
}

// In TiesAmongOthers, the left edges -1920, 0, 1920 and 1920 give that order, and the two at 1920
// keep the order they were enumerated in. Stacked monitors all share left edge 0, so they stay as
// enumerated.
INSTANTIATE_TEST_SUITE_P(
    Cases, PickerOrder,
    ::testing::Values(OrderCase{"SecondaryLeftOfPrimary",
                                {{0, 0, 1920, 1080}, {-1280, 0, 0, 1024}},
                                {{-1280, 0, 0, 1024}, {0, 0, 1920, 1080}}},
                      OrderCase{"ThreeStackedKeepEnumerationOrder",
                                {{0, 0, 1920, 1080}, {0, 1080, 1920, 2160}, {0, -1080, 1920, 0}},
                                {{0, 0, 1920, 1080}, {0, 1080, 1920, 2160}, {0, -1080, 1920, 0}}},
                      OrderCase{"TiesAmongOthers",
                                {{1920, 0, 3840, 1080},
                                 {0, 0, 1920, 1080},
                                 {1920, 1080, 3840, 2160},
                                 {-1920, 0, 0, 1080}},
                                {{-1920, 0, 0, 1080},
                                 {0, 0, 1920, 1080},
                                 {1920, 0, 3840, 1080},
                                 {1920, 1080, 3840, 2160}}},
                      OrderCase{"NoMonitors", {}, {}}),
    [](const auto& p) { return std::string(p.param.name); });

struct SavedCase {
  const char* name;
  std::optional<std::string> saved;
  Monitors monitors;
  std::vector<WindowRect> placements;
  bool dialogShown;
  Lines logged;
  std::string savedAfter;
  int currentScreen;
};

void PrintTo(const SavedCase& c, std::ostream* out) { *out << c.name; }

class PickerAtStart : public PickerFixture, public ::testing::WithParamInterface<SavedCase> {};

// currentScreen is the one-based screen in use, or 0 when none was applied; the dialog ends closed
// in every case, shown or not.
TEST_P(PickerAtStart, AppliesAValidSavedChoiceUnseenAndWaitsOtherwise) {
  const SavedCase& c = GetParam();
  monitors.setMonitors(c.monitors);
  saveIndex(c.saved);
  picker().runModal();

  EXPECT_EQ(window.placements, c.placements);
  EXPECT_EQ(window.visible, !c.placements.empty());
  EXPECT_EQ(lastDialog().shown, c.dialogShown);
  EXPECT_TRUE(lastDialog().closed);
  EXPECT_EQ(lines, c.logged);
  EXPECT_EQ(savedIndex(), c.savedAfter);
  EXPECT_EQ(picker().currentScreen(), c.currentScreen);
  EXPECT_FALSE(picker().isOpen());
}

// A positive index with no monitor at that number logs "未选中". Text, zero, negatives and a missing
// key show the dialog without any line, and none of these cases rewrites the saved text.
INSTANTIATE_TEST_SUITE_P(
    Cases, PickerAtStart,
    ::testing::Values(
        // " 02" reads as 2 and is written back as "2": the file is rewritten.
        SavedCase{"SavedTwoOfTwo", " 02", {kLeft, kRight}, {kRightWindow}, false, {}, "2", 2},
        SavedCase{"SavedOneOfTwo", "1", {kRight, kLeft}, {kLeftWindow}, false, {}, "1", 1},
        SavedCase{"SavedBeyondTheMonitors", "3", {kLeft, kRight}, {}, true, {"未选中"}, "3", 0},
        SavedCase{"NotANumber", "abc", {kLeft, kRight}, {}, true, {}, "abc", 0},
        SavedCase{"Zero", "0", {kLeft, kRight}, {}, true, {}, "0", 0},
        SavedCase{"Negative", "-2", {kLeft, kRight}, {}, true, {}, "-2", 0},
        SavedCase{"Missing", std::nullopt, {kLeft, kRight}, {}, true, {}, "<none>", 0},
        SavedCase{"NoMonitorsAtAll", "1", {}, {}, true, {"未选中"}, "1", 0}),
    [](const auto& p) { return std::string(p.param.name); });

// The dialog's choice is zero-based: choosing 1 places the window on the second monitor and saves
// "2".
TEST_F(PickerFixture, OperatorsChoiceMovesTheWindowClosesThePickerAndIsSaved) {
  monitors.setMonitors({kLeft, kRight});
  saveIndex("0");
  whileShown = [](NullScreenPickerDialog& dialog) { dialog.choose(1); };
  picker().runModal();

  EXPECT_EQ(window.placements, std::vector<WindowRect>{kRightWindow});
  EXPECT_TRUE(window.visible);
  EXPECT_TRUE(lastDialog().closed);
  EXPECT_EQ(savedIndex(), "2");
  EXPECT_EQ(picker().currentScreen(), 2);
  EXPECT_TRUE(lines.empty());
}

TEST_F(PickerFixture, OpeningFromTheTrayWithTheChoiceInForceOnlyLogsUntilAnotherIsChosen) {
  monitors.setMonitors({kLeft, kRight});
  saveIndex("1");
  picker().runModal();  // the start
  ASSERT_EQ(window.placements, std::vector<WindowRect>{kLeftWindow});

  // "设置": the monitor in use is pre-selected, logged, and the picker waits;
  // the operator picks it again (nothing happens) and closes the picker.
  whileShown = [](NullScreenPickerDialog& dialog) {
    dialog.choose(0);
    dialog.close();
  };
  picker().runModal();
  EXPECT_TRUE(lastDialog().shown);
  EXPECT_EQ(lastDialog().selection, 0);
  // One "选中值" line is logged per opening with a choice in force, whatever the operator then does.
  EXPECT_EQ(lines, Lines{"选中值:1,1"});
  // Choosing the monitor already in use places nothing, so only the placement from the start
  // remains.
  EXPECT_EQ(window.placements.size(), 1u);

  // "设置" again, and this time the other monitor.
  whileShown = [](NullScreenPickerDialog& dialog) { dialog.choose(1); };
  picker().runModal();
  EXPECT_EQ(window.placements, (std::vector<WindowRect>{kLeftWindow, kRightWindow}));
  EXPECT_EQ(lines, (Lines{"选中值:1,1", "选中值:1,1"}));
  EXPECT_EQ(savedIndex(), "2");
  // Three dialogs: the unseen one at the start and one for each tray opening.
  EXPECT_EQ(records.size(), 3u);
}

TEST_F(PickerFixture, ClosingFromOutsideEndsTheModalRunAndASecondOpeningIsRefused) {
  monitors.setMonitors({kLeft});
  saveIndex("0");
  bool reopenedWhileOpen = false;
  whileShown = [&](NullScreenPickerDialog&) {
    EXPECT_TRUE(picker().isOpen());
    // runModal while the dialog is up returns at once and makes no second dialog, as the
    // records.size() of 1 below shows.
    picker().runModal();  // "设置" clicked while the picker is up
    reopenedWhileOpen = true;
    // close() from inside the script ends the modal run without a choice, so no placement is made.
    picker().close();  // "退出"
  };
  picker().runModal();
  EXPECT_TRUE(reopenedWhileOpen);
  EXPECT_EQ(records.size(), 1u);
  EXPECT_TRUE(lastDialog().closed);
  EXPECT_FALSE(picker().isOpen());
  EXPECT_TRUE(window.placements.empty());
  picker().close();  // nothing open: nothing happens
}

TEST_F(PickerFixture, AChoiceThatCannotBeSavedStillMovesTheWindowAndIsLogged) {
  // Set before picker() first builds the picker, which reads configPath then; the missing folder
  // makes every save fail.
  configPath = folder.file("missing-folder/config.ini");
  monitors.setMonitors({kLeft, kRight});
  whileShown = [](NullScreenPickerDialog& dialog) { dialog.choose(1); };
  picker().runModal();
  EXPECT_EQ(window.placements, std::vector<WindowRect>{kRightWindow});
  // The log line carries the one-based index that could not be saved.
  EXPECT_EQ(lines, Lines{"保存失败:index=2"});
  EXPECT_EQ(picker().currentScreen(), 2);
}

// Hot-plug: each step changes the monitors and says what the window and the
// log must show afterwards.
struct PlugStep {
  Monitors monitors;
  std::vector<WindowRect> newPlacements;
  Lines newLines;
};

struct PlugCase {
  const char* name;
  std::string saved;
  Monitors atStart;
  std::vector<PlugStep> steps;
};

void PrintTo(const PlugCase& c, std::ostream* out) { *out << c.name; }

class PickerHotPlug : public PickerFixture, public ::testing::WithParamInterface<PlugCase> {};

// Each step's expected placements and lines are appended to running copies and compared in full,
// so anything extra from an earlier step fails the later step.
TEST_P(PickerHotPlug, FollowsTheChosenMonitorWhileItIsAttached) {
  const PlugCase& c = GetParam();
  monitors.setMonitors(c.atStart);
  saveIndex(c.saved);
  picker().runModal();
  const std::size_t startPlacements = window.placements.size();
  const std::size_t startLines = lines.size();

  std::vector<WindowRect> placements(window.placements);
  Lines logged(lines);
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    const PlugStep& step = c.steps[i];
    monitors.change(step.monitors);
    placements.insert(placements.end(), step.newPlacements.begin(), step.newPlacements.end());
    logged.insert(logged.end(), step.newLines.begin(), step.newLines.end());
    EXPECT_EQ(window.placements, placements);
    EXPECT_EQ(lines, logged);
    EXPECT_EQ(picker().monitorCount(), static_cast<int>(step.monitors.size()));
  }
  // Hot-plug only ever adds placements and lines; none are taken back.
  EXPECT_GE(window.placements.size(), startPlacements);
  EXPECT_GE(lines.size(), startLines);
  // Hot-plug changes never write the index, so it reads back as saved.
  EXPECT_EQ(savedIndex(), c.saved);
}

// In place of kRight, kBig is covered by the window {1920, 0, 2560, 1440}, since 4480 - 1920 =
// 2560 wide.
const MonitorRect kBig{1920, 0, 4480, 1440};

// A change that leaves the chosen monitor absent logs once, and an identical later change logs
// nothing. The chosen monitor's return places the window again and logs the new rectangle, and a
// chosen monitor that changes size is covered again.
INSTANTIATE_TEST_SUITE_P(
    Cases, PickerHotPlug,
    ::testing::Values(
        PlugCase{
            "ChosenRemovedStaysThenComesBack",
            "2",
            {kLeft, kRight},
            {{{kLeft}, {}, {"屏幕变化,选中屏幕不在:2 屏幕数:1"}},
             {{kLeft}, {}, {}},
             {{kLeft, kRight}, {kRightWindow}, {"屏幕变化,重新放置:2 (1920,0 w:1920 h:1080)"}}}},
        PlugCase{"AnotherMonitorAddedOrRemovedLeavesTheWindow",
                 "1",
                 {kLeft},
                 {{{kLeft, kRight}, {}, {}}, {{kLeft}, {}, {}}}},
        PlugCase{"ChosenMonitorResizedIsCoveredAgain",
                 "2",
                 {kLeft, kRight},
                 {{{kLeft, kBig},
                   {{1920, 0, 2560, 1440}},
                   {"屏幕变化,重新放置:2 (1920,0 w:2560 h:1440)"}}}},
        PlugCase{
            "SavedMonitorMissingAtStartIsUsedWhenItArrives",
            "2",
            {kLeft},
            {{{kLeft, kRight}, {kRightWindow}, {"屏幕变化,重新放置:2 (1920,0 w:1920 h:1080)"}}}},
        PlugCase{"NoChoiceNoPlacement", "0", {kLeft}, {{{kLeft, kRight}, {}, {}}}},
        // Unnamed monitors are known by their rectangles: when the chosen one
        // goes, the one that takes its number is not it.
        PlugCase{"UnnamedChosenGoneAndAnotherTakesItsNumber",
                 "1",
                 {kLeft, kRight},
                 {{{kRight}, {}, {"屏幕变化,选中屏幕不在:1 屏幕数:1"}},
                  {{kLeft, kRight}, {kLeftWindow}, {"屏幕变化,重新放置:1 (0,0 w:1920 h:1080)"}}}}),
    [](const auto& p) { return std::string(p.param.name); });

// Hot-plug with monitors the system names (their connectors): the chosen
// monitor is followed by its name, whatever number it has.
using Names = std::vector<std::string>;

struct NamedStep {
  Monitors monitors;
  Names names;
  std::vector<WindowRect> newPlacements;
  Lines newLines;
  int currentScreen;
};

struct NamedCase {
  const char* name;
  std::string saved;
  Monitors atStart;
  Names namesAtStart;
  std::vector<NamedStep> steps;
};

void PrintTo(const NamedCase& c, std::ostream* out) { *out << c.name; }

class PickerHotPlugByName : public PickerFixture,
                            public ::testing::WithParamInterface<NamedCase> {};

// currentScreen follows where the named monitor now sits in the list, while the saved index stays
// as written.
TEST_P(PickerHotPlugByName, FollowsTheChosenMonitorByItsName) {
  const NamedCase& c = GetParam();
  monitors.setMonitors(c.atStart, c.namesAtStart);
  saveIndex(c.saved);
  picker().runModal();
  std::vector<WindowRect> placements(window.placements);
  Lines logged(lines);
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    const NamedStep& step = c.steps[i];
    monitors.change(step.monitors, step.names);
    placements.insert(placements.end(), step.newPlacements.begin(), step.newPlacements.end());
    logged.insert(logged.end(), step.newLines.begin(), step.newLines.end());
    EXPECT_EQ(window.placements, placements);
    EXPECT_EQ(lines, logged);
    EXPECT_EQ(picker().currentScreen(), step.currentScreen);
  }
  // The saved number keeps its meaning for the next start.
  EXPECT_EQ(savedIndex(), c.saved);
}

const MonitorRect kFarLeft{-1280, 0, 0, 1024};

// In the swap case, the saved "2" meant DP-1; DP-1 is now listed first, so the window moves to it
// and currentScreen becomes 1. With the duplicate name "LG", a monitor arriving on the left shifts
// the chosen one to 3 without a placement.
INSTANTIATE_TEST_SUITE_P(
    Cases, PickerHotPlugByName,
    ::testing::Values(
        // The wall screen (number 1) is switched off; the operator's monitor
        // becomes number 1 and must not get the page.
        NamedCase{"ChosenSwitchedOffAndAnotherTakesItsNumber",
                  "1",
                  {kLeft, kRight},
                  {"DP-1", "HDMI-1"},
                  {{{kRight}, {"HDMI-1"}, {}, {"屏幕变化,选中屏幕不在:1 屏幕数:1"}, 1},
                   {{kLeft, kRight},
                    {"DP-1", "HDMI-1"},
                    {kLeftWindow},
                    {"屏幕变化,重新放置:1 (0,0 w:1920 h:1080)"},
                    1}}},
        // The two swap places: the window goes with the chosen one.
        NamedCase{"ChosenMovesToTheOtherSideAndIsFollowed",
                  "2",
                  {kLeft, kRight},
                  {"HDMI-1", "DP-1"},
                  {{{kLeft, kRight},
                    {"DP-1", "HDMI-1"},
                    {kLeftWindow},
                    {"屏幕变化,重新放置:1 (0,0 w:1920 h:1080)"},
                    1}}},
        // A monitor comes on the left: the chosen one has a new number and
        // the window stays on it.
        NamedCase{"AMonitorArrivesOnTheLeftAndTheChosenOneKeepsTheWindow",
                  "2",
                  {kLeft, kRight},
                  {"HDMI-1", "DP-1"},
                  {{{kFarLeft, kLeft, kRight}, {"VGA-1", "HDMI-1", "DP-1"}, {}, {}, 3}}},
        // Mode change and another monitor gone at once: the name still finds it.
        NamedCase{"ChosenChangesModeWhileAnotherGoes",
                  "2",
                  {kLeft, kRight},
                  {"HDMI-1", "DP-1"},
                  {{{kBig},
                    {"DP-1"},
                    {{1920, 0, 2560, 1440}},
                    {"屏幕变化,重新放置:1 (1920,0 w:2560 h:1440)"},
                    1}}},
        // Two of one model share a name: the one in the chosen place is it.
        NamedCase{"TwoOfOneNameTheOneInPlaceIsIt",
                  "2",
                  {kLeft, kRight},
                  {"LG", "LG"},
                  {{{kFarLeft, kLeft, kRight}, {"LG", "LG", "LG"}, {}, {}, 3}}}),
    [](const auto& p) { return std::string(p.param.name); });

// Monitor changes before the first runModal neither place nor log; the opening itself then finds
// saved monitor 2 present.
TEST_F(PickerFixture, ChangesBeforeTheFirstOpeningAreLeftToIt) {
  monitors.setMonitors({kLeft});
  saveIndex("2");
  picker();
  monitors.change({kLeft, kRight});
  EXPECT_TRUE(window.placements.empty());
  EXPECT_TRUE(lines.empty());
  picker().runModal();
  EXPECT_EQ(window.placements, std::vector<WindowRect>{kRightWindow});
}

// The open dialog's items are refreshed on each change; when saved monitor 2 arrives, the dialog
// closes and the window is placed without a choice.
TEST_F(PickerFixture, WhileOpenAChangeRefreshesTheItemsAndAnArrivingSavedMonitorEndsTheWait) {
  monitors.setMonitors({kLeft});
  saveIndex("2");
  std::vector<Lines> itemsSeen;
  whileShown = [&](NullScreenPickerDialog& dialog) {
    itemsSeen.push_back(dialog.record().items);
    monitors.change({{0, 0, 1280, 1024}});  // the one monitor changes mode
    itemsSeen.push_back(dialog.record().items);
    EXPECT_FALSE(dialog.isClosed());
    monitors.change({{0, 0, 1280, 1024}, kRight});  // the saved one arrives
  };
  picker().runModal();

  EXPECT_EQ(itemsSeen,
            (std::vector<Lines>{{"序号: 1 (w:1920 h:1080)"}, {"序号: 1 (w:1280 h:1024)"}}));
  EXPECT_EQ(lastDialog().items, (Lines{"序号: 1 (w:1280 h:1024)", "序号: 2 (w:1920 h:1080)"}));
  EXPECT_TRUE(lastDialog().closed);
  EXPECT_EQ(window.placements, std::vector<WindowRect>{kRightWindow});
  // The start logs "未选中" because monitor 2 is missing, and the arrival then logs the placement.
  EXPECT_EQ(lines, (Lines{"未选中", "屏幕变化,重新放置:2 (1920,0 w:1920 h:1080)"}));
  EXPECT_EQ(picker().currentScreen(), 2);
}

// A picker built over the same monitor source replaces the first one's change handler, and once it
// is destroyed no picker reacts to changes.
TEST_F(PickerFixture, ThePickerGoneTheMonitorSourceNoLongerCallsIt) {
  monitors.setMonitors({kLeft});
  saveIndex("1");
  picker().runModal();
  {
    ScreenPickerParts parts;
    parts.monitors = &monitors;
    parts.mainWindow = &window;
    parts.configPath = configPath;
    ScreenPicker other(std::move(parts));
  }
  // The second picker took the handler over and removed it when it went.
  monitors.change({kLeft, kRight});
  // Only the placement from the start remains; adding a monitor caused none.
  EXPECT_EQ(window.placements.size(), 1u);
}

}  // namespace
}  // namespace orvane
