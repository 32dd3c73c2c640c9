/*
 * Tests isServerReady against a loopback HTTP server whose routes answer with fixed statuses, an
 * empty 204, or redirects. SetUp registers every route before starting the server, and each test
 * then probes URLs built from server.base(). The cases check three things: readiness follows the
 * final answer after a redirect; an unreachable port or an empty address gives false, and the
 * empty address sends no request; and a stop token ends a request that a silent listener never
 * answers.
 */
#include "app/server_readiness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "app/program_services.h"
#include "server/server_link.h"
#include "support/curl_global_environment.h"
#include "support/http_server/loopback_http_server.h"
#include "support/http_server/loopback_sockets.h"
#include "support/temp_directory.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

// The libcurl environment is registered with gtest while this constant is initialised, before any
// test runs.
const auto* const kCurl = ::testing::AddGlobalTestEnvironment(new testing::CurlGlobalEnvironment);

class ServerReadinessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.server().Get("/ok", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("up", "text/plain");
    });
    server.server().Get("/empty", [](const httplib::Request&, httplib::Response& response) {
      response.status = 204;
    });
    // Each lambda captures its own status by value, so /status404 answers 404, /status500 answers
    // 500 and /status503 answers 503.
    for (const int status : {404, 500, 503}) {
      server.server().Get("/status" + std::to_string(status),
                          [status](const httplib::Request&, httplib::Response& response) {
                            response.status = status;
                          });
    }
    // Both moved routes redirect, so their readiness comes from the answer at the target, 200 for
    // /ok and 404 for /status404.
    server.server().Get("/moved-ok", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("/ok");
    });
    server.server().Get("/moved-missing", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("/status404");
    });
    // A server that fails to start ends the test here rather than letting every probe fail for an
    // unrelated reason.
    ASSERT_TRUE(server.start());
  }

  testing::LoopbackHttpServer server;
};

TEST_F(ServerReadinessTest, ReadyOnlyWhenTheLastAnswerIsTwoHundredSomething) {
  const struct {
    const char* path;
    bool ready;
  } cases[] = {
      {"/ok", true},         {"/empty", true},    {"/status404", false},     {"/status500", false},
      {"/status503", false}, {"/moved-ok", true}, {"/moved-missing", false},
  };
  for (const auto& c : cases) {
    // The streamed path names the failing case in the output.
    EXPECT_EQ(isServerReady(server.base() + c.path), c.ready) << c.path;
  }
}

TEST_F(ServerReadinessTest, NoServerOrNoAddressIsNotReady) {
  // Nothing listens on this port, so the connection fails and the answer is false.
  EXPECT_FALSE(isServerReady("http://127.0.0.1:" + std::to_string(testing::unusedLoopbackPort())));
  // The request count is unchanged across the call, which shows an empty address is refused before
  // any request is sent.
  const std::size_t before = server.requestCount();
  EXPECT_FALSE(isServerReady(""));
  EXPECT_EQ(server.requestCount(), before);
}

TEST_F(ServerReadinessTest, AStopAbandonsARequestThatGetsNoAnswer) {
  testing::SilentListener silent;
  ASSERT_TRUE(silent.listening());
  std::stop_source stop;
  // The probe runs on its own thread so this thread can watch it wait and then stop it.
  auto answer = std::async(std::launch::async, [&] {
    return isServerReady("http://127.0.0.1:" + std::to_string(silent.port()), stop.get_token());
  });
  // Still waiting for the answer that never comes.
  EXPECT_EQ(answer.wait_for(300ms), std::future_status::timeout);
  stop.request_stop();
  // Well within the request's own 30 s time-out.
  ASSERT_EQ(answer.wait_for(15s), std::future_status::ready);
  EXPECT_FALSE(answer.get());
}

}  // namespace
}  // namespace orvane
