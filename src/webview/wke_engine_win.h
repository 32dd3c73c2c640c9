#pragma once
// node.dll, the deployer's engine, loaded from the run folder at run time.
// Its exports are resolved once into the typed table of wke_api_win.h; a
// missing DLL or export is a result naming what is missing, never a crash.

#include <memory>
#include <string>
#include <string_view>

#include "webview/wke_api_win.h"

namespace orvane::wke {

inline constexpr std::string_view kEngineFileName = "node.dll";

// A loaded engine: the table, and the DLL it points into. The DLL is never
// unloaded: the engine, once started, lives as long as the process.
struct Engine {
  Api api{};
  HMODULE module = nullptr;
};

struct EngineLoad {
  std::shared_ptr<const Engine> engine;  // null on failure
  // One line for the log: the DLL that could not be loaded and why, or the
  // exports it lacks. Empty on success.
  std::string failure;
};

// Loads the DLL at `dllPath` (program text) and resolves every export the
// program calls. On failure the DLL is let go again.
EngineLoad loadEngine(const std::string& dllPath);

// The process's engine at `dllPath`, loaded on the first call for that path
// and kept: later calls give the same engine (the program names one path).
// A failed load is not kept, so the next call tries again.
EngineLoad processEngine(const std::string& dllPath);

}  // namespace orvane::wke
