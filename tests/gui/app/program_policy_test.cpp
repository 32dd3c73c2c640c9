// The installed program's page under a Content-Security-Policy, and a page
// that has left the server's origin: the program answers the server's page
// whatever its policy allows, and nothing else.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

#include "config/ini_file.h"
#include "program_fixture.h"

namespace orvane::testing {
namespace {

using namespace std::chrono_literals;

struct Policy {
  const char* name;
  const char* header;
  bool inlineScript;  // else the page's script is a file of its own origin
};

void PrintTo(const Policy& policy, std::ostream* out) { *out << policy.header; }

class ProgramPolicyTest : public ProgramFixture, public ::testing::WithParamInterface<Policy> {
 protected:
  // Polls [policy] `key` in config.ini, which the page writes through
  // serverJS, until `wanted` holds; the last value read.
  std::string waitForNote(const std::string& key,
                          const std::function<bool(const std::string&)>& wanted) {
    std::string value;
    const auto deadline = std::chrono::steady_clock::now() + kProgramDeadline;
    while (std::chrono::steady_clock::now() < deadline) {
      value = readIniString(installed.configPath(), "policy", key, "", kIniReadBufferSize);
      if (wanted(value)) break;
      std::this_thread::sleep_for(100ms);
    }
    return value;
  }
};

bool contains(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

TEST_P(ProgramPolicyTest, ThePageCallsTheProgramGetsItsErrorsBackAndTakesPushes) {
  pagePolicy = GetParam().header;
  pageScriptInline = GetParam().inlineScript;
  const pid_t program = launch();
  ASSERT_GT(program, 0);

  // Every kind of answer serverJS gives.
  const std::string replies =
      waitForNote("replies", [](const std::string& v) { return !v.empty(); });
  EXPECT_EQ(replies, "string:orvane;number:-1;boolean:true;undefined:undefined;boolean:false");

  // The page's console error is logged and comes back to its clientJS2.
  EXPECT_TRUE(waitForLog("->[控制台消息] level:3 msg:policy page error"));
  const std::string reported = waitForNote("clientJS2", [](const std::string& v) {
    return contains(v, "sys/error") && contains(v, "policy page error");
  });
  EXPECT_TRUE(contains(reported, "policy page error")) << reported;

  // What the server pushes reaches it.
  ASSERT_TRUE(push.waitForClients(1, 60s));
  EXPECT_EQ(push.sendToAll(R"({"c":"rank","a":"list","uid":"","data":"第一名","char":"utf-8"})"),
            1u);
  const std::string pushed = waitForNote(
      "clientJS2", [](const std::string& v) { return contains(v, "rank/list \\\"第一名\\\""); });
  EXPECT_TRUE(contains(pushed, "rank/list \\\"第一名\\\"")) << pushed;

  kill(program, SIGTERM);
  const auto status = waitForExit(program);
  EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Policies, ProgramPolicyTest,
    ::testing::Values(Policy{"DefaultSelf", "default-src 'self'", false},
                      Policy{"DefaultNone", "default-src 'none'; script-src 'unsafe-inline'", true},
                      Policy{"ConnectNone", "connect-src 'none'", true}),
    [](const ::testing::TestParamInfo<Policy>& param) { return std::string(param.param.name); });

// A page the other server hands out, which reports what serverJS gave it.
struct ElsewherePage {
  LoopbackHttpServer server;
  std::mutex mutex;
  std::condition_variable changed;
  std::string said;

  ElsewherePage() {
    server.server().set_keep_alive_max_count(1);
    server.server().Get("/", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(R"(<!doctype html><script>
        var v = typeof serverJS === 'function' ? serverJS('{"c":"sys","a":"appname"}') : 'none';
        var request = new XMLHttpRequest();
        request.open('POST', '/said', false);
        request.send(typeof v + ':' + String(v));
      </script>)",
                           "text/html");
    });
    server.server().Post("/said", [this](const httplib::Request& request, httplib::Response&) {
      std::lock_guard lock(mutex);
      said = request.body;
      changed.notify_all();
    });
  }
  std::string waitForSaid() {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, kProgramDeadline, [&] { return !said.empty(); });
    return said;
  }
};

class ProgramOriginTest : public ProgramFixture {};

TEST_F(ProgramOriginTest, APageThatHasLeftTheServersOriginGetsNoAnswer) {
  ElsewherePage elsewhere;
  ASSERT_TRUE(elsewhere.server.start());
  const pid_t program = launch();
  ASSERT_GT(program, 0);
  ASSERT_TRUE(waitForReport("replies")) << "the page never called";

  // The page goes to another origin; its function is there, and refused.
  command("go " + elsewhere.server.base() + "/");
  EXPECT_EQ(elsewhere.waitForSaid(), "undefined:undefined");
  EXPECT_TRUE(waitForLog("->[WKE] OnServer refused origin:" + elsewhere.server.base()));
  // Only the server's page's own call reached the dispatcher.
  EXPECT_EQ(countLogLines(R"(->[WKE] OnServer json:{"c":"sys","a":"appname"})"), 1);

  kill(program, SIGTERM);
  const auto status = waitForExit(program);
  EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

}  // namespace
}  // namespace orvane::testing
