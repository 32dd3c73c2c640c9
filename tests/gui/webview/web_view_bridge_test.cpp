// The page bridge of the WebKitGTK view: "serverJS" calls and what the engine
// says about their callers, console capture, and scripts from other threads.

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "app/ui_thread_gtk.h"
#include "bridge/console_handler.h"
#include "web_view_fixture.h"

namespace orvane::testing {
namespace {

using namespace std::chrono_literals;

// The bound function turns each known argument into one ScriptValue alternative; any other
// argument, including the 'nothing' sent below, falls through to ScriptUndefined, which the page
// sees as undefined.
TEST_F(WebViewTest, ServerJsAnswersEveryReplyType) {
  std::vector<ScriptCall> calls;
  view.bindFunction("serverJS", [&](const ScriptCall& call) -> ScriptValue {
    calls.push_back(call);
    const std::string& a = call.argument;
    if (a == "false") return false;
    if (a == "true") return true;
    if (a == "negative") return std::int32_t{-123456};
    // 2147483647 is the top of std::int32_t; the page must read it back as the same number.
    if (a == "largest") return std::int32_t{2147483647};
    if (a == "text") return std::string("排行榜 🏆 \"quoted\" \\ 'single'\nsecond line");
    if (a == "empty") return std::string();
    // rfind with position 0 is a starts-with test, and substr(5) drops the five characters of
    // "echo:", so 'echo:中文' comes back as '中文'.
    if (a.rfind("echo:", 0) == 0) return a.substr(5);
    return ScriptUndefined{};
  });
  addPage("/", "<!doctype html><meta charset=utf-8><body>page</body>");
  bindAndShow();
  const auto load = loadAndWait(web.base() + "/");
  ASSERT_TRUE(load);
  ASSERT_EQ(load->result, kLoadSucceeded) << load->reason;

  // map calls serverJS once per argument in array order, and each pair holds typeof and the value;
  // JSON.stringify turns the whole result into one string to compare.
  EXPECT_EQ(evaluate(R"JS(JSON.stringify(
      ['nothing', 'false', 'true', 'negative', 'largest', 'text', 'empty'].map(function (a) {
        var v = serverJS(a);
        return [typeof v, v === undefined ? 'undefined' : v];
      })))JS"),
            R"([["undefined","undefined"],["boolean",false],["boolean",true],)"
            R"(["number",-123456],["number",2147483647],)"
            R"(["string","排行榜 🏆 \"quoted\" \\ 'single'\nsecond line"],["string",""]])");

  // The argument arrives as the page wrote it; a missing one as empty text.
  EXPECT_EQ(evaluate("serverJS('echo:中文 😀 \\u00e9')"), "中文 😀 é");
  // With no argument the handler sees "", which matches no case, so it answers undefined and
  // String() makes that "undefined".
  EXPECT_EQ(evaluate("String(serverJS())"), "undefined");
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().argument, "");

  // Every call came from the top page of the server's origin.
  for (const ScriptCall& call : calls) {
    // The origin is scheme, host and port of the loopback server only, with no path.
    EXPECT_EQ(call.origin, "http://127.0.0.1:" + std::to_string(web.port()));
    EXPECT_TRUE(call.topFrame);
  }
}

TEST_F(WebViewTest, ServerJsRunsWhileThePageScriptWaitsAndMayRunScriptsItself) {
  // The page's call is synchronous: the function's effects on the page (a
  // script run from inside the call) come after the call has returned.
  view.bindFunction("serverJS", [&](const ScriptCall& call) -> ScriptValue {
    // runScript from inside the handler does not run the script at once: it is queued behind the
    // page script that is still waiting for this call.
    view.runScript("window.order.push('script from the call')");
    return call.argument + " answered";
  });
  addPage("/", "<!doctype html><body><script>window.order = [];</script></body>");
  bindAndShow();
  ASSERT_EQ(loadAndWait(web.base() + "/")->result, kLoadSucceeded);
  // Both the push and the stringify happen in the same script run, so the queued script has not
  // run yet and only the answer is in the array.
  EXPECT_EQ(evaluate("window.order.push(serverJS('first')); JSON.stringify(window.order)"),
            R"(["first answered"])");
  // By the time of this second evaluation the queued script has run, and its entry follows the
  // answer.
  EXPECT_EQ(evaluate("JSON.stringify(window.order)"),
            R"(["first answered","script from the call"])");
}

