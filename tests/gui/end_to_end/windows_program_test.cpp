// The Windows program, QZorvane.exe from a run folder of the Windows build,
// under wine64 on an X server of the test's own, against the real demo
// server on loopback. The test engine stands in for node.dll: its journal
// says what the program asked of the engine and what reached the page, and
// its commands play the page's calls.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "config/ini_file.h"
#include "screen_capture.h"
#include "support/demo_server/demo_server_process.h"
#include "support/reporting_child.h"
#include "support/temp_directory.h"
#include "support/wait_until.h"
#include "support/wine_program/wine_program.h"
#include "support/wke_test_engine/wke_test_engine.h"

namespace orvane::testing {
namespace {

using namespace std::chrono_literals;

// The seq of every pushed board change that reached the page, in order.
std::vector<long> pushedSeqs(const std::vector<std::string>& clientCalls) {
  static const std::regex score(R"re("a":"score".*?"data":\{"seq":(\d+))re");
  std::vector<long> seqs;
  for (const std::string& line : clientCalls) {
    std::smatch match;
    if (std::regex_search(line, match, score)) seqs.push_back(std::stol(match[1]));
  }
  return seqs;
}

std::vector<long> oneTo(long last) {
  std::vector<long> seqs;
  for (long seq = 1; seq <= last; ++seq) seqs.push_back(seq);
  return seqs;
}

class WindowsProgramTest : public ::testing::Test {
 protected:
  WindowsProgramTest()
      : xServer("1024x768x24"),
        program(folder.path(), ORVANE_WINDOWS_BUILD_DIR, ORVANE_WINE64),
        // Quiet: the board changes only when a test asks.
        server({"--interval", "0", "--seed", "7"}) {}

  ~WindowsProgramTest() override { program.killAll(); }

  void SetUp() override {
    ASSERT_FALSE(folder.path().empty());
    ASSERT_FALSE(xServer.displayName().empty()) << "no X server";
    setenv("DISPLAY", xServer.displayName().c_str(), 1);
  }

  void install(bool withEngine) {
    std::string error;
    ASSERT_TRUE(program.install(withEngine, &error)) << error;
  }

  // config.ini for the server's web port and monitor 1, so the picker asks
  // nothing.
  void configure() {
    ASSERT_TRUE(writeIniString(program.configPath(), "server", "ip", "127.0.0.1"));
    ASSERT_TRUE(writeIniString(program.configPath(), "server", "webport",
                               std::to_string(server.webPort())));
    ASSERT_TRUE(writeIniString(program.configPath(), "local", "index", "1"));
  }

  std::string pageUrl() const { return server.webBase() + "/client/app/orvane/"; }

  // Plays the page's call of "serverJS" and returns the answer.
  std::string callServerJs(const std::string& href, const std::string& envelope) {
    const std::size_t before = program.journalLines("call serverJS -> ").size();
    program.command("call serverJS " + href + " " + envelope);
    if (!program.waitForJournal("call serverJS -> ", before + 1)) return "(no answer)";
    return program.journalLines("call serverJS -> ")[before].substr(17);
  }

  // The demo server's operator endpoints.
  bool post(const std::string& path) {
    httplib::Client client("127.0.0.1", server.webPort());
    const auto answer = client.Post(path, "", "text/plain");
    return answer && answer->status >= 200 && answer->status <= 299;
  }

