// The page side of the wke web view: "serverJS" as the page calls it, the
// bridge's answers and origin rule over it, the console, loading results,
// and scripts handed over from other threads.

// winsock2.h (the loopback HTTP server's sockets) before the headers that
// include windows.h.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/ui_thread_win.h"
#include "bridge/bridge_message_filter.h"
#include "bridge/console_handler.h"
#include "bridge/page_requests.h"
#include "bridge/server_js_binding.h"
#include "config/app_config.h"
#include "support/http_server/loopback_http_server.h"
#include "sys/system_services_null.h"
#include "web_view_win_fixture.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using testing::pumpUntil;
using testing::TestEngine;
using testing::WkeWebViewTest;

constexpr const char* kPage = "http://127.0.0.1:8099/client/app/orvane/";

TEST_F(WkeWebViewTest, ServerJsAnswersEveryReplyType) {
  std::vector<ScriptCall> calls;
  view.bindFunction("serverJS", [&](const ScriptCall& call) -> ScriptValue {
    calls.push_back(call);
    const std::string& a = call.argument;
    if (a == "false") return false;
    if (a == "true") return true;
    if (a == "negative") return std::int32_t{-123456};
    if (a == "text") return std::string("排行榜 🏆 \"quoted\"");
    if (a == "empty") return std::string();
    return ScriptUndefined{};
  });
  EXPECT_EQ(TestEngine::recorded("wkeJsBindFunction"),
            (std::vector<std::string>{"wkeJsBindFunction serverJS 1"}));
  const struct {
    const char* argument;
    const char* answer;
  } cases[] = {
      {"nothing", "undefined"},
      {"false", "false"},
      {"true", "true"},
      {"negative", "int:-123456"},
      {"text", "string:排行榜 🏆 \"quoted\""},
      {"empty", "string:"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TestEngine::call("serverJS", c.argument, kPage), c.answer) << c.argument;
  }
  // The argument arrives as the page wrote it; a missing one as empty text.
  EXPECT_EQ(TestEngine::call("serverJS", "中文 😀 é", kPage), "undefined");
  EXPECT_EQ(calls.back().argument, "中文 😀 é");
  EXPECT_EQ(TestEngine::callWithout("serverJS", kPage), "undefined");
  EXPECT_EQ(calls.back().argument, "");
  // The caller as the engine knows it.
  for (const ScriptCall& call : calls) {
    EXPECT_EQ(call.origin, "http://127.0.0.1:8099");
    EXPECT_TRUE(call.topFrame);
  }
}

TEST_F(WkeWebViewTest, AFunctionBoundOnceServesLaterBindingsAndAnUnboundViewAnswersUndefined) {
  int calls = 0;
  view.bindFunction("serverJS", [&](const ScriptCall&) -> ScriptValue {
    ++calls;
    return std::int32_t{1};
  });
  EXPECT_EQ(TestEngine::call("serverJS", "x", kPage), "int:1");
  view.unbind();
  // The engine keeps the function; without a bound view it does nothing.
  EXPECT_EQ(TestEngine::call("serverJS", "x", kPage), "undefined");
  EXPECT_EQ(calls, 1);
  ASSERT_TRUE(view.bind(window, true));
  view.bindFunction("serverJS", [&](const ScriptCall&) -> ScriptValue { return std::int32_t{2}; });
  EXPECT_EQ(TestEngine::call("serverJS", "x", kPage), "int:2");
}

// The bridge's "serverJS" over the wke view: the dispatcher's answers, and
// only the server's own top-level page answered.
class WkeServerJsBridge : public WkeWebViewTest {
 protected:
  void SetUp() override {
    WkeWebViewTest::SetUp();
    config.appName = "orvane";
    config.runDirectory = "C:\\run\\";
    config.configPath = "C:\\run\\config.ini";
    state.pageUrl = kPage;
    binding.install();
  }

  WinUiThread ui;
  NullSystemServices system;
  AppConfig config;
  AppState state;
  std::vector<std::string> lines;
  BridgeContext context{view,
                        window,
                        ui,
                        system,
                        config,
                        state,
                        [] { return std::string("http://127.0.0.1:8099"); },
                        [this](std::string_view category, std::string_view message) {
                          lines.push_back(std::string(category) + " " + std::string(message));
                        }};
  ServerJsBinding binding{context};
};