TEST_F(WebViewTest, AnIframeOfAnotherOriginHasNoWayToTheFunctions) {
  LoopbackHttpServer other;
  other.server().set_keep_alive_max_count(1);
  other.server().Get("/frame", [](const httplib::Request&, httplib::Response& response) {
    // The frame has no serverJS of its own; it tries the top page's, and the
    // request the program once answered calls with.
    response.set_content(R"(<!doctype html><script>
      var tried = ['own: ' + typeof window.serverJS];
      try { tried.push('parent: ' + parent.serverJS('from the frame')); }
      catch (e) { tried.push('parent: ' + e.name); }
      try {
        var request = new XMLHttpRequest();
        request.open('POST', 'orvane-call://call/serverJS', false);
        request.send('from the frame');
        tried.push('request: ' + request.status);
      } catch (e) { tried.push('request: ' + e.name); }
      parent.postMessage(tried.join('; '), '*');
    </script>)",
                         "text/html");
  });
  ASSERT_TRUE(other.start());
  std::vector<ScriptCall> calls;
  view.bindFunction("serverJS", [&](const ScriptCall& call) -> ScriptValue {
    calls.push_back(call);
    return std::string("ok");
  });
  addPage("/",
          "<!doctype html><body><script>window.frameSaid = '';"
          "addEventListener('message', function (e) { window.frameSaid = e.data; });"
          "</script><iframe src='http://localhost:" +
              std::to_string(other.port()) + "/frame'></iframe></body>");
  bindAndShow();
  ASSERT_EQ(loadAndWait(web.base() + "/")->result, kLoadSucceeded);
  std::string said;
  // postMessage reaches the top page asynchronously; an empty frameSaid means the frame's report
  // has not arrived yet, so the loop polls until it has.
  ASSERT_TRUE(runLoopUntil([&] {
    said = evaluate("window.frameSaid");
    return !said.empty();
  }));
  // Three refusals: the frame has no serverJS of its own, reaching into the parent throws
  // SecurityError, and the synchronous request to the orvane-call scheme fails with NetworkError.
  EXPECT_EQ(said, "own: undefined; parent: SecurityError; request: NetworkError");
  // An empty call list shows that none of the frame's three tries reached the handler.
  EXPECT_TRUE(calls.empty());

  // The top page calling meanwhile is still the top page.
  EXPECT_EQ(evaluate("serverJS('top')"), "ok");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].argument, "top");
  EXPECT_EQ(calls[0].origin, "http://127.0.0.1:" + std::to_string(web.port()));
  EXPECT_TRUE(calls[0].topFrame);
}

TEST_F(WebViewTest, ACallFromAPageOfAnotherOriginInTheTopFrameIsNotTheServersOrigin) {
  // The page navigated elsewhere (a link, a redirect): its calls carry that
  // origin, so the bridge can refuse them.
  LoopbackHttpServer elsewhere;
  elsewhere.server().set_keep_alive_max_count(1);
  elsewhere.server().Get("/", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("<!doctype html><body>elsewhere</body>", "text/html");
  });
  ASSERT_TRUE(elsewhere.start());
  std::vector<ScriptCall> calls;
  view.bindFunction("serverJS", [&](const ScriptCall& call) -> ScriptValue {
    calls.push_back(call);
    return ScriptUndefined{};
  });
  bindAndShow();
  // The top frame loads the other server's page directly, so every call made from it carries that
  // server's origin.
  ASSERT_EQ(loadAndWait(elsewhere.base() + "/")->result, kLoadSucceeded);
  evaluate("serverJS('x')");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].origin, "http://127.0.0.1:" + std::to_string(elsewhere.port()));
  EXPECT_NE(calls[0].origin, "http://127.0.0.1:" + std::to_string(web.port()));
  EXPECT_TRUE(calls[0].topFrame);
}

