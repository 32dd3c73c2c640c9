// The maker's library built by this tree, loaded by the program's loader from
// a run folder of the test's own, as the program loads it. On Windows the
// library's texts are code page 936, so what the program hands it and gets
// back goes through that code page at the loader.

#include "app/maker_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <thread>

#include "app/maker_library_null.h"
#include "support/temp_directory.h"
#include "sys/codepage.h"
#include "sys/utf.h"

#if defined(_WIN32)
#include <windows.h>

#include "app/maker_library_win.h"
#include "sys/wide_text_win.h"
#else
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include "app/maker_library_posix.h"
#endif

namespace orvane {
namespace {

using testing::readFile;
using testing::TempDirectory;

#if defined(_WIN32)
// Tests pick expected results per platform with kWindows in ordinary expressions, such as the '?'
// that code page 936 gives, instead of preprocessor branches inside each case.
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// A library opened straight through the system's loader, and one of its
// functions.
class OpenedLibrary {
 public:
  // Opens the library straight through the system, not the program's loader, so exports can be
  // called with their raw C signatures. On failure handle_ stays null and opened() reports false.
  // On POSIX, RTLD_NOW resolves every symbol at load, so unresolved references fail here and not
  // at the first call.
  explicit OpenedLibrary(const std::string& path) {
#if defined(_WIN32)
    handle_ = LoadLibraryW(text::toWide(path).c_str());
#else
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
  }
  // Frees the handle only if it opened; copying is deleted so that the one handle is closed once.
  ~OpenedLibrary() {
#if defined(_WIN32)
    if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
#else
    if (handle_ != nullptr) dlclose(handle_);
#endif
  }
  OpenedLibrary(const OpenedLibrary&) = delete;
  OpenedLibrary& operator=(const OpenedLibrary&) = delete;

  bool opened() const { return handle_ != nullptr; }
  // Looks a name up and casts it to the caller's function pointer type, null when the name is not
  // exported. The cast checks nothing, so the caller must give the export's real signature. On
  // Windows it goes through void* because GetProcAddress returns FARPROC.
  template <typename Function>
  Function function(const char* name) const {
#if defined(_WIN32)
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name)));
#else
    return reinterpret_cast<Function>(dlsym(handle_, name));
#endif
  }

 private:
  void* handle_ = nullptr;
};

// A run folder holding the library under the name the program looks for.
class RunFolder {
 public:
  // Copies the given library into the folder under kMakerLibraryFileName, so
  // makerLibraryPath(config()) finds it where the program would; nullptr leaves the folder without
  // one, for the failure cases. The config is built for a program file "orvane" inside the same
  // folder.
  explicit RunFolder(const char* libraryToCopy) {
    if (libraryToCopy != nullptr) {
      std::filesystem::copy_file(libraryToCopy, dir_.file(std::string(kMakerLibraryFileName)));
    }
    config_ = appConfigFor(dir_.file("orvane"));
  }
  const AppConfig& config() const { return config_; }
  std::string file(const std::string& name) const { return dir_.file(name); }

 private:
  TempDirectory dir_;
  AppConfig config_;
};

// The expected machine name comes from the system's own call, or is empty when that call fails. On
// POSIX, passing size - 1 keeps the buffer's last zero byte even if gethostname truncates without
// ending the string.
std::string hostName() {
#if defined(_WIN32)
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(name, &size)) return {};
  return text::fromWide(std::wstring_view(name, size));
#else
  char name[HOST_NAME_MAX + 1] = {};
  gethostname(name, sizeof name - 1);
  return name;
#endif
}

// Program text as the library gives it back: cleaned of bytes that are not
// UTF-8 and, on Windows, through code page 936 (which turns what it cannot
// hold into '?').
std::string asTheLibraryGivesItBack(const std::string& text) {
  return kWindows ? gbkToUtf8(utf8ToGbk(text)) : text::sanitizeUtf8(text);
}

