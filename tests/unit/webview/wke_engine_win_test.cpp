// node.dll loaded and its exports resolved: a missing DLL or export is a
// result that names what is missing.

#include "webview/wke_engine_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace orvane::wke {
namespace {

std::string programFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path);
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

std::string systemFolder() {
  char path[MAX_PATH] = {};
  GetSystemDirectoryA(path, MAX_PATH);
  return std::string(path) + "\\";
}

TEST(WkeEngine, TheTestEngineResolvesEveryExport) {
  const EngineLoad load = loadEngine(programFolder() + "node.dll");
  ASSERT_TRUE(load.engine) << load.failure;
  EXPECT_TRUE(load.failure.empty());
  const Api& api = load.engine->api;
  EXPECT_NE(api.wkeCreateWebView, nullptr);
  EXPECT_NE(api.jsStringW, nullptr);
  // The optional one, which this engine has too.
  EXPECT_NE(api.wkeLoadHtmlWithBaseUrl, nullptr);
  // Typed as the engine declares them: a call goes through.
  EXPECT_EQ(api.jsToInt(nullptr, api.jsInt(-42)), -42);
}

TEST(WkeEngine, AMissingDllNamesItsPathAndTheSystemsReason) {
  const std::string path = programFolder() + "absent\\node.dll";
  const EngineLoad load = loadEngine(path);
  EXPECT_FALSE(load.engine);
  EXPECT_NE(load.failure.find("node.dll 载入失败:" + path), std::string::npos) << load.failure;
  // ERROR_MOD_NOT_FOUND.
  EXPECT_NE(load.failure.find("错误码:126"), std::string::npos) << load.failure;
}

TEST(WkeEngine, ADllWithoutTheExportsNamesEveryMissingOneAndIsLetGo) {
  // A DLL that is no engine at all.
  const std::string path = systemFolder() + "version.dll";
  const bool loadedBefore = GetModuleHandleA("version.dll") != nullptr;
  const EngineLoad load = loadEngine(path);
  EXPECT_FALSE(load.engine);
  for (const char* name : {"wkeIsInitialize", "wkeInitialize", "wkeCreateWebView",
                           "wkeOnPaintUpdated", "wkeJsBindFunction", "jsStringW"}) {
    EXPECT_NE(load.failure.find(name), std::string::npos) << name << " in " << load.failure;
  }
  // Optional exports are not asked for.
  EXPECT_EQ(load.failure.find("wkeLoadHtmlWithBaseUrl"), std::string::npos);
  EXPECT_EQ(load.failure.rfind("node.dll 缺少函数:", 0), 0u) << load.failure;
  if (!loadedBefore) {
    EXPECT_EQ(GetModuleHandleA("version.dll"), nullptr) << "not let go";
  }
}

TEST(WkeEngine, TheProcessKeepsOneEnginePerPath) {
  const std::string path = programFolder() + "node.dll";
  const EngineLoad first = processEngine(path);
  const EngineLoad second = processEngine(path);
  ASSERT_TRUE(first.engine);
  EXPECT_EQ(first.engine, second.engine);
  // A failure is not kept: the next call tries again.
  EXPECT_FALSE(processEngine(programFolder() + "absent\\node.dll").engine);
}

}  // namespace
}  // namespace orvane::wke
