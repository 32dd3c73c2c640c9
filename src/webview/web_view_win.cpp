/*
 * Binds one view of the wke engine to a host window and passes the engine's events on to the
 * program's handlers. bind starts the engine once, creates the view, marks the window with
 * kWebViewProperty, subclasses its procedure, registers the console and loading-finished callbacks
 * and binds each stored function. unbindState undoes the window changes, destroys the view and
 * drops the handlers. Everything lives in a shared State: engine callbacks get a raw State
 * pointer, while bound page functions reach it through a process-lifetime slot that holds a weak
 * pointer. load and loadHtml record which kind of document was asked for last, so onLoadingFinish
 * can skip the program's own document.
 */
#include "webview/web_view_win.h"

#include <exception>
#include <optional>
#include <utility>

#include "sys/wide_text_win.h"
#include "webview/main_window.h"
#include "webview/web_view_win_state.h"
#include "webview/web_view_window_win.h"
#include "webview/win_window_host.h"

namespace orvane {

namespace {

using State = WkeWebView::State;

// Engine text, NUL-terminated; none gives empty text.
std::string utf8(const wchar_t* units) {
  return units != nullptr ? text::fromWide(units) : std::string();
}

std::string engineText(const wke::Api& api, wke::String value) {
  // A null engine string gives empty text; otherwise the wide text from wkeGetStringW is converted
  // to UTF-8.
  return value != nullptr ? utf8(api.wkeGetStringW(value)) : std::string();
}

// Engine callbacks run inside the engine: nothing may escape them.
template <typename Call>
void guarded(Call&& call) noexcept {
  // Every exception is swallowed, so a throwing handler leaves whatever result was set before it;
  // in callBoundFunction the value stays ScriptUndefined.
  try {
    call();
  } catch (...) {
  }
}

// --- bound page functions -------------------------------------------------------

// The engine keeps a bound function for the rest of the process; its
// parameter is this slot, which outlives every view and finds the function
// of the view bound now.
struct FunctionSlot {
  std::string name;
  const wke::Api* api = nullptr;  // the process's engine, never unloaded
  std::weak_ptr<State> owner;
};

FunctionSlot& slotFor(const std::string& name) {
  // Allocated and never deleted, so the slots stay in place for the engine for the whole process.
  // Each name's slot is heap-owned, so its address stays stable when other names are added.
  static auto* slots = new std::map<std::string, std::unique_ptr<FunctionSlot>>;
  auto& slot = (*slots)[name];
  if (!slot) slot = std::make_unique<FunctionSlot>(FunctionSlot{name, nullptr, {}});
  return *slot;
}

// The engine's bindings made so far, by name.
std::map<std::string, bool>& engineBindings() {
  // Maps each name to whether wkeJsBindFunction has already been called for it; also never
  // deleted.
  static auto* names = new std::map<std::string, bool>;
  return *names;
}

std::optional<std::string> stringProperty(const wke::Api& api, wke::ExecState state,
                                          wke::JsValue object, const char* name) {
  // Gives nullopt when `object` is not an object or the property is not a string, so a page
  // without a readable location gets no origin.
  if (!api.jsIsObject(object)) return std::nullopt;
  const wke::JsValue value = api.jsGet(state, object, name);
  if (!api.jsIsString(value)) return std::nullopt;
  return utf8(api.jsToTempStringW(state, value));
}

// "scheme://host:port" of an absolute address, as written there; empty for
// an address without one ("about:blank").
std::string originOfAddress(std::string_view address) {
  const std::size_t scheme = address.find("://");
  if (scheme == std::string_view::npos || scheme == 0) return {};
  const std::size_t start = scheme + 3;
  std::size_t end = address.find_first_of("/?#", start);
  if (end == std::string_view::npos) end = address.size();
  std::string_view authority = address.substr(start, end - start);
  const std::size_t user = authority.rfind('@');
  if (user != std::string_view::npos) authority.remove_prefix(user + 1);
  if (authority.empty()) return {};
  return std::string(address.substr(0, start)) + std::string(authority);
}

// Who calls: the calling document's own address, read through the script
// API from its execution state (not from anything the page passes), and
// whether it is the top-level document.
void describeCaller(const wke::Api& api, wke::ExecState state, ScriptCall& call) {
  // An unreadable location.href gives an empty origin and topFrame false.
  const std::optional<std::string> own =
      stringProperty(api, state, api.jsGetGlobal(state, "location"), "href");
  call.origin = originOfAddress(own.value_or(std::string()));
  const wke::JsValue top = api.jsGetGlobal(state, "top");
  const std::optional<std::string> topHref =
      api.jsIsObject(top) ? stringProperty(api, state, api.jsGet(state, top, "location"), "href")
                          : std::nullopt;
  // The top document of another origin cannot be read, so a frame inside a
  // foreign page is never taken for the top-level document.
  call.topFrame = own.has_value() && topHref.has_value() && *topHref == *own;
}

wke::JsValue toEngineValue(const wke::Api& api, wke::ExecState state, const ScriptValue& value) {
  // Only bool, int32 and string are converted; any other alternative, such as ScriptUndefined,
  // becomes undefined.
  if (const bool* flag = std::get_if<bool>(&value)) {
    return *flag ? api.jsBoolean(true) : api.jsFalse();
  }
  if (const std::int32_t* number = std::get_if<std::int32_t>(&value)) return api.jsInt(*number);
  if (const std::string* textValue = std::get_if<std::string>(&value)) {
    return api.jsStringW(state, text::toWide(*textValue).c_str());
  }
  return api.jsUndefined();
}

wke::JsValue ORVANE_WKE_CALL callBoundFunction(wke::ExecState state, void* param) {
  // `param` is the slot registered in bindWithEngine. The call returns undefined when the owning
  // view is gone or unbound, or when no function is stored under the name. Only the first argument
  // is read.
  auto& slot = *static_cast<FunctionSlot*>(param);
  const wke::Api& api = *slot.api;
  // The lock keeps State alive through the call even if the function unbinds the view.
  const std::shared_ptr<State> owner = slot.owner.lock();
  if (!owner || !owner->bound) return api.jsUndefined();
  const auto found = owner->functions.find(slot.name);
  if (found == owner->functions.end() || !found->second) return api.jsUndefined();
  // Copied before the engine is asked anything else: its text is temporary.
  ScriptCall call;
  // A call without an argument has empty text.
  if (api.jsArgCount(state) > 0)
    call.argument = utf8(api.jsToTempStringW(state, api.jsArg(state, 0)));
  describeCaller(api, state, call);
  // A copy: the function may rebind or unbind.
  const WebView::NativeFunction function = found->second;
  ScriptValue value = ScriptUndefined{};
  guarded([&] { value = function(call); });
  return toEngineValue(api, state, value);
}

void bindWithEngine(State& s, const std::string& name) {
  // The slot is retargeted on every bind, so the view bound most recently answers for the name.
  // The engine is asked only the first time for each name, with an argument count of 1.
  FunctionSlot& slot = slotFor(name);
  slot.api = &s.api();
  slot.owner = s.weak_from_this();
  bool& bound = engineBindings()[name];
  if (bound) return;
  bound = true;
  s.api().wkeJsBindFunction(name.c_str(), callBoundFunction, &slot, 1);
}

// --- engine events -------------------------------------------------------------------

void ORVANE_WKE_CALL onConsole(wke::View, void* param, int level, wke::String message,
                               wke::String sourceName, unsigned line, wke::String stackTrace) {
  // `param` is the State given in bind. The handler is copied before it is called, so replacing it
  // from inside does not destroy the running function.
  auto& s = *static_cast<State*>(param);
  if (!s.console) return;
  const wke::Api& api = s.api();
  ConsoleMessage console;
  console.level = level;
  console.message = engineText(api, message);
  console.sourceName = engineText(api, sourceName);
  console.line = line;
  console.stackTrace = engineText(api, stackTrace);
  const WebView::ConsoleHandler handler = s.console;
  guarded([&] { handler(console); });
}

// Whether a loading-finished event is the program's own document's: it
// comes while that document was asked for last, or carries its address
// after a page was asked for already.
bool isProgramDocument(const State& s, const std::string& url) {
  if (s.programDocumentLast) return true;
  return !s.programDocumentAddress.empty() && (url.empty() || url == s.programDocumentAddress);
}

void ORVANE_WKE_CALL onLoadingFinish(wke::View, void* param, wke::String url,
                                     wke::LoadingResult result, wke::String failedReason) {
  auto& s = *static_cast<State*>(param);
  // Nothing is called when no handler is set or the event is the program document's; the result is
  // passed on as an int.
  if (!s.loadFinished || isProgramDocument(s, engineText(s.api(), url))) return;
  const std::string reason = engineText(s.api(), failedReason);
  const WebView::LoadFinishedHandler handler = s.loadFinished;
  guarded([&] { handler(static_cast<int>(result), reason); });
}

// Loads the engine and starts it, once per process, on this (the UI) thread.
bool startEngine(State& s) {
  // A second call with the engine held returns true at once. On failure engineMissing is set and
  // the failure is logged under "WKE"; success clears the flag.
  if (s.engine) return true;
  wke::EngineLoad load = wke::processEngine(s.enginePath);
  if (!load.engine) {
    s.engineMissing = true;
    if (s.log) s.log("WKE", load.failure);
    return false;
  }
  s.engineMissing = false;
  s.engine = std::move(load.engine);
  const wke::Api& api = s.api();
  // Initialises only when the engine is not already initialised, preferring wkeInitialize and
  // falling back to wkeInitializeEx(nullptr).
  if (!api.wkeIsInitialize()) {
    if (api.wkeInitialize != nullptr) {
      api.wkeInitialize();
    } else {
      api.wkeInitializeEx(nullptr);
    }
  }
  wke_window::installTabKeyHook();
  return true;
}

void releaseHandlers(State& s) {
  // Only handlers and functions are dropped; the storage directory, size settings and
  // program-document fields stay.
  s.console = nullptr;
  s.loadFinished = nullptr;
  s.rightDoubleClick = nullptr;
  s.processGone = nullptr;
  s.functions.clear();
}

HWND hostWindowOf(MainWindow& window) {
  // A window that is not a WinWindowHost gives a null handle, which makes bind fail.
  const auto* host = dynamic_cast<const WinWindowHost*>(&window);
  return host != nullptr ? host->windowHandle() : nullptr;
}

}  // namespace

void unbindState(State& s) {
  // `bound` is cleared first, so any message reaching subclassProcedure during teardown goes to
  // DefWindowProcW instead of the view being destroyed.
  if (s.bound) {
    s.bound = false;
    SetWindowLongPtrW(s.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s.previous));
    RemovePropW(s.window, kWebViewProperty);
    const wke::Api& api = s.api();
    api.wkeSetHandle(s.view, nullptr);
    api.wkeDestroyWebView(s.view);
    s.view = nullptr;
    s.window = nullptr;
    s.previous = nullptr;
  }
  releaseHandlers(s);
}

