#include "webview/page_bridge_gtk.h"

#include <gtest/gtest.h>

namespace orvane::page_bridge {
namespace {

TEST(PageBridge, OriginsAreWrittenOneWaySoTheyCompare) {
  const struct {
    const char* uri;
    const char* origin;
  } cases[] = {
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"http://127.0.0.1:8080/client/app/orvane/?x=1#top", "http://127.0.0.1:8080"},
      {"http://192.168.1.20", "http://192.168.1.20:80"},
      {"http://192.168.1.20:80/", "http://192.168.1.20:80"},
      {"https://Example.COM/page", "https://example.com:443"},
      {"HTTP://Host:81", "http://host:81"},
      {"http://user:secret@host:82/", "http://host:82"},
      {"http://[::1]:8080/", "http://[::1]:8080"},
      {"null", ""},
      {"", ""},
      {"about:blank", ""},
      {"data:text/html,hi", ""},
      {"file:///home/x/page.html", ""},
      {"not a uri", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(originOf(c.uri), c.origin) << c.uri;
}

TEST(PageBridge, OnlyIdentifiersBecomePageFunctions) {
  for (const char* good : {"serverJS", "_x", "$", "a1", "clientJS2"}) {
    EXPECT_TRUE(isFunctionName(good)) << good;
  }
  for (const char* bad : {"", "1a", "a-b", "a b", "a'b", "a.b", "x\n", "函数"}) {
    EXPECT_FALSE(isFunctionName(bad)) << bad;
  }
}

TEST(PageBridge, AScriptThatOnlyCallsAPageFunctionIsToldApart) {
  const struct {
    const char* script;
    const char* name;  // null: not a call of a page function
    const char* argument;
  } cases[] = {
      {R"(clientJS2({"c":"sys","a":"conn"}))", "clientJS2", R"({"c":"sys","a":"conn"})"},
      {"clientJS2()", "clientJS2", ""},
      {"f((1))", "f", "(1)"},
      // The text between the first opening and the last closing bracket;
      // whether it is one JSON value is for the page's side to find out.
      {"clientJS2(1)(2)", "clientJS2", "1)(2"},
      {"location.reload(true)", nullptr, nullptr},
      {"clientJS2 (1)", nullptr, nullptr},
      {"clientJS2(1);", nullptr, nullptr},
      {"clientJS2(1", nullptr, nullptr},
      {"(1)", nullptr, nullptr},
      {"", nullptr, nullptr},
      {"1a(2)", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    const auto call = pageFunctionCallOf(c.script);
    if (c.name == nullptr) {
      EXPECT_FALSE(call) << c.script;
      continue;
    }
    ASSERT_TRUE(call) << c.script;
    EXPECT_EQ(call->name, c.name) << c.script;
    EXPECT_EQ(call->argument, c.argument) << c.script;
  }
}

TEST(PageBridge, TheInjectedScriptOnlyWatchesTheConsole) {
  // One way from the page to the program: the extension's channel. The
  // injected script makes no request of its own.
  const std::string script = bootstrapScript();
  EXPECT_NE(script.find("orvaneConsole"), std::string::npos);
  EXPECT_EQ(script.find("XMLHttpRequest"), std::string::npos);
  EXPECT_EQ(script.find("orvane-call"), std::string::npos);
}

}  // namespace
}  // namespace orvane::page_bridge
