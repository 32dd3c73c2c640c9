/*
 * Drives Dispatcher::dispatch with page messages given as text and checks both its answer and
 * every side effect it leaves on the null window, view, system services and config file. Each case
 * takes an Effects snapshot, applies the changes it expects to that copy, dispatches on the UI
 * thread and compares a fresh snapshot with it, so any change a case does not name fails. Cases
 * share one fixture and run in order, so state one case's setup leaves behind, such as the open
 * result, carries into the cases after it. A final pass checks that the cases name every row of
 * the window and system action tables; the deferred close and the readini/writeini round trip have
 * tests of their own.
 */
#include "bridge/dispatcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "bridge/bridge_actions.h"
#include "bridge/bridge_message.h"
#include "bridge_fixture.h"
#include "config/ini_file.h"

namespace orvane {
namespace {

// Line ends of a file the program's config.ini access makes: the Windows
// profile functions end lines as Windows does.
#if defined(_WIN32)
const std::string kEol = "\r\n";
#else
// Only used to build the text expected in config.ini after a writeini case.
const std::string kEol = "\n";
#endif

// ScriptValue is a variant with no stream output, so mismatches are printed through this to show
// the kind and the value.
std::string describe(const ScriptValue& value) {
  struct Visitor {
    std::string operator()(ScriptUndefined) const { return "undefined"; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(std::int32_t i) const { return "int " + std::to_string(i); }
    std::string operator()(const std::string& s) const { return "string \"" + s + "\""; }
  };
  return std::visit(Visitor{}, value);
}

// Everything the dispatcher can change, to compare before and after a call.
struct Effects {
  std::vector<int> showCalls;
  int destroyCount = 0;
  std::string caption;
  WindowRect rect;
  int centerCount = 0;
  bool resizable = false;
  std::pair<int, int> minTrack;
  std::pair<int, int> maxTrack;
  std::vector<std::string> loadedUrls;
  std::vector<std::string> scripts;
  std::vector<NullSystemServices::OpenCall> openedUrls;
  std::vector<NullSystemServices::OpenCall> openedFiles;
  std::vector<std::string> processNames;
  std::vector<std::string> existsQueries;
  std::string configFile;
  // The defaulted comparison covers every member, so one EXPECT_EQ on two snapshots catches a
  // change in any of them.
  bool operator==(const Effects&) const = default;
};

class DispatcherTest : public testing::BridgeFixture {
 protected:
  // Copies rather than references, so a snapshot taken before a dispatch keeps the old state to
  // compare against.
  Effects effects() const {
    Effects e;
    e.showCalls = window.showCalls;
    e.destroyCount = window.destroyCount;
    e.caption = window.caption();
    e.rect = window.outerRect();
    e.centerCount = view.centerCount;
    e.resizable = view.resizable;
    e.minTrack = view.minTrack;
    e.maxTrack = view.maxTrack;
    e.loadedUrls = view.loadedUrls;
    e.scripts = view.scripts();
    e.openedUrls = system.openedUrls;
    e.openedFiles = system.openedFiles;
    // Only the names go into the snapshot; the other query fields are checked here on every
    // snapshot instead.
    for (const auto& query : system.processQueries) {
      // The page can only ask by name.
      EXPECT_TRUE(query.path.empty());
      EXPECT_EQ(query.excludedId, -1);
      EXPECT_TRUE(query.excludedNames.empty());
      EXPECT_FALSE(query.exactPath);
      e.processNames.push_back(query.name);
    }
    e.existsQueries = system.existsQueries;
    // The file is read back as raw text, so a writeini shows up as an exact change of the file's
    // contents.
    e.configFile = testing::readFile(config.configPath);
    return e;
  }

  // Runs the call inside onUi so it runs as page calls do; the answer is copied out of the lambda
  // by reference.
  ScriptValue dispatchOnUi(const std::string& text) {
    ScriptValue answer;
    onUi([&] { answer = dispatcher.dispatch(text); });
    return answer;
  }

  Dispatcher dispatcher{context};
};

struct DispatchCase {
  std::string text;
  ScriptValue answer;
  // Applied to the before-snapshot to build the expected after-snapshot; an empty function means
  // every field must stay as it was.
  std::function<void(Effects&)> changes;  // what the call changes; nothing when empty
  // Runs before the snapshot, so whatever it changes counts as the starting state, not as the
  // call's effect.
  std::function<void()> setup;
};

TEST_F(DispatcherTest, EveryCommandOfBothTablesAndTheRest) {
  // Seeded so that getpid and exists each have a case that finds something next to one that does
  // not.
  system.processes["Chrome.EXE"] = 4242;
  system.existingPaths = {"/srv/leaderboard"};

  const std::vector<DispatchCase> cases = {
      // Not an envelope, or not a class of ours.
      {"", false, {}, {}},
      {"not json", false, {}, {}},
      {R"({"c":"window")", false, {}, {}},
      {R"({"c":"other","a":"init"})", ScriptUndefined{}, {}, {}},
      {R"({"c":"Window","a":"center"})", ScriptUndefined{}, {}, {}},
      {R"({"a":"center"})", ScriptUndefined{}, {}, {}},
      {R"([{"c":"window","a":"center"}])", ScriptUndefined{}, {}, {}},
      {R"({"c":"window","a":"Center"})", ScriptUndefined{}, {}, {}},
      {R"({"c":"sys","a":"unknown"})", ScriptUndefined{}, {}, {}},

      // Class "window".
      {R"({"c":"window","a":"init"})", ScriptUndefined{}, {}, {}},
      {R"({"c":"window","a":"center"})",
       ScriptUndefined{},
       [](Effects& e) { ++e.centerCount; },
       {}},
      {R"({"c":"window","a":"move","data":{"left":1,"top":2}})", ScriptUndefined{}, {}, {}},
      {R"({"c":"window","a":"setleft","data":{"left":1}})", ScriptUndefined{}, {}, {}},
      {R"({"c":"window","a":"settop","data":{"top":1}})", ScriptUndefined{}, {}, {}},
      {R"({"c":"window","a":"setwidth","data":{"width":1}})", ScriptUndefined{}, {}, {}},
      {R"({"c":"window","a":"setheight","data":{"height":1}})", ScriptUndefined{}, {}, {}},
      {R"({"c":"window","a":"settitle","data":{"title":"x"}})", ScriptUndefined{}, {}, {}},
      {R"({"c":"window","a":"show","data":{"show":3}})",
       ScriptUndefined{},
       [](Effects& e) { e.showCalls.push_back(3); },
       {}},
      // Missing "show" hides the window.
      {R"({"c":"window","a":"show"})",
       ScriptUndefined{},
       [](Effects& e) { e.showCalls.push_back(0); },
       {}},
      // The low 32 bits of the 64-bit number.
      {R"({"c":"window","a":"show","data":{"show":4294967305}})",
       ScriptUndefined{},
       [](Effects& e) { e.showCalls.push_back(9); },
       {}},
      {R"({"c":"window","a":"show","data":{"show":"5"}})",
       ScriptUndefined{},
       [](Effects& e) { e.showCalls.push_back(5); },
       {}},
      {R"({"c":"window","a":"left"})", 100, {}, {}},
      {R"({"c":"window","a":"top"})", 50, {}, {}},
      {R"({"c":"window","a":"width"})", 800, {}, {}},
      {R"({"c":"window","a":"height"})", 600, {}, {}},
      {R"({"c":"window","a":"title"})",
       std::string("\xE6\x8E\x92\xE8\xA1\x8C\xE6\xA6\x9C"),
       {},
       {}},
      {R"({"c":"window","a":"setforeground"})", ScriptUndefined{}, {}, {}},
      {R"({"c":"window","a":"foreground"})", ScriptUndefined{}, {}, {}},
      // Grips on, both tracking sizes given as zero (stored, not applied).
      {R"({"c":"window","a":"setdrag","data":{"on":true}})",
       ScriptUndefined{},
       [](Effects& e) {
         // Giving no tracking sizes with the grips turned on stores zero for both pairs.
         e.resizable = true;
         e.minTrack = {0, 0};
         e.maxTrack = {0, 0};
       },
       {}},
      {R"({"c":"window","a":"setdrag","data":{"on":false,"dminw":300,"dminh":200,"dmaxw":1920,"dmaxh":1080}})",
       ScriptUndefined{},
       [](Effects& e) {
         e.resizable = false;
         e.minTrack = {300, 200};
         e.maxTrack = {1920, 1080};
       },
       {}},
      {R"({"c":"window","a":"setdmin","data":{"width":320,"height":240}})",
       ScriptUndefined{},
       [](Effects& e) {
         e.minTrack = {320, 240};
       },
       {}},
      {R"({"c":"window","a":"setdmax","data":{"width":1280,"height":720}})",
       ScriptUndefined{},
       [](Effects& e) {
         e.maxTrack = {1280, 720};
       },
       {}},

      // Class "sys".
      {R"({"c":"sys","a":"openurl","data":{"url":"https://example.com/a b","show":1}})",
       true,
       [](Effects& e) {
         // The envelope's show value is passed through as given; with no param the call carries an
         // empty one.
         e.openedUrls.push_back({"https://example.com/a b", "", 1});
       },
       {}},
      {R"({"c":"sys","a":"openurl","data":{"url":"nowhere:"}})", false,
       [](Effects& e) {
         // A missing show becomes 0; the answer false comes from the openResult this case's setup
         // sets, not from the odd url.
         e.openedUrls.push_back({"nowhere:", "", 0});
       },
       [this] { system.openResult = false; }},
      {R"({"c":"sys","a":"openfile","data":{"path":"/usr/bin/report","param":"--today","show":5}})",
       true,
       [](Effects& e) {
         // Sets openResult back to true, because the result set by the case before would otherwise
         // carry into this one and into every later case.
         e.openedFiles.push_back({"/usr/bin/report", "--today", 5});
       },
       [this] { system.openResult = true; }},
      {R"({"c":"sys","a":"openfile"})",
       true,
       [](Effects& e) {
         // With no data at all the file call is still made, with an empty path and param and show
         // 0.
         e.openedFiles.push_back({"", "", 0});
       },
       {}},
      {R"({"c":"sys","a":"pcname"})", std::string("WALL-PC"), {}, {}},
      {R"({"c":"sys","a":"runpath"})", config.runDirectory, {}, {}},
      {R"({"c":"sys","a":"appname"})", std::string("orvane"), {}, {}},
      {R"({"c":"sys","a":"exists","data":{"path":"/srv/leaderboard"}})",
       true,
       [](Effects& e) { e.existsQueries.push_back("/srv/leaderboard"); },
       {}},
      {R"({"c":"sys","a":"exists","data":{"path":"/srv/other"}})",
       false,
       [](Effects& e) { e.existsQueries.push_back("/srv/other"); },
       {}},
      {R"({"c":"sys","a":"getpid","data":{"name":"Chrome.EXE"}})",
       4242,
       [](Effects& e) { e.processNames.push_back("Chrome.EXE"); },
       {}},
      {R"({"c":"sys","a":"getpid","data":{"name":"absent"}})",
       -1,
       [](Effects& e) { e.processNames.push_back("absent"); },
       {}},
      {R"({"c":"sys","a":"readini","data":{"node":"page","key":"theme","value":"dark"}})",
       std::string("dark"),
       {},
       {}},
      {R"({"c":"sys","a":"writeini","data":{"node":"page","key":"theme","value":"light"}})",
       true,
       [](Effects& e) { e.configFile = "[page]" + kEol + "theme=light" + kEol; },
       {}},
  };

  // Each case follows the same order: setup, clear the log, snapshot, apply the expected changes,
  // dispatch, compare.
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.text);
    if (tc.setup) tc.setup();
    log.clear();
    // The log is cleared before this point, so the single expected line below belongs to this
    // dispatch alone.
    Effects expected = effects();
    if (tc.changes) tc.changes(expected);

    const ScriptValue answer = dispatchOnUi(tc.text);

    // The answer's kind must match too: a missing answer (undefined) differs from false, which is
    // what the malformed envelopes get.
    EXPECT_EQ(answer, tc.answer) << describe(answer) << " instead of " << describe(tc.answer);
    EXPECT_EQ(effects(), expected);
    // Every dispatch logs exactly one line with the raw text, even for text that is not an
    // envelope or names no known class.
    EXPECT_EQ(log.lines(),
              (std::vector<testing::LogCapture::Line>{{"WKE", "OnServer json:" + tc.text}}));
  }