// State is shared so that subclassProcedure and callBoundFunction can hold it past the view's own
// lifetime.
WkeWebView::WkeWebView(std::string enginePath, LogSink log) : state_(std::make_shared<State>()) {
  state_->enginePath = std::move(enginePath);
  state_->log = std::move(log);
}

WkeWebView::~WkeWebView() { unbind(); }

bool WkeWebView::bind(MainWindow& window, bool transparent) {
  State& s = *state_;
  // Every failure check comes before the view is created, so a failed bind leaves the window
  // untouched.
  if (s.bound || window.isDestroyed()) return false;
  HWND hwnd = hostWindowOf(window);
  if (hwnd == nullptr || !IsWindow(hwnd)) return false;
  // One web view per window.
  if (GetPropW(hwnd, kWebViewProperty) != nullptr) return false;
  if (!startEngine(s)) return false;
  const wke::Api& api = s.api();

  const wke::View view = api.wkeCreateWebView();
  if (view == nullptr) return false;
  api.wkeSetHandle(view, hwnd);
  // The callback's parameter is the host window itself, not State.
  api.wkeOnPaintUpdated(view, wke_window::paintUpdated, hwnd);
  if (transparent) {
    api.wkeSetTransparent(view, true);
    const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    // paintUpdated checks WS_EX_LAYERED to choose between UpdateLayeredWindow and plain
    // invalidation.
    SetWindowLongPtrW(hwnd, GWL_EXSTYLE, style | WS_EX_LAYERED);
  } else {
    api.wkeSetTransparent(view, false);
  }

  s.window = hwnd;
  s.view = view;
  // The property is set before subclassing, so the first message routed to subclassProcedure finds
  // the State. Until `bound` is set, those messages get DefWindowProcW.
  SetPropW(hwnd, kWebViewProperty, &s);
  s.previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(wke_window::subclassProcedure)));
  s.bound = true;

  api.wkeOnConsole(view, onConsole, &s);
  api.wkeOnLoadingFinish(view, onLoadingFinish, &s);
  if (!s.storageDirectory.empty()) {
    api.wkeSetLocalStorageFullPath(view, text::toWide(s.storageDirectory).c_str());
  }
  // Functions registered while unbound are bound with the engine or retargeted here.
  for (const auto& entry : s.functions) bindWithEngine(s, entry.first);

  RECT client{};
  GetClientRect(hwnd, &client);
  // The initial size comes from the client area; WM_SIZE in the window glue keeps it current.
  api.wkeResize(view, client.right - client.left, client.bottom - client.top);
  return true;
}

