// What the wall shows while the server's page cannot be shown: the
// program's status screen, read off the X screen, in place of the board and
// never the desktop; the retries behind it; the board back once the server
// is.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/status_screen_page.h"
#include "demo_run_fixture.h"
#include "support/web_processes.h"

namespace orvane::testing {
namespace {

using namespace std::chrono_literals;

// The row cards' colour on the demo page (board.css, --card).
constexpr std::uint32_t kCardColour = 0x151d38;
// The status screen's headline.
constexpr std::uint32_t kHeadlineColour = 0xffd54a;

enum class Shown { StatusScreen, Ground, Board, Desktop, Other };

const char* nameOf(Shown shown) {
  switch (shown) {
    case Shown::StatusScreen:
      return "the status screen";
    case Shown::Ground:
      return "the status screen's ground alone";
    case Shown::Board:
      return "the board";
    case Shown::Desktop:
      return "the desktop";
    case Shown::Other:
      break;
  }
  return "something else";
}

// The status screen paints most of the screen in its flat ground, with its
// headline in large type; the view shows the ground alone while a new page
// process starts. The board covers a good part of the screen with its row
// cards. Without the window's own pixels the X server shows the root
// window's black and white weave (no compositor: a transparent window's
// empty pixels come out black too).
Shown classify(const demo::ScreenImage& image) {
  std::size_t ground = 0;
  std::size_t headline = 0;
  std::size_t cards = 0;
  std::size_t blackOrWhite = 0;
  for (const std::uint32_t pixel : image.pixels) {
    ground += pixel == kStatusScreenGround ? 1 : 0;
    headline += pixel == kHeadlineColour ? 1 : 0;
    cards += pixel == kCardColour ? 1 : 0;
    blackOrWhite += pixel == 0x000000 || pixel == 0xffffff ? 1 : 0;
  }
  const double all = static_cast<double>(image.pixels.size());
  if (static_cast<double>(ground) >= 0.5 * all) {
    return static_cast<double>(headline) >= 0.003 * all ? Shown::StatusScreen : Shown::Ground;
  }
  if (static_cast<double>(cards) >= 0.1 * all) return Shown::Board;
  if (static_cast<double>(blackOrWhite) >= 0.5 * all) return Shown::Desktop;
  return Shown::Other;
}

// "the board ×12, the status screen ×40, ..." for a failure message.
std::string summaryOf(const std::vector<Shown>& seen) {
  std::string text;
  for (std::size_t i = 0; i < seen.size();) {
    std::size_t run = 1;
    while (i + run < seen.size() && seen[i + run] == seen[i]) ++run;
    if (!text.empty()) text += ", ";
    text += std::string(nameOf(seen[i])) + " ×" + std::to_string(run);
    i += run;
  }
  return text;
}

bool showsPushedBoard(const Json& state) {
  return state.value("connected", false) && state["rows"].size() >= 20 &&
         state["lastSeq"].is_number();
}

// Reads the screen over and over on a thread of its own and keeps what each
// reading showed, so a test can tell what came between two states.
class ScreenWatch {
 public:
  explicit ScreenWatch(std::string displayName)
      : displayName_(std::move(displayName)), thread_([this] { run(); }) {}
  ~ScreenWatch() { stop(); }

  void stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::vector<Shown> seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  void run() {
    while (!stopping_) {
      if (const auto image = demo::captureScreen(displayName_, nullptr)) {
        const Shown shown = classify(*image);
        std::lock_guard lock(mutex_);
        seen_.push_back(shown);
      }
      std::this_thread::sleep_for(50ms);
    }
  }