TEST_F(WebViewTest, ConsoleMessagesAndUncaughtErrorsReachTheConsoleHandler) {
  std::vector<ConsoleMessage> messages;
  view.setConsoleHandler([&](const ConsoleMessage& m) { messages.push_back(m); });
  // Line numbers below count from the doctype line as line 1.
  addPage("/",
          "<!doctype html>\n"                              // 1
          "<body><script>\n"                               // 2
          "console.log('log', 1);\n"                       // 3
          "console.warn('warn');\n"                        // 4
          "console.error('错误', {code: 42});\n"           // 5
          "console.debug('debug');\n"                      // 6
          "console.info('info');\n"                        // 7
          "function fail() { throw new Error('bad'); }\n"  // 8
          "setTimeout(fail, 0);\n"                         // 9
          "Promise.reject(new Error('rejected'));\n"       // 10
          "</script></body>\n");
  bindAndShow();
  const std::string page = web.base() + "/";
  ASSERT_EQ(loadAndWait(page)->result, kLoadSucceeded);
  // Seven messages are expected: five console calls, the uncaught error and the unhandled
  // rejection.
  ASSERT_TRUE(runLoopUntil([&] { return messages.size() >= 7; })) << messages.size();

  struct Expected {
    int level;
    std::string text;
    unsigned line;
  };
  // The handler reports log, warn, error, debug and info as levels 1 to 5, and an object argument
  // is rendered as JSON text after the string.
  const Expected expected[] = {
      {1, "log 1", 3}, {2, "warn", 4}, {3, "错误 {\"code\":42}", 5},
      {4, "debug", 6}, {5, "info", 7},
  };
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(messages[i].level, expected[i].level) << i;
    EXPECT_EQ(messages[i].message, expected[i].text) << i;
    EXPECT_EQ(messages[i].sourceName, page) << i;
    EXPECT_EQ(messages[i].line, expected[i].line) << i;
  }
  // The uncaught error and the unhandled rejection, in either order.
  bool sawError = false;
  bool sawRejection = false;
  // The first five messages are the console calls in page order; any from index 5 on must be level
  // 3, whatever their order.
  for (std::size_t i = 5; i < messages.size(); ++i) {
    EXPECT_EQ(messages[i].level, 3);
    if (messages[i].message.find("bad") != std::string::npos) {
      sawError = true;
      EXPECT_EQ(messages[i].sourceName, page);
      // The reported line is 8, where fail throws, not 9, where setTimeout only schedules it.
      EXPECT_EQ(messages[i].line, 8u);
      EXPECT_NE(messages[i].stackTrace.find("fail"), std::string::npos) << messages[i].stackTrace;
    }
    if (messages[i].message.find("rejected") != std::string::npos) sawRejection = true;
  }
  EXPECT_TRUE(sawError);
  EXPECT_TRUE(sawRejection);
}

// Sends `count` scripts from another thread the way the push channel does:
// wait for room, then hand the script to the UI thread.
struct Sender {
  std::atomic<int> sent{0};
  std::atomic<int> refused{0};
  std::atomic<bool> done{false};
  std::thread thread;

  // Script i first pushes i onto window.got and then runs body, so if order is kept, got ends as 0
  // … count-1.
  void start(GtkWebView& view, UiThread& ui, int count, const std::string& body) {
    start(view, ui, count,
          [body](int i) { return "window.got.push(" + std::to_string(i) + ");" + body; });
  }
  void start(GtkWebView& view, UiThread& ui, int count, std::function<std::string(int)> scriptFor) {
    // view and ui are captured by reference and the Sender's own counters through this, so all of
    // them must outlive the thread; count and scriptFor are copied.
    thread = std::thread([&, count, scriptFor] {
      for (int i = 0; i < count; ++i) {
        const std::string script = scriptFor(i);
        // A script for which no room came within 60 s, or which the UI thread would not take, is
        // counted as refused and skipped, which leaves a gap in the sequence; the tests check sent
        // equals count.
        if (!view.waitForScriptCapacity(60s) || !ui.invoke([&] { view.runScript(script); })) {
          ++refused;
          continue;
        }
        ++sent;
      }
      // The test pumps the main loop and polls done; only this flag tells it the sender has handed
      // over every script.
      done = true;
    });
  }
  // Joining here keeps a still-joinable std::thread from terminating the process when it is
  // destroyed.
  ~Sender() {
    if (thread.joinable()) thread.join();
  }
};

// expectedSequence(3) yields "[0,1,2]", the same text JSON.stringify gives for window.got after
// three scripts.
std::string expectedSequence(int count) {
  std::string text = "[";
  for (int i = 0; i < count; ++i) text += (i > 0 ? "," : "") + std::to_string(i);
  return text + "]";
}

