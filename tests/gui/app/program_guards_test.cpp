// The guards of the page's process in the installed program: a page that
// hangs and a page that grows without end are ended and come back by
// themselves, while the push channel goes on.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <string>

#include "program_fixture.h"

namespace orvane::testing {
namespace {

using namespace std::chrono_literals;

class ProgramGuardsTest : public ProgramFixture {
 protected:
  // Launches with `local` in [local], waits for the page and the push link.
  pid_t launchAndConnect(const std::string& local) {
    extraConfig = local;
    const pid_t program = launch();
    EXPECT_GT(program, 0);
    EXPECT_TRUE(waitForReport("loaded")) << "the page never loaded";
    EXPECT_TRUE(push.waitForClients(1, 60s));
    EXPECT_TRUE(push.waitForPack(60s)) << "no login";
    return program;
  }

  // The page came back: it loaded again, and what the server pushes over the
  // same link reaches it.
  void expectPageBackOnTheSameLink(pid_t program) {
    ASSERT_TRUE(waitForReport("loaded", 2)) << "the page did not come back";
    EXPECT_EQ(push.sendToAll(R"({"c":"rank","a":"list","uid":"","data":"after"})"), 1u);
    std::optional<PageReport> pushed;
    for (std::size_t n = 1; !pushed && n < 50; ++n) {
      const auto report = waitForReport("clientJS2", n);
      if (!report) break;
      if (report->text.find("after") != std::string::npos) pushed = report;
    }
    EXPECT_TRUE(pushed) << "a push after the recovery did not reach the page";
    EXPECT_EQ(countLogLines("->[客户通信] OnConnect:"), 1);
    EXPECT_EQ(countLogLines("->[客户通信] OnClose"), 0);
    EXPECT_EQ(push.acceptedCount(), 1u);
    EXPECT_TRUE(running(program));
    kill(program, SIGTERM);
    const auto status = waitForExit(program);
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  }
};

TEST_F(ProgramGuardsTest, APageThatLoopsForeverIsEndedAndComesBackByItself) {
  const pid_t program = launchAndConnect("hangsec=3\nmemlimit=0\n");
  ASSERT_GT(program, 0);
  EXPECT_TRUE(waitForLog("->[页面守护] 无响应上限:3s 内存上限:关"));
  command("hang");
  ASSERT_TRUE(waitForLog("->[页面守护] 页面 ")) << "the hang was not found";
  // "页面 <seconds> 秒无响应,结束页面进程", at least the limit.
  std::string line;
  for (const auto& l : logLines()) {
    if (l.find("->[页面守护] 页面 ") != std::string::npos) line = l;
  }
  const auto at = line.find("页面 ") + std::string("页面 ").size();
  EXPECT_GE(std::stoi(line.substr(at)), 3) << line;
  EXPECT_NE(line.find("秒无响应,结束页面进程"), std::string::npos) << line;
  EXPECT_TRUE(waitForLog("->[载入页面] 失败 code:1 terminated by API"));
  expectPageBackOnTheSameLink(program);
}

TEST_F(ProgramGuardsTest, APageThatGrowsWithoutEndIsEndedAtItsLimitAndComesBack) {
  const pid_t program = launchAndConnect("memlimit=400\n");
  ASSERT_GT(program, 0);
  EXPECT_TRUE(waitForLog("->[页面守护] 无响应上限:30s 内存上限:400MB"));
  command("balloon");
  ASSERT_TRUE(waitForLog("->[页面守护] 页面进程内存超过 400 MB,已被结束"))
      << "the page was not ended";
  EXPECT_TRUE(waitForLog("->[载入页面] 失败 code:1 exceeded memory limit"));
  expectPageBackOnTheSameLink(program);
}

}  // namespace
}  // namespace orvane::testing
