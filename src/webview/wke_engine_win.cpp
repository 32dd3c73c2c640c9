/*
 * Loads the engine DLL from one exact path, fills the typed Api table with every export the
 * program calls, and turns a missing DLL or export into failure text instead of a crash. A
 * Resolver wraps GetProcAddress and collects the names it cannot find. resolveAll runs it over
 * each slot, treating the two start functions as alternatives and the base-URL HTML loader as
 * optional. loadEngine frees the DLL again when any required name is missing. processEngine puts a
 * per-path cache, guarded by a mutex, in front of loadEngine and keeps only loads that succeeded.
 */
#include "webview/wke_engine_win.h"

#include <map>
#include <mutex>
#include <vector>

#include "sys/wide_text_win.h"

namespace orvane::wke {

namespace {

// Resolves one export into its typed slot, or notes it as missing.
class Resolver {
 public:
  explicit Resolver(HMODULE module) : module_(module) {}

  // A null slot only records its name, so resolveAll keeps going and one failure text lists every
  // absent export, not just the first.
  template <typename Function>
  void require(Function& slot, const char* name) {
    slot = find<Function>(name);
    if (slot == nullptr) missing_.push_back(name);
  }

  // Records nothing when the export is absent, so callers use it for optional exports or
  // alternatives and decide for themselves what counts as missing.
  template <typename Function>
  Function find(const char* name) const {
    // An export is an address; the table gives it the type the engine's
    // interface declares.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }

  void noteMissing(const std::string& what) { missing_.push_back(what); }
  const std::vector<std::string>& missing() const { return missing_; }

 private:
  HMODULE module_;
  std::vector<std::string> missing_;
};

void resolveAll(Resolver& r, Api& api) {
  r.require(api.wkeIsInitialize, "wkeIsInitialize");
  // Either start serves; the engine's own loader uses the second.
  api.wkeInitialize = r.find<decltype(api.wkeInitialize)>("wkeInitialize");
  api.wkeInitializeEx = r.find<decltype(api.wkeInitializeEx)>("wkeInitializeEx");
  // Only the lack of both counts as missing, and the name reported is then "wkeInitialize".
  if (api.wkeInitialize == nullptr && api.wkeInitializeEx == nullptr) {
    r.noteMissing("wkeInitialize");
  }

  r.require(api.wkeCreateWebView, "wkeCreateWebView");
  r.require(api.wkeDestroyWebView, "wkeDestroyWebView");
  r.require(api.wkeSetHandle, "wkeSetHandle");

  r.require(api.wkeSetTransparent, "wkeSetTransparent");
  r.require(api.wkeResize, "wkeResize");
  r.require(api.wkeOnPaintUpdated, "wkeOnPaintUpdated");
  r.require(api.wkeRepaintIfNeeded, "wkeRepaintIfNeeded");
  r.require(api.wkeGetViewDC, "wkeGetViewDC");

  r.require(api.wkeFireKeyDownEvent, "wkeFireKeyDownEvent");
  r.require(api.wkeFireKeyUpEvent, "wkeFireKeyUpEvent");
  r.require(api.wkeFireKeyPressEvent, "wkeFireKeyPressEvent");
  r.require(api.wkeFireMouseEvent, "wkeFireMouseEvent");
  r.require(api.wkeFireContextMenuEvent, "wkeFireContextMenuEvent");
  r.require(api.wkeFireMouseWheelEvent, "wkeFireMouseWheelEvent");
  r.require(api.wkeFireWindowsMessage, "wkeFireWindowsMessage");
  r.require(api.wkeSetFocus, "wkeSetFocus");
  r.require(api.wkeKillFocus, "wkeKillFocus");
  r.require(api.wkeGetCaretRect, "wkeGetCaretRect");

  r.require(api.wkeLoadW, "wkeLoadW");
  r.require(api.wkeLoadHTMLW, "wkeLoadHTMLW");
  // Newer engines only; without it the program's document has no base.
  api.wkeLoadHtmlWithBaseUrl =
      r.find<decltype(api.wkeLoadHtmlWithBaseUrl)>("wkeLoadHtmlWithBaseUrl");
  r.require(api.wkeOnLoadingFinish, "wkeOnLoadingFinish");

  r.require(api.wkeOnConsole, "wkeOnConsole");
  r.require(api.wkeSetLocalStorageFullPath, "wkeSetLocalStorageFullPath");
  r.require(api.wkeSetDebugConfig, "wkeSetDebugConfig");

  r.require(api.wkeJsBindFunction, "wkeJsBindFunction");
  r.require(api.wkeGlobalExec, "wkeGlobalExec");
  r.require(api.wkeRunJSW, "wkeRunJSW");
  r.require(api.wkeGetStringW, "wkeGetStringW");
  r.require(api.jsArgCount, "jsArgCount");
  r.require(api.jsArg, "jsArg");
  r.require(api.jsGetGlobal, "jsGetGlobal");
  r.require(api.jsGet, "jsGet");
  r.require(api.jsIsObject, "jsIsObject");
  r.require(api.jsIsString, "jsIsString");
  r.require(api.jsToTempStringW, "jsToTempStringW");
  r.require(api.jsToInt, "jsToInt");
  r.require(api.jsUndefined, "jsUndefined");
  r.require(api.jsFalse, "jsFalse");
  r.require(api.jsInt, "jsInt");
  r.require(api.jsBoolean, "jsBoolean");
  r.require(api.jsStringW, "jsStringW");
}

// Names are separated by a bare comma: {"jsArg","jsInt"} gives "jsArg,jsInt", and an empty list
// gives an empty string.
std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    if (!text.empty()) text += ",";
    text += name;
  }
  return text;
}

}  // namespace

EngineLoad loadEngine(const std::string& dllPath) {
  // Only the named file: a node.dll elsewhere on the search path is not
  // the deployer's engine. Libraries it needs itself are looked for in its
  // folder first.
  HMODULE module =
      LoadLibraryExW(text::toWide(dllPath).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    // Read at once, before any other call can overwrite the thread's last error.
    const DWORD error = GetLastError();
    return {nullptr, std::string(kEngineFileName) + " 载入失败:" + dllPath +
                         " 错误码:" + std::to_string(error)};
  }
  // The table is filled in place inside the shared Engine; on failure that object is simply
  // dropped with the returned null.
  auto engine = std::make_shared<Engine>();
  engine->module = module;
  Resolver resolver(module);
  resolveAll(resolver, engine->api);
  if (!resolver.missing().empty()) {
    // A failed load keeps no module mapped; the table just filled points into it and is discarded
    // with the engine.
    FreeLibrary(module);
    return {nullptr, std::string(kEngineFileName) + " 缺少函数:" + joined(resolver.missing()) +
                         " (" + dllPath + ")"};
  }
  return {std::move(engine), {}};
}

EngineLoad processEngine(const std::string& dllPath) {
  static std::mutex mutex;
  // Heap-allocated and never deleted, so the map is not torn down at process exit and cached
  // engines stay reachable for late callers.
  static auto* loaded = new std::map<std::string, std::shared_ptr<const Engine>>;
  // The lock is held across loadEngine, so two threads asking for the same path at once load the
  // DLL once: the second finds the first's entry.
  std::lock_guard lock(mutex);
  const auto found = loaded->find(dllPath);
  if (found != loaded->end()) return {found->second, {}};
  EngineLoad load = loadEngine(dllPath);
  // Only a success is cached; a failed path is loaded afresh on the next call.
  if (load.engine) (*loaded)[dllPath] = load.engine;
  return load;
}

}  // namespace orvane::wke