  std::string displayName_;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<Shown> seen_;
  std::thread thread_;
};

class StatusScreenRunTest : public DemoRunFixture {
 protected:
  // Waits until the screen shows `wanted`; saves it as
  // screenshots/<name>.png either way.
  bool waitForScreen(Shown wanted, const std::string& name,
                     std::chrono::seconds deadline = kDemoRunDeadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    std::optional<demo::ScreenImage> image;
    bool found = false;
    while (!found && std::chrono::steady_clock::now() < end) {
      image = demo::captureScreen(xServer.displayName(), nullptr);
      found = image && classify(*image) == wanted;
      if (!found) std::this_thread::sleep_for(50ms);
    }
    if (image) {
      demo::savePng(*image, std::string(ORVANE_E2E_SCREENSHOT_DIR) + "/" + name + ".png", nullptr);
    }
    return found;
  }
};

TEST_F(StatusScreenRunTest, StandsInForAGonePageUntilTheServerIsBack) {
  ASSERT_TRUE(server.start());
  const pid_t client = launchClient();
  ASSERT_GT(client, 0);
  ASSERT_FALSE(waitForPageState(showsPushedBoard).is_null()) << pageState();
  ASSERT_TRUE(waitForBoardOnScreen("status_before")) << "the board never showed";
  ScreenWatch watch(xServer.displayName());

  // The server gone without a word, and the page's process with it.
  server.kill();
  const std::vector<pid_t> pageProcesses = webProcessesOf(client);
  ASSERT_FALSE(pageProcesses.empty());
  const auto killed = std::chrono::steady_clock::now();
  for (const pid_t pid : pageProcesses) kill(pid, SIGKILL);
  ASSERT_TRUE(waitForScreen(Shown::StatusScreen, "status_screen"))
      << "the status screen never showed";
  const auto shownAfter = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - killed)
                              .count();
  RecordProperty("status_screen_ms", static_cast<int>(shownAfter));
  std::printf("the status screen showed %lld ms after the page's process was killed\n",
              static_cast<long long>(shownAfter));

  // Behind it the page is tried again every few seconds, logged as ever;
  // each try brings the screen up to date, and it stays.
  EXPECT_TRUE(program.waitForLog("->[载入页面] 失败 code:1 crashed"));
  const int serverCalls = program.countLogLines("->[WKE] OnServer json:");
  ASSERT_TRUE(program.waitForLog("->[载入页面] 失败 code:1 Could not connect", 2));
  EXPECT_TRUE(waitForScreen(Shown::StatusScreen, "status_screen_after_retries", 10s));
  // Nothing on the screen called "serverJS" and was answered meanwhile.
  EXPECT_EQ(program.countLogLines("->[WKE] OnServer json:"), serverCalls);

  // The server back: the board replaces the screen and follows pushes.
  ASSERT_TRUE(server.restart());
  ASSERT_TRUE(waitForBoardOnScreen("status_board_back")) << "the board did not come back";
  const std::string newcomer =
      R"({"c":"board","a":"score","data":{"seq":1,"changes":[{"id":9001,"name":"重新连接",)"
      R"("score":99999999,"delta":99999999}]},"char":"utf-8"})";
  ASSERT_TRUE(post("/admin/push", newcomer));
  EXPECT_FALSE(waitForPageState([](const Json& state) {
                 return !state["rows"].empty() && state["rows"][0]["name"] == "重新连接";
               }).is_null())
      << "the push never reached the board; " << pageState();
  watch.stop();

  // From the board before to the board after: never the desktop between.
  const std::vector<Shown> seen = watch.seen();
  const bool statusSeen = std::count(seen.begin(), seen.end(), Shown::StatusScreen) > 0;
  EXPECT_TRUE(statusSeen) << summaryOf(seen);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), Shown::Desktop), 0) << summaryOf(seen);
  std::printf("the screen, read every 50 ms or so: %s\n", summaryOf(seen).c_str());

  // One login on the server that came back, from the keeper's reconnect;
  // the page counted as loaded once in the whole run.
  const auto logins = getJson("/admin/logins");
  ASSERT_TRUE(logins);
  EXPECT_EQ((*logins)["logins"].size(), 1u);
  EXPECT_EQ(program.countLogLines("->[载入完成]"), 1);
  EXPECT_EQ(program.countLogLines("->[客户通信] 失败"), 0);
  EXPECT_TRUE(program.running(client));
}

}  // namespace
}  // namespace orvane::testing