TEST_F(WebViewTest, ScriptsFromAnotherThreadRunInTheOrderTheyWereGiven) {
  GtkUiThread ui;
  addPage("/", "<!doctype html><body><script>window.got = [];</script></body>");
  bindAndShow();
  ASSERT_EQ(loadAndWait(web.base() + "/")->result, kLoadSucceeded);

  constexpr int kCount = 2000;
  Sender sender;
  sender.start(view, ui, kCount, "");
  int most = 0;
  // most is sampled once per poll, so it records the highest in-flight count seen, which may be
  // below the true peak.
  EXPECT_TRUE(runLoopUntil([&] {
    most = std::max(most, view.scriptsInFlight());
    return sender.done.load();
  }));
  EXPECT_EQ(sender.sent.load(), kCount);
  EXPECT_LE(most, GtkWebView::kScriptWindow);
  // Scripts evaluated afterwards run after all of them.
  EXPECT_EQ(evaluate("JSON.stringify(window.got)"), expectedSequence(kCount));
  // After the check, the view must drain back to no scripts in flight.
  EXPECT_TRUE(runLoopUntil([&] { return view.scriptsInFlight() == 0; }));
}

TEST_F(WebViewTest, ASlowPageHoldsTheSenderBackInsteadOfQueuingWithoutBound) {
  GtkUiThread ui;
  // Every script takes the page 10 ms.
  addPage("/",
          "<!doctype html><body><script>window.got = [];"
          "window.slow = function () { var end = Date.now() + 10; while (Date.now() < end) {} };"
          "</script></body>");
  bindAndShow();
  ASSERT_EQ(loadAndWait(web.base() + "/")->result, kLoadSucceeded);

  // Three windows' worth of 10 ms scripts is about 30 ms per window of work, enough for the sender
  // to fill the window and then have to wait for room.
  constexpr int kCount = 3 * GtkWebView::kScriptWindow;
  Sender sender;
  sender.start(view, ui, kCount, "slow();");
  int most = 0;
  EXPECT_TRUE(runLoopUntil([&] {
    most = std::max(most, view.scriptsInFlight());
    return sender.done.load();
  }));
  EXPECT_EQ(sender.sent.load(), kCount);
  // The sender got well ahead of the page and was then held at the window.
  EXPECT_LE(most, GtkWebView::kScriptWindow);
  EXPECT_GE(most, GtkWebView::kScriptWindow / 2);
  EXPECT_EQ(evaluate("JSON.stringify(window.got)"), expectedSequence(kCount));
}

TEST_F(WebViewTest, PageFunctionCallsFromAnotherThreadKeepTheOrderAndTheWindow) {
  // What the push channel sends: clientJS2 calls, each taking the page 5 ms.
  GtkUiThread ui;
  addPage("/",
          "<!doctype html><body><script>window.got = [];"
          "window.clientJS2 = function (m) { window.got.push(m.seq);"
          "  var end = Date.now() + 5; while (Date.now() < end) {} };"
          "</script></body>");
  bindAndShow();
  ASSERT_EQ(loadAndWait(web.base() + "/")->result, kLoadSucceeded);

  constexpr int kCount = 3 * GtkWebView::kScriptWindow;
  Sender sender;
  // Each call carries seq i, which the page's clientJS2 appends to window.got, so got must read 0
  // … count-1.
  sender.start(view, ui, kCount, [](int i) {
    return R"(clientJS2({"c":"board","a":"score","seq":)" + std::to_string(i) + "})";
  });
  int most = 0;
  EXPECT_TRUE(runLoopUntil([&] {
    most = std::max(most, view.scriptsInFlight());
    return sender.done.load();
  }));
  EXPECT_EQ(sender.sent.load(), kCount);
  EXPECT_LE(most, GtkWebView::kScriptWindow);
  EXPECT_GE(most, GtkWebView::kScriptWindow / 2);
  // Calls may wait in the view for the page to take the ones before; once
  // all have finished, the page has run them.
  EXPECT_TRUE(runLoopUntil([&] { return view.scriptsInFlight() == 0; }));
  EXPECT_EQ(evaluate("JSON.stringify(window.got)"), expectedSequence(kCount));
}

