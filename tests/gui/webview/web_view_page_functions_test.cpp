// The page's functions through the extension in the page's process: pages
// under a Content-Security-Policy, the program's calls of page functions
// (what the push channel sends), and a page process that is killed.

#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/web_processes.h"
#include "web_view_fixture.h"

namespace orvane::testing {
namespace {

// The page's own script: it calls serverJS for each kind of answer when it
// loads, keeps what clientJS2 is given, and logs and throws errors.
constexpr const char* kPolicyPageScript = R"JS(
window.got = [];
window.clientJS2 = function (message) { window.got.push(message); };
window.answers = ['nothing', 'false', 'true', 'negative', 'text'].map(function (a) {
  var v = serverJS(a);
  return typeof v + ':' + String(v);
}).join(';');
console.error('policy error', document.title);
setTimeout(function thrower() { throw new Error('thrown under policy'); }, 0);
)JS";

ScriptValue answerFor(const ScriptCall& call) {
  const std::string& a = call.argument;
  if (a == "false") return false;
  if (a == "true") return true;
  if (a == "negative") return std::int32_t{-7};
  if (a == "text") return std::string("排行榜 \"q\"");
  return ScriptUndefined{};
}

TEST_F(WebViewTest, PagesUnderAStrictPolicyCallGetTheirErrorsReportedAndTakeCalls) {
  const struct {
    const char* path;
    const char* policy;
    bool inlineScript;  // else the script is a file of the page's own origin
  } pages[] = {
      {"/self", "default-src 'self'", false},
      {"/none", "default-src 'none'; script-src 'unsafe-inline'", true},
      {"/connect", "connect-src 'none'", true},
  };
  web.server().Get("/page.js", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(kPolicyPageScript, "text/javascript");
  });
  for (const auto& page : pages) {
    const std::string script = page.inlineScript
                                   ? std::string("<script>") + kPolicyPageScript + "</script>"
                                   : std::string("<script src='/page.js'></script>");
    const std::string html = std::string("<!doctype html><meta charset=utf-8><title>") + page.path +
                             "</title><body>" + script + "</body>";
    web.server().Get(page.path, [html, policy = std::string(page.policy)](
                                    const httplib::Request&, httplib::Response& response) {
      response.set_header("Content-Security-Policy", policy);
      response.set_content(html, "text/html; charset=utf-8");
    });
  }
  std::vector<ScriptCall> calls;
  view.bindFunction("serverJS", [&](const ScriptCall& call) {
    calls.push_back(call);
    return answerFor(call);
  });
  std::vector<ConsoleMessage> messages;
  view.setConsoleHandler([&](const ConsoleMessage& m) { messages.push_back(m); });
  bindAndShow();

  for (const auto& page : pages) {
    SCOPED_TRACE(page.policy);
    calls.clear();
    messages.clear();
    ASSERT_EQ(loadAndWait(web.base() + page.path)->result, kLoadSucceeded);
    ASSERT_TRUE(runLoopUntil([&] { return calls.size() >= 5; })) << "the page's script never ran";
    EXPECT_EQ(evaluate("window.answers"),
              "undefined:undefined;boolean:false;boolean:true;number:-7;string:排行榜 \"q\"");
    for (const ScriptCall& call : calls) {
      EXPECT_EQ(call.origin, "http://127.0.0.1:" + std::to_string(web.port()));
      EXPECT_TRUE(call.topFrame);
    }

    // What the page logs and throws reaches the console handler.
    ASSERT_TRUE(runLoopUntil([&] { return messages.size() >= 2; }));
    EXPECT_EQ(messages[0].level, 3);
    EXPECT_EQ(messages[0].message, std::string("policy error ") + page.path);
    EXPECT_EQ(messages[1].level, 3);
    EXPECT_NE(messages[1].message.find("thrown under policy"), std::string::npos)
        << messages[1].message;
    EXPECT_NE(messages[1].stackTrace.find("thrower"), std::string::npos);

    // The program's calls of clientJS2 arrive, in order.
    bool finished = false;
    view.runScript(R"(clientJS2({"c":"board","a":"score","data":{"seq":1}}))");
    view.runScriptThen(R"(clientJS2({"c":"board","a":"score","data":{"seq":2}}))",
                       [&] { finished = true; });
    ASSERT_TRUE(runLoopUntil([&] { return finished; }));
    EXPECT_EQ(evaluate("JSON.stringify(window.got.map(function (m) { return m.data.seq; }))"),
              "[1,2]");
  }
}