  TempDirectory folder;
  PrivateXServer xServer;
  WineProgram program;
  DemoServerProcess server;
};

TEST_F(WindowsProgramTest, WaitsForTheServerRunsThePageFollowsItsPushesAndEndsOnClose) {
  install(true);
  // The ports the server will have, free meanwhile.
  ASSERT_TRUE(server.start());
  ASSERT_TRUE(server.stop());
  configure();

  const pid_t client = program.launch();
  ASSERT_GT(client, 0);
  // The version its own resource carries.
  ASSERT_TRUE(program.waitForLog("->[版本号] 1.0.0.0 name:QZorvane.exe"))
      << "the program never started";
  // Rounds of the server wait go by with nothing bound or loaded.
  std::this_thread::sleep_for(7s);
  ASSERT_TRUE(program.running(client));
  EXPECT_EQ(program.countLogLines("->[页面地址]"), 0);
  EXPECT_TRUE(program.journalLines("wkeLoadW").empty());

  ASSERT_TRUE(server.restart());
  ASSERT_TRUE(program.waitForLog("->[页面地址] " + pageUrl()));
  ASSERT_TRUE(program.waitForJournal("loaded " + pageUrl() + " result:0"));
  // "serverJS" was bound before the page was first loaded.
  const std::vector<std::string> journal = program.journal();
  const auto at = [&](const std::string& prefix) {
    return std::find_if(journal.begin(), journal.end(),
                        [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
  };
  EXPECT_LT(at("wkeJsBindFunction serverJS 1"), at("wkeLoadW " + pageUrl()));
  EXPECT_LT(at("wkeSetLocalStorageFullPath"), at("wkeLoadW"));

  // The engine's frames cover the chosen monitor, the whole X screen, as
  // the X server shows it.
  const std::uint32_t engineColour = test_engine::kDefaultColor & 0xFFFFFF;
  const auto coversScreen = [&] {
    for (const auto& [x, y] : {std::pair{1, 1}, std::pair{512, 384}, std::pair{1022, 766}}) {
      if (demo::screenPixel(xServer.displayName(), x, y) != engineColour) return false;
    }
    return true;
  };
  EXPECT_TRUE(waitUntil(coversScreen, 60s))
      << std::hex << "centre: " << demo::screenPixel(xServer.displayName(), 512, 384).value_or(0);

  // A second copy leaves at once without a trace (the first one's push
  // channel may log meanwhile).
  const pid_t second = program.launch();
  const auto secondExit = program.waitForExit(second, 60s);
  ASSERT_TRUE(secondExit) << "the second copy did not end";
  EXPECT_EQ(*secondExit, 0);
  EXPECT_EQ(program.countLogLines("->[版本号]"), 1);
  EXPECT_EQ(program.journalLines("wkeCreateWebView").size(), 1u);

  // The page's calls are answered; another origin's are not.
  EXPECT_EQ(callServerJs("page", R"({"c":"sys","a":"appname"})"), "string:orvane");
  EXPECT_EQ(callServerJs("page", R"({"c":"window","a":"width"})"), "int:1024");
  EXPECT_EQ(callServerJs("http://evil.example/", R"({"c":"sys","a":"appname"})"), "undefined");

  // The push channel logs in and forwards every push in order.
  ASSERT_TRUE(server.waitForLine(std::regex("^login client "), 60s)) << server.output();
  ASSERT_TRUE(program.waitForJournal(R"(clientJS2 {"c":"sys","a":"conn")"));
  ASSERT_TRUE(post("/admin/burst?count=40"));
  ASSERT_TRUE(program.waitForJournal(R"(clientJS2 {"c":"board","a":"score")", 40));
  EXPECT_EQ(pushedSeqs(program.journalLines("clientJS2 ")), oneTo(40));

  // The server goes without a word and comes back: the program finds it.
  server.kill();
  ASSERT_TRUE(program.waitForLog("->[客户通信] OnClose code:"));
  ASSERT_TRUE(server.restart());
  ASSERT_TRUE(server.waitForLine(std::regex("^login client "), 90s)) << "not back";
  ASSERT_TRUE(program.waitForJournal(R"(clientJS2 {"c":"sys","a":"conn")", 2));
  ASSERT_TRUE(post("/admin/burst?count=10"));
  ASSERT_TRUE(program.waitForJournal(R"(clientJS2 {"c":"board","a":"score")", 50));
  std::vector<long> expected = oneTo(40);
  for (long seq = 1; seq <= 10; ++seq) expected.push_back(seq);  // the new server counts anew
  EXPECT_EQ(pushedSeqs(program.journalLines("clientJS2 ")), expected);
  ASSERT_TRUE(program.running(client));

  // The page's "close" ends the program through the teardown.
  program.command(R"(call serverJS page {"c":"window","a":"close"})");
  const auto status = program.waitForExit(client, 90s);
  ASSERT_TRUE(status) << "the program did not end";
  EXPECT_EQ(*status, 0);
  // The teardown's first and last lines, the last the log's.
  const std::vector<std::string> lines = program.logLines();
  const auto begun = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("->[开始销毁]") != std::string::npos;
  });
  ASSERT_NE(begun, lines.end());
  EXPECT_EQ(std::count_if(begun, lines.end(),
                          [](const std::string& line) {
                            return line.find("->[客户通信] OnClose code:0") != std::string::npos;
                          }),
            1)
      << "the push channel closed in the teardown";
  EXPECT_NE(lines.back().find("->[销毁]"), std::string::npos) << lines.back();
}

// The HTML documents the program handed the engine, in order, line breaks
// restored.
std::vector<std::string> htmlLoads(const WineProgram& program) {
  std::vector<std::string> documents;
  for (std::string line : program.journalLines("wkeLoadHTMLW ")) {
    line.erase(0, std::string("wkeLoadHTMLW ").size());
    std::string document;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 'n') {
        document += '\n';
        ++i;
      } else {
        document += line[i];
      }
    }
    documents.push_back(std::move(document));
  }
  return documents;
}