// Checks both the argument list that updateArguments builds and that runUpdate hands exactly that
// list to the library once. Only mode 1 gives an empty fourth argument; 0, 2 and -1 all give
// "hide".
TEST(UpdateArguments, FollowTheModeAndTheConfiguration) {
  const AppConfig config = appConfigFor("/opt/排行榜 client/orvane");
  const struct {
    int mode;
    const char* fourth;
  } cases[] = {{1, ""}, {0, "hide"}, {2, "hide"}, {-1, "hide"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const UpdateArguments expected{"/opt/排行榜 client/QZUpdate.dat",
                                   "排行榜",
                                   "Quenmere-排行榜",
                                   c.fourth,
                                   std::nullopt,
                                   "temp",
                                   std::nullopt,
                                   "a",
                                   "QZorvane.exe"};
    EXPECT_EQ(updateArguments(config, c.mode), expected);

    // A fresh library for each case, so updates() holds only this case's call.
    NullMakerLibrary library;
    runUpdate(library, config, c.mode);
    ASSERT_EQ(library.updates().size(), 1u);
    EXPECT_EQ(library.updates()[0], expected);
  }
}

// The built library writes each update call as one JSON line to QZUpdate.calls.log in the run
// folder. Reading it back shows that the arguments crossed the loader intact and in call order,
// with the two nullopt arguments as JSON null.
TEST(LoadedMakerLibrary, GivesTheHostNameAndRecordsUpdatesInOrder) {
  RunFolder run(ORVANE_MAKER_LIBRARY);
  LoadedMakerLibrary library(makerLibraryPath(run.config()));
  ASSERT_TRUE(library.loaded());
  EXPECT_EQ(library.machineName(), hostName());

  runUpdate(library, run.config(), kVisibleUpdate);
  runUpdate(library, run.config(), kHiddenUpdate);

  std::istringstream lines(readFile(run.file("QZUpdate.calls.log")));
  std::string line;
  std::vector<nlohmann::json> calls;
  while (std::getline(lines, line)) calls.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(calls.size(), 2u);
  // runDirectory already ends in a separator: the expected first argument appends the file name
  // straight to it.
  const std::string runDirectory = run.config().runDirectory;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(i);
    const nlohmann::json expected = {runDirectory + "QZUpdate.dat",
                                     "排行榜",
                                     "Quenmere-排行榜",
                                     i == 0 ? "" : "hide",
                                     nullptr,
                                     "temp",
                                     nullptr,
                                     "a",
                                     "QZorvane.exe"};
    EXPECT_EQ(calls[i], expected);
  }
}

// The cases cover JSON escaping of quotes, backslashes and control characters, bytes that are not
// UTF-8, and characters code page 936 lacks. In the fourth case the two stray bytes \xff\xfe each
// become one replacement, and the cut-off start of a three-byte sequence \xe6\x8e becomes one
// more: three in all, as '?' on Windows.
TEST(LoadedMakerLibrary, BuildsTheLoginEnvelopeAsValidUtf8Json) {
  RunFolder run(ORVANE_MAKER_LIBRARY);
  LoadedMakerLibrary library(makerLibraryPath(run.config()));
  ASSERT_TRUE(library.loaded());

  const struct {
    std::string uid;
    std::optional<std::string> data;
    nlohmann::json uidRead;
    nlohmann::json dataRead;
  } cases[] = {
      {"WALL-PC", std::nullopt, "WALL-PC", nullptr},
      {"展厅\"大屏\"\\1", std::nullopt, "展厅\"大屏\"\\1", nullptr},
      {"tab\there\nnew\x01line/", "{\"x\":1}", "tab\there\nnew\x01line/", "{\"x\":1}"},
      {"bad\xff\xfe byte \xe6\x8e", "",
       kWindows ? "bad?? byte ?" : "bad\xef\xbf\xbd\xef\xbf\xbd byte \xef\xbf\xbd", ""},
      // Code page 936 holds no Hangul.
      {"展厅한", "한", kWindows ? "展厅?" : "展厅한", kWindows ? "?" : "한"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uid);
    // Missing data comes back as JSON null, while an empty string stays "".
    const std::string text = library.loginText("login", "orvane", c.uid, c.data);
    nlohmann::json envelope;
    ASSERT_NO_THROW(envelope = nlohmann::json::parse(text)) << text;
    EXPECT_EQ(envelope["c"], "login");
    EXPECT_EQ(envelope["a"], "orvane");
    EXPECT_EQ(envelope["uid"], c.uidRead);
    EXPECT_EQ(envelope["data"], c.dataRead);
    EXPECT_EQ(envelope["char"], "utf-8");
    // The server tells the encoding by this exact piece of text.
    EXPECT_NE(text.find("\"char\":\"utf-8\""), std::string::npos);
  }
}

// A fixed seed keeps any failure reproducible. Bytes start at 1 because a zero byte would end the
// C string the library receives. Lengths from 0 to 24 include the empty text.
TEST(LoadedMakerLibrary, AnyBytesComeBackAsTheProgramsOwnUtf8Cleaning) {
  RunFolder run(ORVANE_MAKER_LIBRARY);
  LoadedMakerLibrary library(makerLibraryPath(run.config()));
  ASSERT_TRUE(library.loaded());
  std::mt19937 random(20240105);
  std::uniform_int_distribution<int> byte(1, 255);
  std::uniform_int_distribution<int> length(0, 24);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    for (int i = length(random); i > 0; --i) bytes += static_cast<char>(byte(random));
    const std::string text = library.loginText("c", "a", bytes, bytes);
    nlohmann::json envelope;
    ASSERT_NO_THROW(envelope = nlohmann::json::parse(text)) << text;
    EXPECT_EQ(envelope["uid"], asTheLibraryGivesItBack(bytes));
    EXPECT_EQ(envelope["data"], asTheLibraryGivesItBack(bytes));
  }
}

