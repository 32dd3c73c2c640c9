// The server wait of the GTK client's startup against a loopback server.

#include <glib.h>
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "app/program_services.h"
#include "app/startup_waits_gtk.h"
#include "server/server_link.h"
#include "support/curl_global_environment.h"
#include "support/http_server/loopback_sockets.h"
#include "support/temp_directory.h"

namespace orvane {
namespace {

const auto* const kCurl = ::testing::AddGlobalTestEnvironment(new testing::CurlGlobalEnvironment);

// The server wait as the startup runs it, ended by a termination while the
// server holds the readiness request open: the teardown shuts the server
// link (and libcurl's process-wide state) down right after cancelling the
// wait, so the request must have returned by then.
TEST(ServerWaitEndedTest, TheRequestInFlightReturnsBeforeTheLinkShutsDown) {
  testing::SilentListener silent;
  ASSERT_TRUE(silent.listening());
  testing::TempDirectory folder;
  const std::string config = folder.file("config.ini");
  testing::writeFile(config,
                     "[server]\nip=127.0.0.1\nwebport=" + std::to_string(silent.port()) + "\n");
  ServerLink link;
  link.init(config);
  ServerLinkAccess server(link);

  std::mutex mutex;
  std::vector<std::string> steps;
  const auto step = [&](const std::string& what) {
    std::lock_guard lock(mutex);
    steps.push_back(what);
  };
  GtkStartupWaits waits;
  std::function<void()> terminate = [&] {
    // What the teardown does, in its order, from the termination's source.
    waits.cancel();
    step("shutdown");
    server.shutdown();
  };
  // Well after the request went out; the server never answers it.
  g_timeout_add(
      300,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      &terminate);
  const auto answer = waits.check([&](std::stop_token stop) {
    step("request sent");
    const bool ready = server.isReady(std::move(stop));
    step("request returned");
    return ready;
  });
  EXPECT_FALSE(answer.has_value());
  std::lock_guard lock(mutex);
  EXPECT_EQ(steps, (std::vector<std::string>{"request sent", "request returned", "shutdown"}));
}

}  // namespace
}  // namespace orvane