void WkeWebView::unbind() { unbindState(*state_); }

bool WkeWebView::isBound() const { return state_->bound; }

void WkeWebView::setLocalStoragePath(const std::string& directory) {
  State& s = *state_;
  s.storageDirectory = directory;
  // Also stored, so the next bind applies it.
  if (s.bound) s.api().wkeSetLocalStorageFullPath(s.view, text::toWide(directory).c_str());
}

void WkeWebView::setConsoleHandler(ConsoleHandler handler) { state_->console = std::move(handler); }

void WkeWebView::bindFunction(const std::string& name, NativeFunction function) {
  State& s = *state_;
  // A null function removes the name; the engine keeps its binding, and callBoundFunction then
  // returns undefined.
  if (!function) {
    s.functions.erase(name);
    return;
  }
  s.functions[name] = std::move(function);
  if (s.bound) bindWithEngine(s, name);
}

void WkeWebView::setLoadFinishedHandler(LoadFinishedHandler handler) {
  state_->loadFinished = std::move(handler);
}

void WkeWebView::setRightDoubleClickHandler(GestureHandler handler) {
  state_->rightDoubleClick = std::move(handler);
}

void WkeWebView::setProcessGoneHandler(ProcessGoneHandler handler) {
  state_->processGone = std::move(handler);
}