TEST_F(WebViewTest, APageFunctionCallTakesItsArgumentAsTheScriptWouldAndKeepsTheOrder) {
  // Lines count from the doctype line as line 1.
  addPage("/",
          "<!doctype html>\n"                                                    // 1
          "<body><script>\n"                                                     // 2
          "window.got = [];\n"                                                   // 3
          "function clientJS2(v) {\n"                                            // 4
          "  if (v && v.fail) throw new Error('clientJS2 failed ' + v.fail);\n"  // 5
          "  console.error('took', JSON.stringify(v));\n"                        // 6
          "  got.push(v);\n"                                                     // 7
          "}\n"                                                                  // 8
          "const lexical = function (v) { got.push(['lexical', v]); };\n"        // 9
          "var notJson = 'not JSON';\n"                                          // 10
          "function callsBack(v) { got.push(serverJS(v)); }\n"                   // 11
          "</script></body>\n");
  // A page function may call the program's function in turn.
  view.bindFunction(
      "serverJS", [](const ScriptCall& call) -> ScriptValue { return "served " + call.argument; });
  std::vector<std::string> events;
  view.setConsoleHandler([&](const ConsoleMessage& m) {
    events.push_back("console " + m.message + " line " + std::to_string(m.line));
  });
  bindAndShow();
  ASSERT_EQ(loadAndWait(web.base() + "/")->result, kLoadSucceeded);

  // Each argument reaches the page as the value the same text written as a
  // script gives, whichever way the call travels.
  const std::vector<std::string> scripts = {
      R"(clientJS2({"c":"sys","a":"conn","data":{"n":[1,2.5,-3e2,null,true]}}))",
      "clientJS2(\"排行榜 \\u2028 \\\" \\\\ 😀\")",
      "clientJS2(12345678901234567890)",
      "window.got.push('a script')",
      "clientJS2(notJson)",
      R"(lexical({"k":1}))",
      "clientJS2()",
      R"(clientJS2({"fail":"on purpose"}))",
      "missingFunction({})",
      R"(clientJS2([1,{"x":"y"}]))",
      R"(callsBack("inner"))",
  };
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    view.runScriptThen(scripts[i], [&, i] { events.push_back("finished " + std::to_string(i)); });
  }
  const std::string last = "finished " + std::to_string(scripts.size() - 1);
  ASSERT_TRUE(runLoopUntil([&] { return !events.empty() && events.back() == last; }))
      << events.size();
  runLoopFor(std::chrono::milliseconds(200));

  const std::string expectedGot =
      R"([{"c":"sys","a":"conn","data":{"n":[1,2.5,-300,null,true]}},)"
      "\"排行榜 \u2028 \\\" \\\\ 😀\",12345678901234567000,\"a script\",\"not JSON\","
      R"(["lexical",{"k":1}],null,[1,{"x":"y"}],"served inner"])";
  EXPECT_EQ(evaluate("JSON.stringify(window.got)"), expectedGot);

  // What each call logged or threw reached the console handler, in the
  // order of the calls, before the call finished; the calls finished in the
  // order given. (Calls may travel several to a message: the next call's
  // messages may come before this one's end.)
  const struct {
    std::size_t call;
    std::string text;  // the whole message, or for an error a piece of it
    bool whole;
  } console[] = {
      {0, R"(console took {"c":"sys","a":"conn","data":{"n":[1,2.5,-300,null,true]}} line 6)",
       true},
      {1, "console took \"排行榜 \u2028 \\\" \\\\ 😀\" line 6", true},
      {2, "console took 12345678901234567000 line 6", true},
      {4, R"(console took "not JSON" line 6)", true},
      {6, "console took undefined line 6", true},
      // The thrown error is the page's own uncaught error, where it was thrown.
      {7, "clientJS2 failed on purpose line 5", false},
      {8, "Can't find variable: missingFunction", false},
      {9, R"(console took [1,{"x":"y"}] line 6)", true},
  };
  ASSERT_EQ(events.size(), std::size(console) + scripts.size());
  std::size_t nextConsole = 0;
  std::size_t nextFinished = 0;
  for (const std::string& event : events) {
    if (event.rfind("finished ", 0) == 0) {
      EXPECT_EQ(event, "finished " + std::to_string(nextFinished));
      // Everything this call logged came before.
      EXPECT_TRUE(nextConsole == std::size(console) || console[nextConsole].call > nextFinished)
          << event;
      ++nextFinished;
      continue;
    }
    ASSERT_LT(nextConsole, std::size(console)) << event;
    const auto& wanted = console[nextConsole++];
    if (wanted.whole) {
      EXPECT_EQ(event, wanted.text);
    } else {
      EXPECT_NE(event.find(wanted.text), std::string::npos) << event;
    }
    EXPECT_GE(wanted.call, nextFinished) << event << " came after its call finished";
  }
}

TEST_F(WebViewTest, AfterItsProcessIsKilledTheNewPageCallsAndTakesCallsAgain) {
  int served = 0;
  view.bindFunction("serverJS", [&](const ScriptCall& call) -> ScriptValue {
    ++served;
    return "answer to " + call.argument;
  });
  std::vector<std::string> gone;
  view.setProcessGoneHandler([&](const std::string& reason) { gone.push_back(reason); });
  web.server().Get("/", [](const httplib::Request&, httplib::Response& response) {
    response.set_header("Content-Security-Policy",
                        "default-src 'none'; script-src 'unsafe-inline'");
    response.set_content(
        "<!doctype html><body><script>window.got = [];"
        "window.clientJS2 = function (m) { got.push(m); };"
        "window.first = serverJS('first call');</script></body>",
        "text/html");
  });
  bindAndShow();

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(loadAndWait(web.base() + "/")->result, kLoadSucceeded);
    EXPECT_EQ(evaluate("window.first"), "answer to first call");
    bool finished = false;
    view.runScriptThen("clientJS2(" + std::to_string(round) + ")", [&] { finished = true; });
    ASSERT_TRUE(runLoopUntil([&] { return finished; }));
    EXPECT_EQ(evaluate("JSON.stringify(window.got)"), "[" + std::to_string(round) + "]");
    if (round == 0) {
      const std::vector<pid_t> processes = webProcessesOf(getpid());
      ASSERT_FALSE(processes.empty());
      for (const pid_t pid : processes) kill(pid, SIGKILL);
      ASSERT_TRUE(runLoopUntil([&] { return !gone.empty(); }));
    }
  }
  EXPECT_EQ(served, 2);
}

}  // namespace
}  // namespace orvane::testing