TEST_F(WebViewTest, AWaitingSenderGivesUpOnTimeOutAndIsReleasedByUnbind) {
  // A page that takes a second per script keeps the window full.
  addPage("/",
          "<!doctype html><body><script>"
          "window.slow = function () { var end = Date.now() + 1000; while (Date.now() < end) {} };"
          "</script></body>");
  bindAndShow();
  ASSERT_EQ(loadAndWait(web.base() + "/")->result, kLoadSucceeded);
  // With nothing in flight there is room at once, so even a zero wait succeeds.
  EXPECT_TRUE(view.waitForScriptCapacity(0ms));
  // kScriptWindow scripts that each busy-wait a second fill the window.
  for (int i = 0; i < GtkWebView::kScriptWindow; ++i) view.runScript("slow()");
  EXPECT_EQ(view.scriptsInFlight(), GtkWebView::kScriptWindow);
  // The first slow() holds the page for 1000 ms, so no room can open within 50 ms.
  EXPECT_FALSE(view.waitForScriptCapacity(50ms));

  // The waiter gets a 600 s limit, so only unbind can plausibly end it within the test; the 100 ms
  // check shows it is still blocked.
  auto waiting = std::async(std::launch::async, [&] { return view.waitForScriptCapacity(600s); });
  EXPECT_EQ(waiting.wait_for(100ms), std::future_status::timeout);
  // unbind must wake the blocked waiter with false, and later waits must fail at once too.
  view.unbind();
  ASSERT_EQ(waiting.wait_for(60s), std::future_status::ready);
  EXPECT_FALSE(waiting.get());
  EXPECT_FALSE(view.waitForScriptCapacity(0ms));
}

}  // namespace
}  // namespace orvane::testing

namespace orvane::testing {
namespace {

TEST_F(WebViewTest, RunScriptThenReportsWhatTheScriptLoggedOrThrewBeforeItFinishes) {
  std::vector<std::string> events;
  view.setConsoleHandler([&](const ConsoleMessage& m) {
    events.push_back("console " + std::to_string(m.level) + ": " + m.message);
  });
  addPage("/", "<!doctype html><body></body>");
  bindAndShow();
  ASSERT_EQ(loadAndWait(web.base() + "/")->result, kLoadSucceeded);

  // A finish callback follows the console output of its own script and comes before anything from
  // the next script; a script that throws still finishes.
  view.runScriptThen("console.error('inside'); 1", [&] { events.push_back("finished first"); });
  view.runScriptThen("missingFunction()", [&] { events.push_back("finished second"); });
  view.runScript("console.log('third')");
  ASSERT_TRUE(runLoopUntil([&] { return events.size() >= 5; }));
  // Exactly five events: nothing is reported twice and the plain runScript gives only its console
  // line.
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0], "console 3: inside");
  EXPECT_EQ(events[1], "finished first");
  EXPECT_EQ(events[2].rfind("console 3: ", 0), 0u) << events[2];
  EXPECT_NE(events[2].find("missingFunction"), std::string::npos) << events[2];
  EXPECT_EQ(events[3], "finished second");
  EXPECT_EQ(events[4], "console 1: third");
}

// The program's console handler over the real page: what reaches the page's
// clientJS2 and the log.
class ConsoleReportTest : public WebViewTest {
 protected:
  void SetUp() override {
    WebViewTest::SetUp();
    // The handler is installed only after the base SetUp, once the view is ready.
    handler.install();
  }
  // Counts lines that contain the piece, not the number of occurrences.
  int logged(const std::string& piece) const {
    int n = 0;
    for (const auto& line : lines) n += line.find(piece) != std::string::npos ? 1 : 0;
    return n;
  }

  std::vector<std::string> lines;
  // lines is declared before handler, so it already exists when the handler is built; the logger
  // keeps only the message and drops its first argument.
  ConsoleHandler handler{
      view, [this](std::string_view, std::string_view message) { lines.emplace_back(message); }};
};

