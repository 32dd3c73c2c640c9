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

TEST(PageBridge, RepliesCarryTheirType) {
  EXPECT_EQ(encodeReply(ScriptUndefined{}), "u");
  EXPECT_EQ(encodeReply(false), "b0");
  EXPECT_EQ(encodeReply(true), "b1");
  EXPECT_EQ(encodeReply(std::int32_t{0}), "i0");
  EXPECT_EQ(encodeReply(std::int32_t{-2147483647 - 1}), "i-2147483648");
  EXPECT_EQ(encodeReply(std::string()), "s");
  EXPECT_EQ(encodeReply(std::string("i7")), "si7");
  EXPECT_EQ(encodeReply(std::string("排行榜")), "s排行榜");
}

TEST(PageBridge, OnlyIdentifiersBecomePageFunctions) {
  for (const char* good : {"serverJS", "_x", "$", "a1", "clientJS2"}) {
    EXPECT_TRUE(isFunctionName(good)) << good;
  }
  for (const char* bad : {"", "1a", "a-b", "a b", "a'b", "a.b", "x\n", "函数"}) {
    EXPECT_FALSE(isFunctionName(bad)) << bad;
  }
  EXPECT_EQ(functionNameOfCallUri("orvane-call://call/serverJS"), "serverJS");
  EXPECT_FALSE(functionNameOfCallUri("orvane-call://call/"));
  EXPECT_FALSE(functionNameOfCallUri("orvane-call://call/a/b"));
  EXPECT_FALSE(functionNameOfCallUri("orvane-call://call/serverJS?x"));
  EXPECT_FALSE(functionNameOfCallUri("http://call/serverJS"));
  // A name that is not an identifier never reaches the injected script.
  const std::string script = bootstrapScript({"serverJS", "x');alert(1);('"});
  EXPECT_NE(script.find("bind('serverJS');"), std::string::npos);
  EXPECT_EQ(script.find("alert(1)"), std::string::npos);
}

}  // namespace
}  // namespace orvane::page_bridge
