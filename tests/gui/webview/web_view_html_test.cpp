// The program's own documents (loadHtml): shown without a server, never
// reported as a load of the page, without an origin, and shown again in a
// new page process when the old one died.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/http_server/loopback_sockets.h"
#include "support/web_processes.h"
#include "web_view_fixture.h"
#include "webview/glib_ptr_gtk.h"

namespace orvane::testing {
namespace {

using namespace std::chrono_literals;

// Says on the console that it is up, with what a page function answered it.
constexpr const char* kScreen =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>screen</title></head>"
    "<body>正在连接服务器<script>"
    "console.info('shown ' + location.href + ' ' + String(serverJS('from the screen')));"
    "</script></body></html>";

class WebViewHtmlTest : public WebViewTest {
 protected:
  void SetUp() override {
    WebViewTest::SetUp();
    addPage("/page", "<!doctype html><title>page</title><body>the page</body>");
    view.bindFunction("serverJS", [this](const ScriptCall& call) -> ScriptValue {
      calls.push_back(call);
      return "answered";
    });
    view.setConsoleHandler([this](const ConsoleMessage& message) {
      if (message.message.rfind("shown ", 0) == 0) shown.push_back(message.message);
    });
  }

  // Shows the screen and waits until its script has run.
  bool showScreen() {
    const std::size_t before = shown.size();
    view.loadHtml(kScreen, "");
    return runLoopUntil([&] { return shown.size() > before; });
  }

  std::vector<ScriptCall> calls;
  std::vector<std::string> shown;
};

TEST_F(WebViewHtmlTest, TheProgramsDocumentIsShownButNeverReportedAsALoad) {
  bindAndShow();
  ASSERT_TRUE(showScreen());
  EXPECT_EQ(shown.back(), "shown about:blank answered");
  // Its call came with no origin: "serverJS" refuses it.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].argument, "from the screen");
  EXPECT_EQ(calls[0].origin, "");
  runLoopFor(300ms);
  EXPECT_TRUE(loads.empty()) << "reported: " << loads[0].result;

  // A page that fails is reported; the screen stays on show.
  const auto failed = loadAndWait("http://127.0.0.1:" + std::to_string(unusedLoopbackPort()) + "/");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->result, kLoadFailed);
  EXPECT_EQ(evaluate("document.title"), "screen");

  // Shown again and at once replaced by the page: the screen's cut-short
  // load is not reported, the page's load is, once.
  loads.clear();
  view.loadHtml(kScreen, "");
  view.load(web.base() + "/page");
  ASSERT_TRUE(runLoopUntil([&] { return !loads.empty(); }));
  runLoopFor(300ms);
  ASSERT_EQ(loads.size(), 1u) << loads[1].result << " " << loads[1].reason;
  EXPECT_EQ(loads[0].result, kLoadSucceeded) << loads[0].reason;
  EXPECT_EQ(evaluate("document.title"), "page");

  // Over a page that loaded, and replaced by it again.
  loads.clear();
  ASSERT_TRUE(showScreen());
  EXPECT_EQ(evaluate("document.title"), "screen");
  const auto back = loadAndWait(web.base() + "/page");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->result, kLoadSucceeded);
  runLoopFor(300ms);
  EXPECT_EQ(loads.size(), 1u);
}

TEST_F(WebViewHtmlTest, AfterThePageProcessDiedTheDocumentShowsInANewOne) {
  std::vector<std::string> gone;
  view.setProcessGoneHandler([&](const std::string& reason) { gone.push_back(reason); });
  bindAndShow();
  ASSERT_EQ(loadAndWait(web.base() + "/page")->result, kLoadSucceeded);
  const std::vector<pid_t> before = webProcessesOf(getpid());
  ASSERT_FALSE(before.empty());
  for (const pid_t pid : before) kill(pid, SIGKILL);
  ASSERT_TRUE(runLoopUntil([&] { return !gone.empty(); }));

  ASSERT_TRUE(showScreen());
  EXPECT_EQ(evaluate("document.title"), "screen");
  const std::vector<pid_t> after = webProcessesOf(getpid());
  ASSERT_FALSE(after.empty());
  for (const pid_t pid : after) {
    EXPECT_EQ(std::count(before.begin(), before.end(), pid), 0) << "a killed process is back";
  }
  EXPECT_EQ(loads.size(), 1u);
}

TEST_F(WebViewHtmlTest, ATransparentViewShowsItsBlankGroundUntilAPageHasLoadedAgain) {
  std::vector<std::string> gone;
  view.setProcessGoneHandler([&](const std::string& reason) { gone.push_back(reason); });
  view.setBlankGround(0x1e3c5a);
  addPage("/red", "<!doctype html><body style='margin:0;background:rgb(200,30,40)'></body>");
  bindAndShow({0, 0, 320, 240}, true);
  const auto background = [&] {
    GdkRGBA colour{};
    webkit_web_view_get_background_color(view.webKitView(), &colour);
    return colour;
  };
  const auto pixelIs = [&](int r, int g, int b) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window.gtkWindow()));
    const auto shot = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_get_from_window(gdk, 0, 0, 8, 8));
    if (!shot) return false;
    const guchar* p = gdk_pixbuf_get_pixels(shot.get()) + 4 * gdk_pixbuf_get_rowstride(shot.get());
    return std::abs(p[0] - r) <= 8 && std::abs(p[1] - g) <= 8 && std::abs(p[2] - b) <= 8;
  };
  ASSERT_EQ(loadAndWait(web.base() + "/red")->result, kLoadSucceeded);
  EXPECT_EQ(background().alpha, 0.0);
  ASSERT_TRUE(runLoopUntil([&] { return pixelIs(200, 30, 40); }));

  // Its process died: the ground is set for whatever draws next, and shows
  // behind a document that leaves itself clear, in the new process.
  for (const pid_t pid : webProcessesOf(getpid())) kill(pid, SIGKILL);
  ASSERT_TRUE(runLoopUntil([&] { return !gone.empty(); }));
  EXPECT_EQ(background().alpha, 1.0);
  view.loadHtml("<!doctype html><body style='background:transparent'></body>", "");
  EXPECT_TRUE(runLoopUntil([&] { return pixelIs(30, 60, 90); }));

  // Clear again once a page has loaded and drawn itself.
  ASSERT_EQ(loadAndWait(web.base() + "/red")->result, kLoadSucceeded);
  EXPECT_EQ(background().alpha, 0.0);
  EXPECT_TRUE(runLoopUntil([&] { return pixelIs(200, 30, 40); }));

  // The program's document asks for it too, process or no process.
  ASSERT_TRUE(showScreen());
  EXPECT_EQ(background().alpha, 1.0);
  ASSERT_EQ(loadAndWait(web.base() + "/red")->result, kLoadSucceeded);
  EXPECT_EQ(background().alpha, 0.0);
}

}  // namespace
}  // namespace orvane::testing
