// The status screen: its document filled safely, and which of the page's
// events put it up, bring it up to date or leave it alone.

#include "app/status_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/status_screen_page.h"
#include "bridge/ui_thread_null.h"
#include "webview/web_view_null.h"

namespace orvane::testing {
namespace {

std::size_t countOf(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos;
       at = text.find(piece, at + piece.size())) {
    ++count;
  }
  return count;
}

StatusScreenFacts plainFacts() {
  return {"Quenmere-排行榜",
          "http://10.0.0.5:8099/client/app/orvane/",
          3,
          "2024-05-01 09:08:07",
          "Could not connect",
          "展厅-PC",
          "1.0.0"};
}

TEST(StatusScreenPage, EscapesEveryCharacterThatCouldMakeMarkup) {
  struct Case {
    std::string text;
    std::string escaped;
  };
  const std::vector<Case> cases = {
      {"a<b>c", "a&lt;b&gt;c"},
      {"Tom & \"Jerry\"", "Tom &amp; &quot;Jerry&quot;"},
      {"it's", "it&#39;s"},
      {"&amp;", "&amp;amp;"},
      {std::string("nul\0here", 8), "nul\xEF\xBF\xBDhere"},
      {"排行榜 {{product}}", "排行榜 {{product}}"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(escapeHtml(c.text), c.escaped) << c.text;
}

TEST(StatusScreenPage, EveryFactIsShownAndNoneCanAddMarkup) {
  const StatusScreenFacts plain = plainFacts();
  const std::string html = statusScreenHtml(plain);
  for (const std::string& shown :
       {plain.productName, plain.pageUrl, plain.lastAttempt, plain.reason, plain.machineName,
        plain.version, std::string("<dd id=\"attempts\">3</dd>"), std::string("正在连接服务器")}) {
    EXPECT_NE(html.find(shown), std::string::npos) << shown;
  }
  EXPECT_EQ(html.find("{{"), std::string::npos) << "a place left unfilled";
  // One NUL would end the document for an engine that takes a C string.
  EXPECT_EQ(html.find('\0'), std::string::npos);

  // Each text fact in turn carries markup, a script's end and a place name.
  const std::string hostile = "</script><img src=x onerror=\"serverJS('x')\">'{{pageUrl}}&";
  const std::vector<std::function<void(StatusScreenFacts&)>> setters = {
      [&](StatusScreenFacts& f) { f.productName = hostile; },
      [&](StatusScreenFacts& f) { f.pageUrl = hostile; },
      [&](StatusScreenFacts& f) { f.lastAttempt = hostile; },
      [&](StatusScreenFacts& f) { f.reason = hostile; },
      [&](StatusScreenFacts& f) { f.machineName = hostile; },
      [&](StatusScreenFacts& f) { f.version = hostile; },
  };
  const std::size_t scriptEnds = countOf(html, "</script>");
  for (std::size_t i = 0; i < setters.size(); ++i) {
    StatusScreenFacts facts = plain;
    setters[i](facts);
    const std::string filled = statusScreenHtml(facts);
    EXPECT_EQ(filled.find("<img"), std::string::npos) << "fact " << i;
    EXPECT_EQ(filled.find("onerror=\""), std::string::npos) << "fact " << i;
    EXPECT_EQ(countOf(filled, "</script>"), scriptEnds) << "fact " << i;
    // Filled once: the place name inside a fact stays text.
    EXPECT_NE(filled.find("&#39;{{pageUrl}}&amp;"), std::string::npos) << "fact " << i;
    EXPECT_NE(
        filled.find("&lt;/script&gt;&lt;img src=x onerror=&quot;serverJS(&#39;x&#39;)&quot;&gt;"),
        std::string::npos)
        << "fact " << i;
  }
}

TEST(StatusScreenPage, PaintsAnOpaqueGroundAndReachesNothing) {
  const std::string html = statusScreenHtml(plainFacts());
  // The window is transparent: without its own ground the desktop shows.
  char ground[32];
  std::snprintf(ground, sizeof ground, "background: #%06x;", kStatusScreenGround);
  EXPECT_NE(html.find(ground), std::string::npos);
  // Nothing loads from anywhere, the program's page functions included.
  EXPECT_NE(html.find("content=\"default-src 'none';"), std::string::npos);
  EXPECT_EQ(html.find("src=\""), std::string::npos);
  EXPECT_EQ(html.find("href="), std::string::npos);
}

// The screen over the recording view, on a UI thread of its own as the
// program runs it; shows are queued behind the event that asked for them.
class StatusScreenTest : public ::testing::Test {
 protected:
  StatusScreenTest()
      : screen(view, ui,
               {"Quenmere-排行榜", "http://127.0.0.1:8099/client/app/orvane/", "展厅-PC", "1.0.0"},
               [this] { return now; }) {}

  // Runs `events` on the UI thread, then lets whatever they queued run.
  void onUi(const std::function<void()>& events) {
    ASSERT_TRUE(ui.invoke(events));
    ASSERT_TRUE(ui.invoke([] {}));
  }
  std::vector<NullWebView::HtmlLoad> shown() {
    std::vector<NullWebView::HtmlLoad> loads;
    EXPECT_TRUE(ui.invoke([&] { loads = view.loadedHtml; }));
    return loads;
  }
  std::string lastShown() {
    const auto loads = shown();
    return loads.empty() ? std::string() : loads.back().html;
  }
  bool up() {
    bool isUp = false;
    EXPECT_TRUE(ui.invoke([&] { isUp = screen.isUp(); }));
    return isUp;
  }

  LocalTime now{2024, 5, 1, 9, 8, 7};
  NullWebView view;
  StatusScreen screen;
  NullUiThread ui;
};

TEST_F(StatusScreenTest, EachFailedLoadPutsTheScreenUpWithItsCountTimeAndReason) {
  onUi([&] { screen.onPageLoadFinished(kLoadFailed, "Could not connect to 127.0.0.1"); });
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_TRUE(shown()[0].baseUrl.empty()) << "the screen must have no origin";
  EXPECT_NE(lastShown().find("<dd id=\"attempts\">1</dd>"), std::string::npos);
  EXPECT_NE(lastShown().find(">2024-05-01 09:08:07<"), std::string::npos);
  EXPECT_NE(lastShown().find(">Could not connect to 127.0.0.1<"), std::string::npos);
  EXPECT_NE(lastShown().find(">展厅-PC<"), std::string::npos);
  EXPECT_NE(lastShown().find(">1.0.0<"), std::string::npos);
  EXPECT_NE(lastShown().find(">http://127.0.0.1:8099/client/app/orvane/<"), std::string::npos);
  EXPECT_TRUE(up());

  now.second = 12;
  onUi([&] { screen.onPageLoadFinished(kLoadFailed, "Connection refused"); });
  ASSERT_EQ(shown().size(), 2u);
  EXPECT_NE(lastShown().find("<dd id=\"attempts\">2</dd>"), std::string::npos);
  EXPECT_NE(lastShown().find(">2024-05-01 09:08:12<"), std::string::npos);
  EXPECT_NE(lastShown().find(">Connection refused<"), std::string::npos);
  // Nothing else was asked of the view: no page load, no script.
  EXPECT_TRUE(view.loadedUrls.empty());
  EXPECT_TRUE(view.scripts().empty());
}

TEST_F(StatusScreenTest, ALoadedPageEndsItAndTheCountStartsAgain) {
  onUi([&] {
    screen.onPageLoadFinished(kLoadFailed, "a");
    screen.onPageLoadFinished(kLoadFailed, "b");
  });
  // Two failures before the queued show ran: one show, with both counted.
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_NE(lastShown().find("<dd id=\"attempts\">2</dd>"), std::string::npos);

  onUi([&] { screen.onPageLoadFinished(kLoadSucceeded, ""); });
  EXPECT_FALSE(up());
  EXPECT_EQ(shown().size(), 1u);
  onUi([&] { screen.onPageLoadFinished(kLoadFailed, "c"); });
  ASSERT_EQ(shown().size(), 2u);
  EXPECT_NE(lastShown().find("<dd id=\"attempts\">1</dd>"), std::string::npos);
}

TEST_F(StatusScreenTest, APageThatLoadsBeforeTheQueuedShowRunsIsNotCovered) {
  onUi([&] {
    screen.onPageLoadFinished(kLoadFailed, "a");
    screen.onPageLoadFinished(kLoadSucceeded, "");
  });
  EXPECT_TRUE(shown().empty());
  EXPECT_FALSE(up());
}

TEST_F(StatusScreenTest, ACancelledLoadLeavesWhatIsShown) {
  // A newer load took its place, or the page shown stays.
  onUi([&] { screen.onPageLoadFinished(kLoadCancelled, "Load request cancelled"); });
  EXPECT_TRUE(shown().empty());
  onUi([&] { screen.onPageLoadFinished(kLoadFailed, "a"); });
  onUi([&] { screen.onPageLoadFinished(kLoadCancelled, "Load request cancelled"); });
  EXPECT_EQ(shown().size(), 1u);
  EXPECT_TRUE(up());
  EXPECT_EQ(screen.attempts(), 1);
}

TEST_F(StatusScreenTest, ADeadProcessIsReplacedAtOnceButNotRemadeInALoop) {
  onUi([&] { screen.onPageLoadFinished(kLoadSucceeded, ""); });
  // The page's process: the screen goes up in a new one.
  onUi([&] { screen.onPageProcessGone("crashed"); });
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_NE(lastShown().find(">页面进程结束: crashed<"), std::string::npos);
  // The process that dies now may be the screen's own: it is remade once,
  // then left until the page's next load has finished.
  for (int i = 0; i < 3; ++i) onUi([&] { screen.onPageProcessGone("crashed"); });
  EXPECT_EQ(shown().size(), 2u);
  EXPECT_EQ(screen.attempts(), 4);
  onUi([&] { screen.onPageLoadFinished(kLoadFailed, "Connection refused"); });
  ASSERT_EQ(shown().size(), 3u);
  EXPECT_NE(lastShown().find("<dd id=\"attempts\">5</dd>"), std::string::npos);
  onUi([&] { screen.onPageProcessGone("crashed"); });
  EXPECT_EQ(shown().size(), 4u);
}

TEST_F(StatusScreenTest, NothingIsShownOnceTheUiThreadIsTearingDown) {
  ui.beginTeardown();
  // The events come no more than the queue takes; a direct call is as the
  // last event before the teardown would be.
  screen.onPageLoadFinished(kLoadFailed, "a");
  EXPECT_TRUE(view.loadedHtml.empty());
}

}  // namespace
}  // namespace orvane::testing