bool contains(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

TEST_F(WindowsProgramTest, TheStatusScreenStandsInWhileThePageCannotBeShownAndIsNeverTakenForIt) {
  install(true);
  ASSERT_TRUE(server.start());
  ASSERT_TRUE(server.stop());
  configure();
  // First a server that is up, so the wait ends, but serves the page of
  // another application: the program's page is not found there.
  DemoServerProcess elsewhere({"--interval", "0", "--seed", "7", "--app", "elsewhere"});
  ASSERT_TRUE(elsewhere.start(server.webPort(), server.pushPort()));

  const pid_t client = program.launch();
  ASSERT_GT(client, 0);
  ASSERT_TRUE(program.waitForLog("->[载入页面] 失败 code:1 HTTP 404"));
  ASSERT_TRUE(program.waitForJournal("wkeLoadHTMLW ")) << "no status screen";
  const std::string first = htmlLoads(program).front();
  EXPECT_TRUE(contains(first, "正在连接服务器")) << first;
  EXPECT_TRUE(contains(first, pageUrl())) << first;
  EXPECT_TRUE(contains(first, "HTTP 404")) << first;
  EXPECT_TRUE(contains(first, "1.0.0.0")) << first;

  // The page is tried again every few seconds behind the screen, and each
  // failure brings the screen's figures up to date.
  ASSERT_TRUE(program.waitForLog("->[载入页面] 失败 code:1 HTTP 404", 3));
  ASSERT_TRUE(program.waitForJournal("wkeLoadHTMLW ", 3));
  EXPECT_TRUE(contains(htmlLoads(program)[2], R"(<dd id="attempts">3</dd>)"))
      << htmlLoads(program)[2];
  // The screen loaded, and the engine says so, yet nothing took it for the
  // page: no push login reached the server that is up, the page is not
  // logged as loaded, and the shown document's calls are not answered.
  ASSERT_TRUE(program.waitForJournal("loaded about:blank result:0", 3));
  EXPECT_EQ(callServerJs("page", R"({"c":"sys","a":"appname"})"), "undefined");
  EXPECT_EQ(program.countLogLines("->[载入完成]"), 0);
  EXPECT_EQ(program.countLogLines("->[WKE] OnServer refused origin:(none)"), 1);
  EXPECT_FALSE(elsewhere.waitForLine(std::regex("^login client "), 1s)) << elsewhere.output();

  // The server's page back: it replaces the screen and follows pushes.
  ASSERT_TRUE(elsewhere.stop());
  ASSERT_TRUE(server.restart());
  ASSERT_TRUE(program.waitForJournal("loaded " + pageUrl() + " result:0", 1, 60s));
  ASSERT_TRUE(server.waitForLine(std::regex("^login client "), 60s)) << server.output();
  ASSERT_TRUE(program.waitForJournal(R"(clientJS2 {"c":"sys","a":"conn")"));
  EXPECT_EQ(callServerJs("page", R"({"c":"sys","a":"appname"})"), "string:orvane");
  ASSERT_TRUE(post("/admin/burst?count=3"));
  ASSERT_TRUE(program.waitForJournal(R"(clientJS2 {"c":"board","a":"score")", 3));
  EXPECT_EQ(pushedSeqs(program.journalLines("clientJS2 ")), oneTo(3));

  // Shown, the page fails again: the server gone, and the page reloading
  // itself. The screen stands in until the server is back.
  server.kill();
  const std::size_t screens = htmlLoads(program).size();
  const int failures = program.countLogLines("->[载入页面] 失败");
  program.command("run location.reload(true)");
  ASSERT_TRUE(program.waitForJournal("wkeLoadHTMLW ", screens + 1)) << "no status screen";
  ASSERT_TRUE(program.waitForLog("->[载入页面] 失败", failures + 2));
  const std::string again = htmlLoads(program)[screens];
  EXPECT_TRUE(contains(again, "正在连接服务器")) << again;
  EXPECT_TRUE(contains(again, R"(<dd id="attempts">1</dd>)")) << again;
  ASSERT_TRUE(server.restart());
  ASSERT_TRUE(program.waitForJournal("loaded " + pageUrl() + " result:0", 2, 60s));
  ASSERT_TRUE(program.waitForJournal(R"(clientJS2 {"c":"sys","a":"conn")", 2, 90s));
  ASSERT_TRUE(post("/admin/burst?count=2"));
  ASSERT_TRUE(program.waitForJournal(R"(clientJS2 {"c":"board","a":"score")", 5));
  EXPECT_EQ(pushedSeqs(program.journalLines("clientJS2 ")), (std::vector<long>{1, 2, 3, 1, 2}));
  // The page counted as loaded once in the whole run.
  EXPECT_EQ(program.countLogLines("->[载入完成]"), 1);
  EXPECT_EQ(program.countLogLines("->[客户通信] 失败"), 0);

  program.command(R"(call serverJS page {"c":"window","a":"close"})");
  const auto status = program.waitForExit(client, 90s);
  ASSERT_TRUE(status) << "the program did not end";
  EXPECT_EQ(*status, 0);
}

TEST_F(WindowsProgramTest, AnEngineItCannotUseIsLoggedAndEndsTheProgramWithAFailure) {
  ASSERT_TRUE(server.start());
  const struct {
    const char* name;
    // The node.dll put into the run folder; none when empty.
    std::string engine;
    // The one log line's start, after the run folder's Windows path where
    // the line has one.
    std::string failure;
    std::vector<std::string> named;
    std::vector<std::string> notNamed;
  } cases[] = {
      {"no node.dll", "", "->[WKE] node.dll 载入失败:", {"node.dll", "错误码:126"}, {}},
      {"an engine without wkeJsBindFunction",
       std::string(ORVANE_WINDOWS_BUILD_DIR) + "/tests/support/wke_test_engine/older/node.dll",
       "->[WKE] node.dll 缺少函数:",
       {"wkeJsBindFunction", "node.dll)"},
       {"wkeCreateWebView", "wkeRunJSW", "jsStringW"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory root;
    WineProgram run(root.path(), ORVANE_WINDOWS_BUILD_DIR, ORVANE_WINE64);
    std::string error;
    ASSERT_TRUE(run.install(false, &error)) << error;
    if (!c.engine.empty()) {
      std::filesystem::copy_file(c.engine, run.runDirectory() + "node.dll");
    }
    ASSERT_TRUE(writeIniString(run.configPath(), "server", "ip", "127.0.0.1"));
    ASSERT_TRUE(
        writeIniString(run.configPath(), "server", "webport", std::to_string(server.webPort())));
    ASSERT_TRUE(writeIniString(run.configPath(), "local", "index", "1"));

    const pid_t client = run.launch();
    ASSERT_GT(client, 0);
    const auto status = run.waitForExit(client, 120s);
    run.killAll();
    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_EQ(*status, 69) << "EX_UNAVAILABLE";
    const std::vector<std::string> lines = run.logLines();
    std::vector<std::string> failures;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(failures),
                 [&](const std::string& line) { return contains(line, c.failure); });
    ASSERT_EQ(failures.size(), 1u) << "one line says what is missing";
    for (const std::string& piece : c.named) {
      EXPECT_TRUE(contains(failures[0], piece)) << piece << " in " << failures[0];
    }
    for (const std::string& piece : c.notNamed) {
      EXPECT_FALSE(contains(failures[0], piece)) << piece << " in " << failures[0];
    }
    // A Windows path, the program's own, not the test's.
    EXPECT_FALSE(contains(failures[0], run.runDirectory())) << failures[0];
    EXPECT_EQ(run.countLogLines("->[窗口绑定] 失败"), 1);
    EXPECT_EQ(run.countLogLines("->[开始销毁]"), 1);
    EXPECT_EQ(run.countLogLines("->[销毁]"), 1);
    EXPECT_EQ(run.countLogLines("->[页面地址]"), 0);
  }
}

}  // namespace
}  // namespace orvane::testing