TEST_F(WkeServerJsBridge, TheServersPageIsAnsweredAndEveryOtherCallerRefused) {
  const std::string appName = R"({"c":"sys","a":"appname"})";
  EXPECT_EQ(TestEngine::call("serverJS", appName, kPage), "string:orvane");
  EXPECT_EQ(TestEngine::call("serverJS", R"({"c":"window","a":"width"})", kPage), "int:0");
  EXPECT_EQ(TestEngine::call("serverJS", "not json", kPage), "false");
  EXPECT_EQ(TestEngine::callWithout("serverJS", kPage), "false");

  const struct {
    const char* href;
    const char* topHref;  // null: the caller is the top document
  } refused[] = {
      {"http://evil.example:8099/client/app/orvane/", nullptr},  // another host
      {"http://127.0.0.1:8100/client/app/orvane/", nullptr},     // another port
      {"https://127.0.0.1:8099/client/app/orvane/", nullptr},    // another scheme
      {"about:blank", nullptr},
      // The server's page in a frame of a foreign page, which cannot be read.
      {kPage, ""},
      // A frame of the server's own page is not the page either.
      {"http://127.0.0.1:8099/client/app/orvane/frame.html", kPage},
  };
  lines.clear();
  for (const auto& caller : refused) {
    EXPECT_EQ(TestEngine::call("serverJS", appName, caller.href, caller.topHref), "undefined")
        << caller.href;
  }
  ASSERT_EQ(lines.size(), std::size(refused));
  EXPECT_EQ(lines[0], "WKE OnServer refused origin:http://evil.example:8099");
  EXPECT_EQ(lines[3], "WKE OnServer refused origin:(none)");
  EXPECT_EQ(lines[4], "WKE OnServer refused origin:http://127.0.0.1:8099 frame:child");
}

TEST_F(WkeWebViewTest, ConsoleMessagesReachTheHandlerWithTheirParts) {
  std::vector<ConsoleMessage> messages;
  view.setConsoleHandler([&](const ConsoleMessage& message) { messages.push_back(message); });
  TestEngine::console(3, "出错 \"q\"", "http://127.0.0.1:8099/app.js", 42, "at f (app.js:42)");
  TestEngine::console(1, "a log line", "", 0, "");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].level, 3);
  EXPECT_EQ(messages[0].message, "出错 \"q\"");
  EXPECT_EQ(messages[0].sourceName, "http://127.0.0.1:8099/app.js");
  EXPECT_EQ(messages[0].line, 42u);
  EXPECT_EQ(messages[0].stackTrace, "at f (app.js:42)");
  EXPECT_EQ(messages[1].level, 1);
  // Unbinding lets the handler go.
  view.unbind();
  ASSERT_TRUE(view.bind(window, true));
  TestEngine::console(3, "after", "", 0, "");
  EXPECT_EQ(messages.size(), 2u);
}

TEST_F(WkeWebViewTest, AConsoleErrorIsReportedToThePageOnceEvenWhenTheReportFails) {
  std::vector<std::string> lines;
  ConsoleHandler handler(view, [&](std::string_view category, std::string_view message) {
    lines.push_back(std::string(category) + " " + std::string(message));
  });
  handler.install();

  // A loaded page takes the report in its clientJS2.
  TestEngine::finishLoad(kLoadSucceeded, "");
  TestEngine::console(3, "boom", "app.js", 7, "");
  EXPECT_EQ(
      TestEngine::recorded("clientJS2"),
      (std::vector<std::string>{
          R"(clientJS2 {"c":"sys","a":"error","data":{"level":3,"line":7,"msg":"boom","sname":"app.js"}})"}));
  EXPECT_EQ(lines.size(), 1u);

  // Without one the report itself raises an error, inside the engine's run
  // of it: that error is logged, not reported again.
  TestEngine::finishLoad(kLoadFailed, "gone");
  TestEngine::clearRecord();
  lines.clear();
  TestEngine::console(3, "boom", "app.js", 7, "");
  EXPECT_EQ(TestEngine::recorded("wkeRunJSW").size(), 1u);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find("clientJS2 is not defined"), std::string::npos) << lines[1];
}

