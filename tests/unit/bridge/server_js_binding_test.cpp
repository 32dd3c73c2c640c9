#include "bridge/server_js_binding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "bridge/web_origin.h"
#include "bridge_fixture.h"

namespace orvane {
namespace {

TEST(WebOrigin, WritesEveryFormOfAnOriginTheSameWay) {
  struct Case {
    const char* text;
    const char* origin;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8099", "http://127.0.0.1:8099"},
      {"HTTP://Server.LAN:8099/client/app/orvane/?x=1#top", "http://server.lan:8099"},
      {"http://host", "http://host:80"},
      {"http://host/", "http://host:80"},
      {"http://host:", "http://host:80"},
      {"https://host", "https://host:443"},
      {"http://host:080", "http://host:80"},
      {"http://user:secret@host:8099/", "http://host:8099"},
      {"http://[::1]:8099/page", "http://[::1]:8099"},
      {"http://[::1]", "http://[::1]:80"},
      {"ws://host:9000", "ws://host:9000"},
      // Not an origin with a host and a port.
      {"", ""},
      {"null", ""},
      {"about:blank", ""},
      {"file:///srv/page.html", ""},
      {"ws://host", ""},
      {"http://host:99999", ""},
      {"http://host:80a", ""},
      {"http://[::1", ""},
      {"://host", ""},
  };
  for (const auto& tc : cases) {
    EXPECT_EQ(normalizeOrigin(tc.text), tc.origin) << tc.text;
  }
}

class ServerJsBindingTest : public testing::BridgeFixture {
 protected:
  ServerJsBindingTest() { binding.install(); }

  ScriptValue callOnUi(const ScriptCall& call) {
    ScriptValue answer;
    onUi([&] { answer = view.callFunction("serverJS", call); });
    return answer;
  }

  ServerJsBinding binding{context};
};

TEST_F(ServerJsBindingTest, OnlyTheTopLevelPageOfTheServersOriginIsAnswered) {
  struct Case {
    const char* webBase;
    const char* origin;
    bool topFrame;
    bool answered;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8099", "http://127.0.0.1:8099", true, true},
      {"http://Server:80", "http://server", true, true},
      {"http://server:8099", "HTTP://SERVER:8099", true, true},
      {"http://127.0.0.1:8099", "http://127.0.0.1:8099", false,
       false},  // an iframe of the same origin
      {"http://127.0.0.1:8099", "http://127.0.0.1:8100", true, false},
      {"http://127.0.0.1:8099", "http://127.0.0.2:8099", true, false},
      {"http://127.0.0.1:8099", "http://localhost:8099", true, false},
      {"http://127.0.0.1:8099", "https://127.0.0.1:8099", true, false},
      {"http://127.0.0.1:8099", "null", true, false},
      {"http://127.0.0.1:8099", "", true, false},
      {"", "", true, false},  // no web port configured: nobody is answered
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(std::string(tc.webBase) + " / " + tc.origin + (tc.topFrame ? "" : " (iframe)"));
    webBase = tc.webBase;
    log.clear();
    system.openedFiles.clear();
    const std::string envelope = R"({"c":"sys","a":"openfile","data":{"path":"/usr/bin/report"}})";

    const ScriptValue answer = callOnUi({envelope, tc.origin, tc.topFrame});

    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, "WKE");
    if (tc.answered) {
      EXPECT_EQ(answer, ScriptValue(true));
      EXPECT_EQ(system.openedFiles.size(), 1u);
      EXPECT_EQ(lines[0].second, "OnServer json:" + envelope);
    } else {
      EXPECT_EQ(answer, ScriptValue(ScriptUndefined{}));
      EXPECT_TRUE(system.openedFiles.empty());
      // The refusal names who asked.
      EXPECT_NE(lines[0].second.find(*tc.origin ? tc.origin : "(none)"), std::string::npos)
          << lines[0].second;
      EXPECT_EQ(lines[0].second.find("OnServer json:"), std::string::npos);
    }
  }
}

TEST_F(ServerJsBindingTest, TheAnswerOfTheDispatcherIsTheCallsValue) {
  const std::string origin = kWebBase;
  EXPECT_EQ(callOnUi({R"({"c":"window","a":"left"})", origin, true}), ScriptValue(100));
  EXPECT_EQ(callOnUi({R"({"c":"sys","a":"pcname"})", origin, true}),
            ScriptValue(std::string("WALL-PC")));
  EXPECT_EQ(callOnUi({"", origin, true}), ScriptValue(false));
  EXPECT_EQ(callOnUi({R"({"c":"x"})", origin, true}), ScriptValue(ScriptUndefined{}));
}

TEST_F(ServerJsBindingTest, TheWholeBridgeInstallsItsThreeHandlersOnTheView) {
  NullWebView fresh;
  ASSERT_TRUE(fresh.bind(window, true));
  testing::writeFile(config.configPath, "[local]\ndebug=1\n");
  BridgeContext freshContext{
      fresh, window, ui, system, config, state, [this] { return webBase; }, log.sink()};
  Bridge bridge(freshContext);
  onUi([&] { bridge.install(); });

  ScriptValue answer;
  onUi([&] {
    answer = fresh.callFunction("serverJS", {R"({"c":"sys","a":"appname"})", kWebBase, true});
  });
  EXPECT_EQ(answer, ScriptValue(std::string("orvane")));

  onUi([&] { fresh.emitConsole({3, "boom", "", 1, ""}); });
  EXPECT_EQ(fresh.scripts().size(), 1u);

  onUi([&] { fresh.rightDoubleClick(); });
  EXPECT_EQ(fresh.devToolsOpened.size(), 1u);

  EXPECT_TRUE(bridge.pageRequests().reloadPage());
  EXPECT_EQ(fresh.loadedUrls, (std::vector<std::string>{state.pageUrl}));
}

}  // namespace
}  // namespace orvane