  // Every row of both tables has a case above; "close" has its own test.
  std::set<std::string> covered{"window/close"};
  for (const auto& tc : cases) {
    // Cases whose text does not parse add nothing; the rest add their "class/action" pair,
    // compared case-sensitively.
    if (const auto message = parseBridgeMessage(tc.text))
      covered.insert(message->c + "/" + message->a);
  }
  // A row added to either table without a case here fails this loop.
  for (const auto& action : windowActions())
    EXPECT_TRUE(covered.count("window/" + std::string(action.name))) << action.name;
  for (const auto& action : systemActions())
    EXPECT_TRUE(covered.count("sys/" + std::string(action.name))) << action.name;
}

// Close must not free the window while the page's call into the program is still on the stack.
TEST_F(DispatcherTest, CloseDestroysTheWindowOnlyAfterThePageCallHasReturned) {
  bool destroyedDuringCall = true;
  onUi([&] {
    EXPECT_EQ(dispatcher.dispatch(R"({"c":"window","a":"close"})"), ScriptValue(ScriptUndefined{}));
    // Read inside the same UI task as the dispatch, before anything it posted can run.
    destroyedDuringCall = window.isDestroyed();
  });
  EXPECT_FALSE(destroyedDuringCall);
  // Queued behind whatever close posted, so once it returns the posted destroy has run.
  onUi([] {});  // the UI thread has run what was posted before this
  EXPECT_EQ(window.destroyCount, 1);

  // Once teardown has begun nothing more is posted.
  NullMainWindow other;
  // A second window keeps the first window's destroy count out of this check.
  BridgeContext late{view, other, ui, system, config, state, [] { return std::string(); }, {}};
  ui.beginTeardown();
  // Dispatched straight from the test thread, since the UI queue no longer takes work.
  Dispatcher(late).dispatch(R"({"c":"window","a":"close"})");
  EXPECT_FALSE(other.isDestroyed());
}

TEST_F(DispatcherTest, ReadIniAndWriteIniWorkOnTheConfigFile) {
  // Two sections, so the test can check that writes to [page] leave [server] readable.
  testing::writeFile(config.configPath, "[server]\nip=10.0.0.5\n\n[page]\ntheme=dark\n");
  auto read = [&](const std::string& data) {
    return dispatchOnUi(R"({"c":"sys","a":"readini","data":)" + data + "}");
  };
  auto write = [&](const std::string& data) {
    return dispatchOnUi(R"({"c":"sys","a":"writeini","data":)" + data + "}");
  };

  EXPECT_EQ(read(R"({"node":"server","key":"ip"})"), ScriptValue(std::string("10.0.0.5")));
  // The envelope's value field is the default returned when the key is absent.
  EXPECT_EQ(read(R"({"node":"page","key":"missing","value":"fallback"})"),
            ScriptValue(std::string("fallback")));
  // With no default given, a missing key reads as an empty string, not as undefined.
  EXPECT_EQ(read(R"({"node":"page","key":"missing"})"), ScriptValue(std::string()));

  // A new key, in Chinese, lands in its section; other lines stay.
  EXPECT_EQ(write(R"({"node":"page","key":"title","value":"排行榜"})"), ScriptValue(true));
  // The UTF-8 text the page wrote reads back unchanged on every platform, whatever bytes the file
  // holds.
  EXPECT_EQ(read(R"({"node":"page","key":"title"})"), ScriptValue(std::string("排行榜")));
#if defined(_WIN32)
  // The profile functions store it in the system's code page (936 here, as on
  // the deployed PCs).
  EXPECT_NE(testing::readFile(config.configPath).find("title=\xC5\xC5\xD0\xD0\xB0\xF1\r\n"),
            std::string::npos);
  // The new key must not disturb the keys around it.
  EXPECT_EQ(read(R"({"node":"server","key":"ip"})"), ScriptValue(std::string("10.0.0.5")));
  EXPECT_EQ(read(R"({"node":"page","key":"theme"})"), ScriptValue(std::string("dark")));
#else
  // Elsewhere the new key is added at the end of its own section and every other line stays byte
  // for byte.
  EXPECT_EQ(testing::readFile(config.configPath),
            "[server]\nip=10.0.0.5\n\n[page]\ntheme=dark\ntitle=排行榜\n");
#endif

  // An empty value, or none at all, removes the key.
  EXPECT_EQ(write(R"({"node":"page","key":"title","value":""})"), ScriptValue(true));
  // The key is gone, so the default comes back, not an empty string.
  EXPECT_EQ(read(R"({"node":"page","key":"title","value":"gone"})"),
            ScriptValue(std::string("gone")));
  // A writeini with no value field at all also removes the key and still answers true.
  EXPECT_EQ(write(R"({"node":"page","key":"theme"})"), ScriptValue(true));
  EXPECT_EQ(read(R"({"node":"page","key":"theme"})"), ScriptValue(std::string()));
#if defined(_WIN32)
  EXPECT_EQ(testing::readFile(config.configPath).find("title"), std::string::npos);
  EXPECT_EQ(testing::readFile(config.configPath).find("theme"), std::string::npos);
  EXPECT_EQ(read(R"({"node":"server","key":"ip"})"), ScriptValue(std::string("10.0.0.5")));
#else
  // Removing both keys leaves the [page] header in place, now empty.
  EXPECT_EQ(testing::readFile(config.configPath), "[server]\nip=10.0.0.5\n\n[page]\n");
#endif

  // A value longer than the read buffer comes back cut to it.
  const std::string longValue(20000, 'x');
  // 20000 characters, so the value is longer than one read can return.
  EXPECT_EQ(write(R"({"node":"page","key":"long","value":")" + longValue + "\"}"),
            ScriptValue(true));
  // The write keeps the full value; only the read is cut, to kIniReadBufferSize - 1 characters.
  EXPECT_EQ(read(R"({"node":"page","key":"long"})"),
            ScriptValue(std::string(kIniReadBufferSize - 1, 'x')));

  // A file that cannot be written answers false.
  config.configPath = dir.file("no-such-folder/config.ini");
  // The folder does not exist, so the write fails and the page gets false rather than an error.
  EXPECT_EQ(write(R"({"node":"page","key":"k","value":"v"})"), ScriptValue(false));
}

}  // namespace
}  // namespace orvane