TEST_F(WkeWebViewTest, LoadingFinishedCarriesTheResultAndReason) {
  testing::LoopbackHttpServer web;
  web.server().Get("/ok", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<html></html>", "text/html");
  });
  web.server().Get("/missing",
                   [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  ASSERT_TRUE(web.start());
  testing::LoopbackHttpServer closed;
  ASSERT_TRUE(closed.start());
  const std::string closedBase = closed.base();
  closed.stop();

  struct Finished {
    int result;
    std::string reason;
  };
  std::vector<Finished> finished;
  view.setLoadFinishedHandler([&](int result, const std::string& reason) {
    finished.push_back({result, reason});
  });
  const struct {
    std::string url;
    int result;
    const char* reasonStart;
  } cases[] = {
      {web.base() + "/ok", kLoadSucceeded, ""},
      {web.base() + "/missing", kLoadFailed, "HTTP 404"},
      {closedBase + "/", kLoadFailed, "net error"},
  };
  for (const auto& c : cases) {
    finished.clear();
    view.load(c.url);
    ASSERT_TRUE(pumpUntil([&] { return !finished.empty(); })) << c.url;
    EXPECT_EQ(finished[0].result, c.result) << c.url;
    EXPECT_EQ(finished[0].reason.rfind(c.reasonStart, 0), 0u) << finished[0].reason;
  }
  EXPECT_EQ(TestEngine::recorded("wkeLoadW").size(), 3u);
}

TEST_F(WkeWebViewTest, TheProgramsOwnDocumentIsNeverReportedAsALoad) {
  testing::LoopbackHttpServer web;
  web.server().Get("/page", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<html></html>", "text/html");
  });
  ASSERT_TRUE(web.start());
  std::vector<int> finished;
  view.setLoadFinishedHandler([&](int result, const std::string&) { finished.push_back(result); });

  view.loadHtml("<p>状态</p>", "");
  EXPECT_EQ(TestEngine::recorded("wkeLoadHTMLW"),
            (std::vector<std::string>{"wkeLoadHTMLW <p>状态</p>"}));
  ASSERT_TRUE(pumpUntil([] { return !TestEngine::recorded("loaded about:blank").empty(); }));
  testing::pumpFor(50ms);
  EXPECT_TRUE(finished.empty());

  // The page asked for at once after it: the document's load, cancelled by
  // the page's and reported after the page was asked for, is still not the
  // page's; the page's is.
  view.loadHtml("<p>again</p>", "");
  view.load(web.base() + "/page");
  ASSERT_TRUE(pumpUntil([&] { return !finished.empty(); }));
  testing::pumpFor(100ms);
  EXPECT_EQ(TestEngine::recorded("loaded about:blank result:2").size(), 1u);
  EXPECT_EQ(finished, (std::vector<int>{kLoadSucceeded}));

  // A base address goes to the engine where it takes one.
  view.loadHtml("<p>base</p>", "orvane-status://screen/");
  EXPECT_EQ(
      TestEngine::recorded("wkeLoadHtmlWithBaseUrl"),
      (std::vector<std::string>{"wkeLoadHtmlWithBaseUrl orvane-status://screen/ <p>base</p>"}));
  ASSERT_TRUE(
      pumpUntil([] { return !TestEngine::recorded("loaded orvane-status://screen/").empty(); }));
  testing::pumpFor(50ms);
  EXPECT_EQ(finished.size(), 1u);
}

TEST_F(WkeWebViewTest, ScriptsFromOtherThreadsRunOnTheUiThreadInHandOverOrder) {
  WinUiThread ui;
  AppConfig config;
  AppState state;
  state.pageUrl = kPage;
  BridgeMessageFilter filter(view, config, state);
  PageRequests requests(ui, view, filter);
  TestEngine::finishLoad(kLoadSucceeded, "");
  TestEngine::clearRecord();

  constexpr int kThreads = 4;
  constexpr int kScripts = 25;
  std::atomic<int> done{0};
  std::atomic<int> delivered{0};
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([&, t] {
      for (int i = 0; i < kScripts; ++i) {
        // Returns once the page has run it.
        if (requests.runPageScript("clientJS2(" + std::to_string(t) + ":" + std::to_string(i) +
                                   ")")) {
          ++delivered;
        }
      }
      ++done;
    });
  }
  EXPECT_TRUE(pumpUntil([&] { return done == kThreads; }));
  for (auto& sender : senders) sender.join();
  EXPECT_EQ(delivered, kThreads * kScripts);
  const std::vector<std::string> ran = TestEngine::recorded("clientJS2 ");
  ASSERT_EQ(ran.size(), static_cast<std::size_t>(kThreads * kScripts));
  for (int t = 0; t < kThreads; ++t) {
    int next = 0;
    for (const std::string& line : ran) {
      if (line.rfind("clientJS2 " + std::to_string(t) + ":", 0) == 0) {
        EXPECT_EQ(line, "clientJS2 " + std::to_string(t) + ":" + std::to_string(next++));
      }
    }
    EXPECT_EQ(next, kScripts);
  }

  // Handed over without waiting for each, as the push channel does: still
  // one at a time on the UI thread, in order, none lost.
  TestEngine::clearRecord();
  std::atomic<int> handed{0};
  std::thread pusher([&] {
    for (int i = 0; i < 200; ++i) {
      if (requests.handPageScript("clientJS2(burst:" + std::to_string(i) + ")") ==
          ScriptDelivery::Ran) {
        ++handed;
      }
    }
  });
  EXPECT_TRUE(pumpUntil([&] { return TestEngine::recorded("clientJS2 burst:").size() == 200; }));
  pusher.join();
  EXPECT_EQ(handed, 200);
  const std::vector<std::string> burst = TestEngine::recorded("clientJS2 burst:");
  for (std::size_t i = 0; i < burst.size(); ++i) {
    EXPECT_EQ(burst[i], "clientJS2 burst:" + std::to_string(i));
  }

  // Request 2 loads the page's address again.
  std::thread reloader([&] { EXPECT_TRUE(requests.reloadPage()); });
  EXPECT_TRUE(pumpUntil([] { return !TestEngine::recorded("wkeLoadW").empty(); }));
  reloader.join();
  EXPECT_EQ(TestEngine::recorded("wkeLoadW"),
            (std::vector<std::string>{std::string("wkeLoadW ") + kPage}));

  // Once teardown has begun nothing waits for the UI thread.
  ui.beginTeardown();
  std::thread late([&] { EXPECT_FALSE(requests.runPageScript("clientJS2(late)")); });
  late.join();
  EXPECT_TRUE(TestEngine::recorded("clientJS2 late").empty());
}

}  // namespace
}  // namespace orvane