TEST_F(ConsoleReportTest, EveryErrorOfOnePageTaskIsReportedOnItsOwn) {
  addPage("/",
          "<!doctype html><body><script>window.reports = [];"
          "window.clientJS2 = function (m) { window.reports.push(m.data.msg); };"
          "</script></body>");
  bindAndShow();
  ASSERT_EQ(loadAndWait(web.base() + "/")->result, kLoadSucceeded);
  // Two errors and a rejection, all raised by one task of the page.
  evaluate("console.error('one'); console.error('two'); Promise.reject('three'); 0");
  ASSERT_TRUE(runLoopUntil([&] { return evaluate("window.reports.length") == "3"; }))
      << evaluate("JSON.stringify(window.reports)");
  // Each error is its own report, in raise order; a rejection's reason gets the prefix "Unhandled
  // promise rejection: ".
  EXPECT_EQ(evaluate("JSON.stringify(window.reports)"),
            R"(["one","two","Unhandled promise rejection: three"])");
}

TEST_F(ConsoleReportTest, WhatABrokenReportHandlerRaisesIsLoggedButNotReportedAgain) {
  struct Case {
    const char* name;
    const char* handler;  // the page's clientJS2, counting its calls
    const char* raised;   // what the handler raises, as logged
  };
  // In "none" the page has no clientJS2, so the failed report is expected to name clientJS2 itself
  // in the log.
  const Case cases[] = {
      {"none", "", "clientJS2"},
      {"throws", "window.clientJS2 = function () { window.calls++; throw new Error('thrown'); };",
       "thrown"},
      {"logs", "window.clientJS2 = function () { window.calls++; console.error('logged'); };",
       "logged"},
      {"rejects",
       "window.clientJS2 = function () { window.calls++; return Promise.reject('rejected'); };",
       "rejected"},
  };
  for (const Case& c : cases) {
    // Each case gets its own page at /name, loaded in turn below.
    addPage(std::string("/") + c.name,
            std::string("<!doctype html><body><script>window.calls = 0;") + c.handler +
                "</script></body>");
  }
  bindAndShow();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // lines is cleared for each case, so the counts below cover only that case's page.
    lines.clear();
    ASSERT_EQ(loadAndWait(web.base() + "/" + c.name)->result, kLoadSucceeded);
    evaluate("console.error('first'); 0");
    ASSERT_TRUE(runLoopUntil([&] { return logged(c.raised) >= 1; }))
        << ::testing::PrintToString(lines);
    // Time for a report of the report, which must not come.
    runLoopFor(500ms);
    EXPECT_EQ(logged("msg:first "), 1);
    EXPECT_EQ(logged(c.raised), 1) << ::testing::PrintToString(lines);
    // Two lines exactly: the report of 'first' and what the broken handler raised.
    EXPECT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
    // Without a handler there are no calls to count, and no second report to wait for.
    if (std::string(c.handler).empty()) continue;
    EXPECT_EQ(evaluate("window.calls"), "1");
    // The next error of the page is reported again.
    evaluate("console.error('second'); 0");
    // A second call of the handler shows that reporting goes on after a failure that was itself
    // not reported.
    ASSERT_TRUE(runLoopUntil([&] { return evaluate("window.calls") == "2"; }));
  }
}

TEST_F(WebViewTest, RunScriptThenFinishesOnceForScriptsTheViewDrops) {
  addPage("/",
          "<!doctype html><body><script>"
          "window.slow = function () { var end = Date.now() + 200; while (Date.now() < end) {} };"
          "</script></body>");
  bindAndShow();
  ASSERT_EQ(loadAndWait(web.base() + "/")->result, kLoadSucceeded);
  constexpr int kCount = 20;
  int finished = 0;
  // Twenty scripts of 200 ms each are far more than the page can finish before unbind.
  for (int i = 0; i < kCount; ++i) view.runScriptThen("slow()", [&] { ++finished; });
  // unbind drops the scripts still pending, yet each one's callback must still run.
  view.unbind();
  EXPECT_TRUE(runLoopUntil([&] { return finished == kCount; })) << finished;
  // The extra 300 ms gives a late second finish time to show up; the count must stay at kCount.
  runLoopFor(300ms);
  EXPECT_EQ(finished, kCount);

  // Unbound: dropped at once.
  bool ranAtOnce = false;
  // Once the view is unbound, runScriptThen calls the callback before it returns.
  view.runScriptThen("1", [&] { ranAtOnce = true; });
  EXPECT_TRUE(ranAtOnce);
}

}  // namespace
}  // namespace orvane::testing