// The export returns a pointer into storage it keeps. The other thread's 100 calls must not change
// this thread's text, so the comparison reads mine only after that thread has joined. The copy is
// taken first because the text is promised only until this thread calls again.
TEST(MakerLibraryExport, AMessageTextStaysValidUntilTheSameThreadCallsAgain) {
  const OpenedLibrary library(ORVANE_MAKER_LIBRARY);
  ASSERT_TRUE(library.opened());
  using MessageFunction = const char* (*)(const char*, const char*, const char*, const char*);
  const auto message = library.function<MessageFunction>("_fun_msg");
  ASSERT_NE(message, nullptr);

  const char* mine = message("login", "orvane", "first", nullptr);
  const std::string mineCopy = mine;
  // Another thread's calls leave this thread's text alone.
  std::thread([&] {
    for (int i = 0; i < 100; ++i) message("sys", "other", std::to_string(i).c_str(), "x");
  }).join();
  EXPECT_EQ(std::string(mine), mineCopy);
  EXPECT_NE(mineCopy.find("\"uid\":\"first\""), std::string::npos);
}

// Three failures are covered: no file, a library that lacks _fun_update, and a file that is no
// library. Each gives empty results and a problem text. The stub loads, but its functions return
// null, which becomes empty strings. With no update function, runUpdate calls nothing, so no calls
// log appears.
TEST(LoadedMakerLibrary, AMissingLibraryOrFunctionGivesEmptyResultsAndSaysWhy) {
  RunFolder empty(nullptr);
  const std::string missingPath = makerLibraryPath(empty.config());
  LoadedMakerLibrary missing(missingPath);
  EXPECT_FALSE(missing.loaded());
  EXPECT_EQ(missing.machineName(), "");
  EXPECT_EQ(missing.loginText("login", "orvane", "pc", std::nullopt), "");
  runUpdate(missing, empty.config(), kVisibleUpdate);
  // The loader's own reason, after the path (named once).
  if (kWindows) {
    // ERROR_MOD_NOT_FOUND and the system's text for it.
    EXPECT_EQ(missing.problem().rfind("载入失败 " + missingPath + ": error 126 (", 0), 0u)
        << missing.problem();
  } else {
    EXPECT_EQ(missing.problem(), "载入失败 " + missingPath +
                                     ": cannot open shared object file: No such file or directory");
  }

  RunFolder broken(ORVANE_MAKER_STUB_LIBRARY);
  const std::string brokenPath = makerLibraryPath(broken.config());
  LoadedMakerLibrary stub(brokenPath);
  EXPECT_TRUE(stub.loaded());
  EXPECT_EQ(stub.machineName(), "");                                     // null name
  EXPECT_EQ(stub.loginText("login", "orvane", "pc", std::nullopt), "");  // null text
  runUpdate(stub, broken.config(), kHiddenUpdate);  // no update function at all
  EXPECT_FALSE(std::filesystem::exists(broken.file("QZUpdate.calls.log")));
  EXPECT_EQ(stub.problem(), "缺少函数 _fun_update (" + brokenPath + ")");

  // Not a library at all.
  RunFolder garbage(nullptr);
  const std::string garbagePath = makerLibraryPath(garbage.config());
  testing::writeFile(garbagePath, "not a library file");
  LoadedMakerLibrary notLoadable(garbagePath);
  EXPECT_FALSE(notLoadable.loaded());
  EXPECT_EQ(notLoadable.machineName(), "");
  EXPECT_EQ(notLoadable.problem().rfind("载入失败 " + garbagePath + ": ", 0), 0u)
      << notLoadable.problem();
  // The loader's reason must be non-empty, not just the bare prefix.
  EXPECT_GT(notLoadable.problem().size(), ("载入失败 " + garbagePath + ": ").size());

  // The library of this tree has everything.
  RunFolder whole(ORVANE_MAKER_LIBRARY);
  // An empty problem means that every function the loader looks for was found.
  EXPECT_EQ(LoadedMakerLibrary(makerLibraryPath(whole.config())).problem(), "");
}

// The path appears once, and the missing names follow in the order given, joined by commas with no
// spaces.
TEST(MakerLibraryLogLine, NamesThePathOnceAndEveryMissingFunction) {
  EXPECT_EQ(makerLibraryLoadFailure("/run/libcommon.so", "/run/libcommon.so: bad ELF"),
            "载入失败 /run/libcommon.so: bad ELF");
  EXPECT_EQ(makerLibraryLoadFailure("C:\\run\\common.dll", "The module was not found."),
            "载入失败 C:\\run\\common.dll: The module was not found.");
  EXPECT_EQ(makerLibraryMissingFunctions("/run/libcommon.so", {"fun_GetPCName", "_fun_msg"}),
            "缺少函数 fun_GetPCName,_fun_msg (/run/libcommon.so)");
}

}  // namespace
}  // namespace orvane