void WkeWebView::load(const std::string& url) {
  State& s = *state_;
  if (!s.bound) return;
  // Only the flag is cleared; the recorded program address stays.
  s.programDocumentLast = false;
  s.api().wkeLoadW(s.view, text::toWide(url).c_str());
}

void WkeWebView::loadHtml(const std::string& html, const std::string& baseUrl) {
  State& s = *state_;
  if (!s.bound) return;
  const wke::Api& api = s.api();
  s.programDocumentLast = true;
  // The base is used only when the engine exports wkeLoadHtmlWithBaseUrl, which takes the HTML as
  // UTF-8. The other path converts it to wide text.
  if (!baseUrl.empty() && api.wkeLoadHtmlWithBaseUrl != nullptr) {
    s.programDocumentAddress = baseUrl;
    api.wkeLoadHtmlWithBaseUrl(s.view, html.c_str(), baseUrl.c_str());
  } else {
    // Without a base the engine gives the document about:blank.
    s.programDocumentAddress = "about:blank";
    api.wkeLoadHTMLW(s.view, text::toWide(html).c_str());
  }
}

void WkeWebView::runScript(const std::string& script) {
  State& s = *state_;
  if (s.bound) s.api().wkeRunJSW(s.view, text::toWide(script).c_str());
}

void WkeWebView::runScriptThen(const std::string& script, ScriptFinished finished) {
  // Held: the script may end the view (the page's "close").
  const std::shared_ptr<State> keep = state_;
  runScript(script);
  if (finished) guarded([&] { finished(); });
}

// The timeout is ignored; the answer is only whether the view is bound.
bool WkeWebView::waitForScriptCapacity(std::chrono::milliseconds) { return state_->bound; }

void WkeWebView::moveToCenter() {
  State& s = *state_;
  if (!s.bound) return;
  RECT frame{};
  GetWindowRect(s.window, &frame);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  // Example: with a work area from 0 to 1920 and a window 800 wide, the left edge becomes (1920 -
  // 800) / 2 = 560. A window larger than the area gets a negative offset.
  if (!GetMonitorInfoW(MonitorFromWindow(s.window, MONITOR_DEFAULTTONEAREST), &monitor)) return;
  const RECT& area = monitor.rcWork;
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  SetWindowPos(s.window, nullptr, area.left + (area.right - area.left - width) / 2,
               area.top + (area.bottom - area.top - height) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Only stored; the window glue reads it on WM_NCHITTEST, as it reads the track sizes on
// WM_GETMINMAXINFO.
void WkeWebView::setResizable(bool resizable) { state_->resizable = resizable; }

void WkeWebView::setMinTrackSize(int width, int height) { state_->minTrack = {width, height}; }

void WkeWebView::setMaxTrackSize(int width, int height) { state_->maxTrack = {width, height}; }

void WkeWebView::showDevTools(const std::string& inspectorPage) {
  State& s = *state_;
  if (s.bound) s.api().wkeSetDebugConfig(s.view, "showDevTools", inspectorPage.c_str());
}

bool WkeWebView::engineMissing() const { return state_->engineMissing; }

// Null while unbound, even though unbindState also clears the view.
wke::View WkeWebView::engineView() const { return state_->bound ? state_->view : nullptr; }

}  // namespace orvane
