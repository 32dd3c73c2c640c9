// The test engine (see wke_test_engine.h): node.dll for test run folders.
// Everything runs on the thread that started the engine, except the HTTP
// fetches, which post their outcome back to the engine's own window.

#include "support/wke_test_engine/wke_test_engine.h"

#include <windows.h>
#include <winhttp.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "webview/wke_api_win.h"

using orvane::wke::ConsoleCallback;
using orvane::wke::ExecState;
using orvane::wke::JsValue;
using orvane::wke::LoadingFinishCallback;
using orvane::wke::NativeFunction;
using orvane::wke::PaintUpdatedCallback;
using orvane::wke::String;
using orvane::wke::View;

// Holds text handed out to callbacks; wkeGetStringW returns a pointer into it, so that pointer
// lives only as long as this object, and the ones made in reportLoad and raiseConsole are locals
// that die when the callback returns.
struct orvane::wke::StringTag {
  std::wstring text;
};

// The state a bound native function or the program's script calls get. callFunction builds a fresh
// one on the stack for each call, and each view keeps one of its own for wkeGlobalExec.
struct orvane::wke::ExecStateTag {
  // Set to the first view by callFunction, so it is null when no view exists.
  ViewTag* view = nullptr;
  std::vector<JsValue> args;
  // A value of 0 carries no tag from 1 to 6, so jsGetGlobal on a state whose global was never set
  // yields undefined.
  JsValue global = 0;
  // What jsToTempStringW gave last: valid until its next call.
  std::wstring temp;
};

// One per wkeCreateWebView, reached through Engine::views by id and deleted by wkeDestroyWebView;
// every export checks a handle against that map before using it.
struct orvane::wke::ViewTag {
  // Taken from Engine::nextViewId, starting at 1 and never reused. Load outcomes carry it, so a
  // fetch that ends after its view was destroyed finds nothing and is dropped.
  int id = 0;
  HWND host = nullptr;
  bool transparent = false;
  int width = 0;
  int height = 0;
  // The memory DC, the DIB section selected into it and the DC's original bitmap, all made by
  // fillSurface; the original goes back into the DC before the other two are deleted.
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ oldBitmap = nullptr;
  // Set by fillSurface and cleared by paintIfDirty just before it calls the paint callback, so a
  // fill made during that callback marks the view again.
  bool dirty = false;
  PaintUpdatedCallback paint = nullptr;
  void* paintParam = nullptr;
  LoadingFinishCallback loadingFinish = nullptr;
  void* loadingFinishParam = nullptr;
  ConsoleCallback console = nullptr;
  void* consoleParam = nullptr;
  // The address last asked for, and that of the document shown: the last
  // one that loaded (a page that calls while a new load is on its way is
  // still the old one).
  std::wstring url;
  // Changes only when a load succeeds; the "call <name> page ..." command reads it as the calling
  // document's address.
  std::wstring shownUrl;
  // While false, a clientJS2(...) script raises a ReferenceError on the console instead of being
  // journaled.
  bool pageLoaded = false;
  // Raised by every load; an outcome stamped with an older number is reported as cancelled.
  unsigned loadGeneration = 0;
  // Owned by the view, with its view pointer aimed back at it; a pointer from wkeGlobalExec dies
  // with the view.
  std::unique_ptr<ExecStateTag> globalExec;
};

namespace {

using ViewTag = orvane::wke::ViewTag;
using ExecStateTag = orvane::wke::ExecStateTag;

// --- text --------------------------------------------------------------------

std::string toUtf8(std::wstring_view text) {
  // Empty input returns at once, so neither conversion call runs with a zero length.
  if (text.empty()) return {};
  // The first call only asks for the size in bytes; the length is passed explicitly, so no
  // terminating null is counted and the second call fills exactly that many bytes.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

std::wstring toWide(std::string_view text) {
  if (text.empty()) return {};
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

// A null pointer is journaled as "(null)" rather than converted.
std::string text(const wchar_t* wide) { return wide != nullptr ? toUtf8(wide) : "(null)"; }

// Strips spaces, tabs, line breaks and semicolons from both ends: " return 5;\r\n" becomes "return
// 5".
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' ||
                        s.front() == '\n' || s.front() == ';')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' ||
                        s.back() == '\n' || s.back() == ';')) {
    s.remove_suffix(1);
  }
  return s;
}

// --- the engine's state ---------------------------------------------------------

struct Binding {
  NativeFunction function = nullptr;
  void* param = nullptr;
};

// The one engine per process. recordMutex guards only record and recordText; the rest is used from
// the engine's own thread.
struct Engine {
  std::mutex recordMutex;
  // Every noted line since the last testEngineClearRecord, kept in memory whether or not a journal
  // file is written.
  std::vector<std::string> record;
  // The buffer behind testEngineRecord's pointer, rebuilt on each call.
  std::string recordText;
  std::wstring folder;  // of node.dll, with a trailing backslash
  // True only when the journal file already existed when start ran; note then appends every line
  // to it.
  bool journal = false;

  bool initialized = false;
  // The message-only window that receives load outcomes from the fetch threads, repaint requests
  // and the commands timer.
  HWND window = nullptr;
  int nextViewId = 1;
  // Ordered by id, so firstView is always the view with the lowest live id.
  std::map<int, ViewTag*> views;
  // By name; binding the same name again replaces the earlier function and parameter.
  std::map<std::string, Binding> bindings;
  std::uint32_t color = orvane::test_engine::kDefaultColor;
  // What every wkeFire* export returns; testEngineSetHandled changes it.
  bool handled = true;

  // Script values: strings and objects live until the process ends.
  std::vector<std::wstring> strings;
  // A string or object JsValue's payload indexes these vectors; nothing is ever removed, so every
  // index stays valid.
  std::vector<std::map<std::string, JsValue>> objects;

  // The buffer behind testEngineCall's pointer, valid until its next call.
  std::string describeText;
  // Bytes of the commands file already consumed; only whole lines ending in a line break move it.
  long long commandsOffset = 0;
  bool pollingCommands = false;
};

// The first call creates the engine; function-local static initialization happens once even across
// threads.
Engine& engine() {
  static Engine* instance = new Engine;  // outlives every caller
  return *instance;
}

// Appends to the in-memory record under the lock, then, when journaling, opens the journal,
// appends and closes it for every line, so a reader sees each line at once; the shared access
// flags let it read meanwhile.
void note(const std::string& line) {
  Engine& e = engine();
  std::lock_guard lock(e.recordMutex);
  e.record.push_back(line);
  if (!e.journal) return;
  const std::wstring path = e.folder + toWide(orvane::test_engine::kJournalFileName);
  // OPEN_ALWAYS makes the file again if it was removed, and FILE_APPEND_DATA writes at its end.
  HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // When the journal can't be opened the line is kept only in memory.
  if (file == INVALID_HANDLE_VALUE) return;
  // One journal line per record: a line break inside one (an HTML document
  // given whole) is written as a backslash and "n".
  std::string data;
  for (const char c : line) {
    if (c == '\n') {
      data += "\\n";
    } else if (c != '\r') {
      data += c;
    }
  }
  data += "\n";
  DWORD written = 0;
  WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
  CloseHandle(file);
}

// --- script values ---------------------------------------------------------------

enum Tag : std::uint64_t { kUndefined = 1, kNull, kBool, kInt, kString, kObject };

// The tag goes in the upper 32 bits and the payload in the lower: kInt (4) with 7 gives
// 0x0000000400000007.
JsValue makeValue(Tag tag, std::uint32_t payload) {
  return static_cast<JsValue>((static_cast<std::uint64_t>(tag) << 32) | payload);
}
Tag tagOf(JsValue v) { return static_cast<Tag>(static_cast<std::uint64_t>(v) >> 32); }
std::uint32_t payloadOf(JsValue v) { return static_cast<std::uint32_t>(v); }

// Every call adds a new entry, even for text already stored.
JsValue stringValue(std::wstring s) {
  Engine& e = engine();
  e.strings.push_back(std::move(s));
  return makeValue(kString, static_cast<std::uint32_t>(e.strings.size() - 1));
}

JsValue objectValue(std::map<std::string, JsValue> properties) {
  Engine& e = engine();
  e.objects.push_back(std::move(properties));
  return makeValue(kObject, static_cast<std::uint32_t>(e.objects.size() - 1));
}

// Turns a value into the text a script would show, as jsToTempStringW hands it out; an int payload
// of 0xFFFFFFFF reads back as "-1".
std::wstring valueText(JsValue v) {
  switch (tagOf(v)) {
    case kNull:
      return L"null";
    case kBool:
      return payloadOf(v) != 0 ? L"true" : L"false";
    case kInt:
      return std::to_wstring(static_cast<std::int32_t>(payloadOf(v)));
    case kString:
      return engine().strings.at(payloadOf(v));
    case kObject:
      return L"[object Object]";
    case kUndefined:
      break;
  }
  return L"undefined";
}

// The typed form used for call results in the journal, such as "int:5", "string:ok", "object" or
// "undefined".
std::string describe(JsValue v) {
  switch (tagOf(v)) {
    case kNull:
      return "null";
    case kBool:
      return payloadOf(v) != 0 ? "true" : "false";
    case kInt:
      return "int:" + std::to_string(static_cast<std::int32_t>(payloadOf(v)));
    case kString:
      return "string:" + toUtf8(engine().strings.at(payloadOf(v)));
    case kObject:
      return "object";
    case kUndefined:
      break;
  }
  return "undefined";
}

// The global object of a document at `href`; `topHref` as testEngineCall
// takes it.
JsValue documentGlobal(const std::wstring& href, const char* topHref) {
  // Builds { location: { href }, top: ... } from script objects; jsGet reads it through
  // jsGetGlobal.
  const JsValue location = objectValue({{"href", stringValue(href)}});
  JsValue top = 0;
  // With no topHref the document is its own top and both share one location object; an empty one
  // gives a top without location, so reading top.location yields undefined; any other text becomes
  // top's own href.
  if (topHref == nullptr) {
    top = objectValue({{"location", location}});
  } else if (*topHref == '\0') {
    top = objectValue({});  // another origin: nothing readable
  } else {
    top = objectValue({{"location", objectValue({{"href", stringValue(toWide(topHref))}})}});
  }
  return objectValue({{"location", location}, {"top", top}});
}

// --- painting ------------------------------------------------------------------

void releaseSurface(ViewTag& v) {
  // Does nothing while no surface exists. The original bitmap is put back first because GDI won't
  // delete a bitmap still selected into a DC.
  if (v.dc == nullptr) return;
  SelectObject(v.dc, v.oldBitmap);
  DeleteObject(v.bitmap);
  DeleteDC(v.dc);
  v.dc = nullptr;
  v.bitmap = nullptr;
}

// Rebuilds the surface at the view's current size, filled with the engine color. A size of zero or
// less is made 1, so wkeResize(0, 0) still yields a 1x1 DC.
void fillSurface(ViewTag& v) {
  releaseSurface(v);
  const int width = v.width > 0 ? v.width : 1;
  const int height = v.height > 0 ? v.height : 1;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height makes the DIB top-down, with its first row at the top.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  v.dc = CreateCompatibleDC(nullptr);
  v.bitmap = CreateDIBSection(v.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  v.oldBitmap = SelectObject(v.dc, v.bitmap);
  const std::uint32_t c = engine().color;
  // Alpha is the color's top byte.
  const std::uint32_t a = c >> 24;
  // Premultiplied BGRA, as layered windows take it.
  const std::uint32_t r = ((c >> 16) & 0xFF) * a / 255;
  const std::uint32_t g = ((c >> 8) & 0xFF) * a / 255;
  const std::uint32_t b = (c & 0xFF) * a / 255;
  const std::uint32_t pixel = (a << 24) | (r << 16) | (g << 8) | b;
  auto* p = static_cast<std::uint32_t*>(bits);
  // When the DIB section could not be made no pixels are written, though the view is still marked
  // dirty.
  if (p != nullptr) {
    for (long i = 0; i < static_cast<long>(width) * height; ++i) p[i] = pixel;
  }
  // Flushes pending GDI work before the paint callback reads the DC.
  GdiFlush();
  v.dirty = true;
}

// Hands the paint callback the whole surface at the view's size from origin 0,0, and only when a
// fill happened since the last paint.
void paintIfDirty(ViewTag& v) {
  if (!v.dirty || v.dc == nullptr) return;
  v.dirty = false;
  if (v.paint != nullptr) v.paint(&v, v.paintParam, v.dc, 0, 0, v.width, v.height);
}

// Private messages and the timer id on the engine window, in the WM_APP range so they don't
// collide with system messages.
constexpr UINT kLoadedMessage = WM_APP + 1;
constexpr UINT kRepaintMessage = WM_APP + 2;
constexpr UINT_PTR kCommandsTimer = 1;

// Posted rather than called, so the paint callback runs from the message loop after the caller,
// such as wkeResize, has returned; before start there is no window and nothing is posted.
void scheduleRepaint() {
  if (engine().window != nullptr) PostMessageW(engine().window, kRepaintMessage, 0, 0);
}

// --- loading ---------------------------------------------------------------------

struct LoadOutcome {
  // Made on the heap by startLoad or loadDocument and passed to the engine window as a message's
  // lParam; finishLoad takes ownership from there.
  int viewId = 0;
  unsigned generation = 0;
  std::wstring url;
  DWORD status = 0;  // HTTP status, 0 when the request failed
  DWORD error = 0;
};

// Runs on a worker thread and blocks; it only learns the status code, reading no body. Any failing
// step leaves status 0 and, where a call failed, its error code.
void fetch(LoadOutcome& outcome) {
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  wchar_t host[256] = {};
  wchar_t path[2048] = {};
  parts.lpszHostName = host;
  parts.dwHostNameLength = 256;
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = 2048;
  if (!WinHttpCrackUrl(outcome.url.c_str(), 0, 0, &parts)) {
    outcome.error = GetLastError();
    return;
  }
  // A session of its own for each fetch, with no proxy.
  HINTERNET session = WinHttpOpen(L"orvane-test-engine", WINHTTP_ACCESS_TYPE_NO_PROXY,
                                  WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  // Each handle is made only when the one before exists, so one failure leaves the rest null and
  // falls to the error branch.
  HINTERNET connection = session ? WinHttpConnect(session, host, parts.nPort, 0) : nullptr;
  HINTERNET request =
      connection
          ? WinHttpOpenRequest(connection, L"GET", path, nullptr, WINHTTP_NO_REFERER,
                               WINHTTP_DEFAULT_ACCEPT_TYPES,
                               parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0)
          : nullptr;
  // Five-second limits, in milliseconds, for name resolution, connecting, sending and receiving,
  // so a dead server fails within seconds.
  if (request != nullptr) WinHttpSetTimeouts(request, 5000, 5000, 5000, 5000);
  if (request != nullptr &&
      WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0,
                         0) &&
      WinHttpReceiveResponse(request, nullptr)) {
    DWORD status = 0;
    DWORD size = sizeof status;
    // Any status is stored here; finishLoad decides which count as success. When the query fails,
    // status stays 0 with error 0 and finishLoad reports "net error 0".
    if (WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                            WINHTTP_NO_HEADER_INDEX)) {
      outcome.status = status;
    }
  } else {
    outcome.error = GetLastError();
  }
  // Handles close in the reverse order they were opened.
  if (request != nullptr) WinHttpCloseHandle(request);
  if (connection != nullptr) WinHttpCloseHandle(connection);
  if (session != nullptr) WinHttpCloseHandle(session);
}

// Records the address, marks the page unloaded so clientJS2 calls fail until it lands, stamps a
// new generation and fetches on a detached thread.
void startLoad(ViewTag& v, const std::wstring& url) {
  v.url = url;
  v.pageLoaded = false;
  auto outcome = std::make_unique<LoadOutcome>();
  outcome->viewId = v.id;
  outcome->generation = ++v.loadGeneration;
  outcome->url = url;
  HWND window = engine().window;
  std::thread([window, outcome = std::move(outcome)]() mutable {
    fetch(*outcome);
    LoadOutcome* raw = outcome.release();
    // If the post fails the thread deletes the outcome itself, since no one else will receive it.
    if (!PostMessageW(window, kLoadedMessage, 0, reinterpret_cast<LPARAM>(raw))) delete raw;
  }).detach();
}

// Always journals "loaded <address> result:<n> reason:<text>" before calling the view's loading
// callback, if any.
void reportLoad(ViewTag& v, const std::wstring& address, orvane::wke::LoadingResult result,
                const std::string& reason) {
  note("loaded " + toUtf8(address) + " result:" + std::to_string(result) + " reason:" + reason);
  if (v.loadingFinish == nullptr) return;
  orvane::wke::StringTag url{address};
  orvane::wke::StringTag why{toWide(reason)};
  v.loadingFinish(&v, v.loadingFinishParam, &url, result, &why);
}

// Runs on the engine's thread from the loaded message. An outcome for a view destroyed meanwhile
// is dropped without a journal line.
void finishLoad(std::unique_ptr<LoadOutcome> outcome) {
  Engine& e = engine();
  const auto found = e.views.find(outcome->viewId);
  if (found == e.views.end()) return;
  ViewTag& v = *found->second;
  // Load A gets generation 1; if load B gets 2 before A returns, A's outcome is reported cancelled
  // with A's address, and B's is handled normally.
  if (outcome->generation != v.loadGeneration) {
    // A later load replaced it before it finished.
    reportLoad(v, outcome->url, orvane::wke::kLoadingCanceled, "cancelled");
    return;
  }
  // Only 2xx succeeds: 404 fails with reason "HTTP 404", and status 0 fails with "net error
  // <code>".
  const bool ok = outcome->status >= 200 && outcome->status <= 299;
  v.pageLoaded = ok;
  // A failed load keeps the earlier shown address, so "page" calls still come from the old
  // document.
  if (ok) v.shownUrl = v.url;
  const std::string reason =
      ok ? std::string()
         : (outcome->status != 0 ? "HTTP " + std::to_string(outcome->status)
                                 : "net error " + std::to_string(outcome->error));
  reportLoad(v, v.url, ok ? orvane::wke::kLoadingSucceeded : orvane::wke::kLoadingFailed, reason);
}

// --- the page --------------------------------------------------------------------

void raiseConsole(ViewTag& v, int level, const std::wstring& message, const std::wstring& source,
                  unsigned line, const std::wstring& stack) {
  // The journal line carries only the level and the message; the callback also gets the source,
  // line and stack.
  note("console " + std::to_string(level) + " " + toUtf8(message));
  if (v.console == nullptr) return;
  orvane::wke::StringTag m{message};
  orvane::wke::StringTag s{source};
  orvane::wke::StringTag st{stack};
  v.console(&v, v.consoleParam, level, &m, &s, line, &st);
}

// Recognizes a few script forms after trimming and returns undefined for all but "return
// <integer>".
JsValue runScript(ViewTag& v, const std::wstring& script) {
  const std::string whole = toUtf8(script);
  const std::string_view s = trimmed(whole);
  constexpr std::string_view kReturn = "return ";
  constexpr std::string_view kClient = "clientJS2(";
  if (s.substr(0, kReturn.size()) == kReturn) {
    const std::string number(trimmed(s.substr(kReturn.size())));
    char* end = nullptr;
    const long value = std::strtol(number.c_str(), &end, 10);
    // The text after "return " must be a whole integer: "return 42;" gives int 42, "return x"
    // gives undefined.
    if (!number.empty() && end != nullptr && *end == '\0') {
      return makeValue(kInt, static_cast<std::uint32_t>(static_cast<std::int32_t>(value)));
    }
    return makeValue(kUndefined, 0);
  }
  // Only this exact text reloads; the reload fetches the last address asked for, not the shown
  // one.
  if (s == "location.reload(true)") {
    note("page reload");
    startLoad(v, v.url);
    return makeValue(kUndefined, 0);
  }
  // The inner text is kept as written: clientJS2('go') journals "clientJS2 'go'".
  if (s.substr(0, kClient.size()) == kClient && s.back() == ')') {
    const std::string_view inner = s.substr(kClient.size(), s.size() - kClient.size() - 1);
    if (v.pageLoaded) {
      note("clientJS2 " + std::string(inner));
    } else {
      raiseConsole(v, 3, L"Uncaught ReferenceError: clientJS2 is not defined", v.url, 1, L"");
    }
    return makeValue(kUndefined, 0);
  }
  // Any other script is journaled untrimmed as "page script ...".
  note("page script " + whole);
  return makeValue(kUndefined, 0);
}

// The view with the lowest id, or null when none exists.
ViewTag* firstView() {
  Engine& e = engine();
  return e.views.empty() ? nullptr : e.views.begin()->second;
}

// Calls a function bound by wkeJsBindFunction as the page would. A null name looks up the empty
// name; a name never bound gives "unbound". A null argument means no arguments, otherwise one
// string argument.
std::string callFunction(const char* name, const char* argument, const char* href,
                         const char* topHref) {
  Engine& e = engine();
  const auto found = e.bindings.find(name != nullptr ? name : "");
  if (found == e.bindings.end()) return "unbound";
  // Lives only for this call, so pointers from jsToTempStringW on it die when the function
  // returns.
  ExecStateTag state;
  state.view = firstView();
  if (argument != nullptr) state.args.push_back(stringValue(toWide(argument)));
  state.global = documentGlobal(toWide(href != nullptr ? href : ""), topHref);
  const JsValue result = found->second.function(&state, found->second.param);
  return describe(result);
}

// --- commands from a run folder -------------------------------------------------------

void runCommand(const std::string& line) {
  // Verbs are "call <name> <href> <argument>", "run <script>" and "console <level> <message>"; any
  // other verb is ignored.
  Engine& e = engine();
  const std::size_t first = line.find(' ');
  const std::string verb = line.substr(0, first);
  const std::string rest = first == std::string::npos ? std::string() : line.substr(first + 1);
  if (verb == "call") {
    // A call needs two spaces after the verb: "call f page {\"a\": 1}" gives name f, href page and
    // the rest as the argument, spaces included; "call f page" is ignored.
    const std::size_t a = rest.find(' ');
    const std::size_t b = a == std::string::npos ? a : rest.find(' ', a + 1);
    if (b == std::string::npos) return;
    const std::string name = rest.substr(0, a);
    std::string href = rest.substr(a + 1, b - a - 1);
    // "page" stands for the first view's shown address, or empty text when there is no view.
    if (href == "page") {
      ViewTag* v = firstView();
      href = v != nullptr ? toUtf8(v->shownUrl) : std::string();
    }
    const std::string result =
        callFunction(name.c_str(), rest.substr(b + 1).c_str(), href.c_str(), nullptr);
    note("call " + name + " -> " + result);
  } else if (verb == "run") {
    // The page's own script, such as its "location.reload(true)".
    if (ViewTag* v = firstView()) runScript(*v, toWide(rest));
  } else if (verb == "console") {
    const std::size_t a = rest.find(' ');
    // A level that isn't a number reads as 0; with no message after it the message is empty.
    const int level = std::atoi(rest.substr(0, a).c_str());
    const std::wstring message = toWide(a == std::string::npos ? "" : rest.substr(a + 1));
    // Every view gets the message, with its own address as the source.
    for (const auto& [id, v] : e.views) raiseConsole(*v, level, message, v->url, 1, L"");
  }
}

// Runs on each timer tick: reads the commands file from the saved offset to its end and runs every
// complete line in order.
void pollCommands() {
  Engine& e = engine();
  // A command may run a nested message loop (a modal window), whose timer
  // ticks must not run the same lines again.
  if (e.pollingCommands) return;
  e.pollingCommands = true;
  const std::wstring path = e.folder + toWide(orvane::test_engine::kCommandsFileName);
  // A missing commands file reads as nothing, leaving the offset unchanged.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  std::string data;
  if (file != INVALID_HANDLE_VALUE) {
    LARGE_INTEGER offset{};
    offset.QuadPart = e.commandsOffset;
    SetFilePointerEx(file, offset, nullptr, FILE_BEGIN);
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      data.append(buffer, got);
    }
    CloseHandle(file);
  }
  std::size_t start = 0;
  // A last line without its line break is neither run nor counted, so the next tick reads it again
  // once it is complete.
  for (std::size_t end = data.find('\n'); end != std::string::npos; end = data.find('\n', start)) {
    std::string line = data.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Counts the line with its break: "run x\r\n" moves the offset by 7.
    e.commandsOffset += static_cast<long long>(end + 1 - start);
    start = end + 1;
    // Blank lines are consumed but not run.
    if (!line.empty()) runCommand(line);
  }
  e.pollingCommands = false;
}

LRESULT CALLBACK engineWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kLoadedMessage:
      // Takes ownership of the outcome posted by a fetch thread or loadDocument; it is deleted
      // once finishLoad returns.
      finishLoad(std::unique_ptr<LoadOutcome>(reinterpret_cast<LoadOutcome*>(lParam)));
      return 0;
    case kRepaintMessage: {
      // A copy: a paint handler may destroy a view.
      std::vector<int> ids;
      for (const auto& entry : engine().views) ids.push_back(entry.first);
      for (const int id : ids) {
        // Each id is looked up again, so a view destroyed by an earlier paint is skipped.
        const auto found = engine().views.find(id);
        if (found != engine().views.end()) paintIfDirty(*found->second);
      }
      return 0;
    }
    case WM_TIMER:
      // Only the commands timer is handled; other timer ids are swallowed.
      if (wParam == kCommandsTimer) pollCommands();
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

// Looks up the module that holds engine() by that function's address, so the folder is node.dll's
// rather than the executable's; the reference count is left unchanged. Without any backslash in
// the path the result is empty.
std::wstring moduleFolder() {
  HMODULE self = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&engine), &self);
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(self, path, MAX_PATH);
  std::wstring folder(path);
  // Keeps the trailing backslash, so file names can be appended directly.
  folder.erase(folder.find_last_of(L'\\') + 1);
  return folder;
}

bool fileExists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Runs once per process. Journaling is on only when the journal file exists at this moment, and
// the commands timer fires every 50 ms when either file exists.
void start() {
  Engine& e = engine();
  if (e.initialized) return;
  e.initialized = true;
  e.folder = moduleFolder();
  e.journal = fileExists(e.folder + toWide(orvane::test_engine::kJournalFileName));
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = engineWindowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"OrvaneTestEngine";
  RegisterClassW(&windowClass);
  // HWND_MESSAGE makes a window that is never shown and only receives posted messages and timer
  // ticks on this thread.
  e.window = CreateWindowExW(0, L"OrvaneTestEngine", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
  if (fileExists(e.folder + toWide(orvane::test_engine::kCommandsFileName)) || e.journal) {
    SetTimer(e.window, kCommandsTimer, 50, nullptr);
  }
}

// Accepts a handle only if it is still in the views map, so a destroyed or foreign handle gives
// null and every export then does nothing beyond its journal line.
ViewTag* live(View view) {
  for (const auto& entry : engine().views) {
    if (entry.second == view) return view;
  }
  return nullptr;
}

std::string flag(bool b) { return b ? "1" : "0"; }

}  // namespace

// --- the wke exports ---------------------------------------------------------------------

#define EXPORT extern "C" __declspec(dllexport)

// True only after wkeInitialize or wkeInitializeEx has run.
EXPORT bool ORVANE_WKE_CALL wkeIsInitialize() {
  note("wkeIsInitialize");
  return engine().initialized;
}

EXPORT void ORVANE_WKE_CALL wkeInitialize() {
  note("wkeInitialize");
  start();
}

EXPORT void ORVANE_WKE_CALL wkeInitializeEx(const void*) {
  note("wkeInitializeEx");
  start();
}

// Works before initialization too, though load outcomes and repaints are then posted to no window.
EXPORT View ORVANE_WKE_CALL wkeCreateWebView() {
  Engine& e = engine();
  auto* v = new ViewTag;
  v->id = e.nextViewId++;
  v->globalExec = std::make_unique<ExecStateTag>();
  v->globalExec->view = v;
  e.views[v->id] = v;
  note("wkeCreateWebView " + std::to_string(v->id));
  return v;
}

// An unknown handle is journaled and ignored; the surface is freed before the view is deleted.
EXPORT void ORVANE_WKE_CALL wkeDestroyWebView(View view) {
  note("wkeDestroyWebView");
  ViewTag* v = live(view);
  if (v == nullptr) return;
  engine().views.erase(v->id);
  releaseSurface(*v);
  delete v;
}

EXPORT void ORVANE_WKE_CALL wkeSetHandle(View view, HWND window) {
  note(std::string("wkeSetHandle ") + (window != nullptr ? "window" : "null"));
  if (ViewTag* v = live(view)) v->host = window;
}

EXPORT void ORVANE_WKE_CALL wkeSetTransparent(View view, bool transparent) {
  note("wkeSetTransparent " + flag(transparent));
  if (ViewTag* v = live(view)) v->transparent = transparent;
}

// Stores the size, rebuilds the surface in the engine color and posts a repaint, so the paint
// callback arrives from the message loop.
EXPORT void ORVANE_WKE_CALL wkeResize(View view, int width, int height) {
  note("wkeResize " + std::to_string(width) + " " + std::to_string(height));
  ViewTag* v = live(view);
  if (v == nullptr) return;
  v->width = width;
  v->height = height;
  fillSurface(*v);
  scheduleRepaint();
}

EXPORT void ORVANE_WKE_CALL wkeOnPaintUpdated(View view, PaintUpdatedCallback callback,
                                              void* param) {
  note("wkeOnPaintUpdated");
  if (ViewTag* v = live(view)) {
    v->paint = callback;
    v->paintParam = param;
  }
}

// Calls the paint callback only when the surface changed since the last paint.
EXPORT void ORVANE_WKE_CALL wkeRepaintIfNeeded(View view) {
  note("wkeRepaintIfNeeded");
  if (ViewTag* v = live(view)) paintIfDirty(*v);
}

// Null until the first wkeResize builds a surface.
EXPORT HDC ORVANE_WKE_CALL wkeGetViewDC(View view) {
  note("wkeGetViewDC");
  ViewTag* v = live(view);
  return v != nullptr ? v->dc : nullptr;
}

// Like every wkeFire* export, journals its arguments and returns the shared handled flag without
// checking the view.
EXPORT bool ORVANE_WKE_CALL wkeFireKeyDownEvent(View, unsigned key, unsigned flags, bool system) {
  note("wkeFireKeyDownEvent " + std::to_string(key) + " " + std::to_string(flags) + " " +
       flag(system));
  return engine().handled;
}

EXPORT bool ORVANE_WKE_CALL wkeFireKeyUpEvent(View, unsigned key, unsigned flags, bool system) {
  note("wkeFireKeyUpEvent " + std::to_string(key) + " " + std::to_string(flags) + " " +
       flag(system));
  return engine().handled;
}

EXPORT bool ORVANE_WKE_CALL wkeFireKeyPressEvent(View, unsigned code, unsigned flags, bool system) {
  note("wkeFireKeyPressEvent " + std::to_string(code) + " " + std::to_string(flags) + " " +
       flag(system));
  return engine().handled;
}

EXPORT bool ORVANE_WKE_CALL wkeFireMouseEvent(View, unsigned message, int x, int y,
                                              unsigned flags) {
  note("wkeFireMouseEvent " + std::to_string(message) + " " + std::to_string(x) + " " +
       std::to_string(y) + " " + std::to_string(flags));
  return engine().handled;
}

EXPORT bool ORVANE_WKE_CALL wkeFireContextMenuEvent(View, int x, int y, unsigned flags) {
  note("wkeFireContextMenuEvent " + std::to_string(x) + " " + std::to_string(y) + " " +
       std::to_string(flags));
  return engine().handled;
}

EXPORT bool ORVANE_WKE_CALL wkeFireMouseWheelEvent(View, int x, int y, int delta, unsigned flags) {
  note("wkeFireMouseWheelEvent " + std::to_string(x) + " " + std::to_string(y) + " " +
       std::to_string(delta) + " " + std::to_string(flags));
  return engine().handled;
}

EXPORT bool ORVANE_WKE_CALL wkeFireWindowsMessage(View, HWND, UINT message, WPARAM, LPARAM,
                                                  LRESULT* result) {
  note("wkeFireWindowsMessage " + std::to_string(message));
  // While events count as handled, the cursor message sets the arrow cursor and reports TRUE
  // through the result.
  if (message == WM_SETCURSOR && engine().handled) {
    SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)));  // the arrow
    if (result != nullptr) *result = TRUE;
  }
  return engine().handled;
}

EXPORT void ORVANE_WKE_CALL wkeSetFocus(View) { note("wkeSetFocus"); }

EXPORT void ORVANE_WKE_CALL wkeKillFocus(View) { note("wkeKillFocus"); }

EXPORT orvane::wke::Rect ORVANE_WKE_CALL wkeGetCaretRect(View) {
  note("wkeGetCaretRect");
  // A fixed caret rectangle, the same on every call.
  return {10, 20, 2, 16};
}

// A null address is journaled as "(null)" and loads nothing.
EXPORT void ORVANE_WKE_CALL wkeLoadW(View view, const wchar_t* url) {
  note("wkeLoadW " + text(url));
  ViewTag* v = live(view);
  if (v != nullptr && url != nullptr) startLoad(*v, url);
}

namespace {

// A document given whole: loaded at once, and reported from the loop as a
// fetched page would be.
void loadDocument(ViewTag& v, const std::wstring& address) {
  // No fetch: a ready 200 outcome is posted so the loading callback arrives from the message loop
  // as for a fetched page. Unlike startLoad, pageLoaded is left as it was until that outcome
  // lands.
  v.url = address;
  auto outcome = std::make_unique<LoadOutcome>();
  outcome->viewId = v.id;
  outcome->generation = ++v.loadGeneration;
  outcome->url = v.url;
  outcome->status = 200;
  PostMessageW(engine().window, kLoadedMessage, 0, reinterpret_cast<LPARAM>(outcome.release()));
}

}  // namespace

EXPORT void ORVANE_WKE_CALL wkeLoadHTMLW(View view, const wchar_t* html) {
  // The HTML is only journaled; the document's address becomes about:blank.
  note("wkeLoadHTMLW " + text(html));
  if (ViewTag* v = live(view)) loadDocument(*v, L"about:blank");
}

EXPORT void ORVANE_WKE_CALL wkeLoadHtmlWithBaseUrl(View view, const char* html,
                                                   const char* baseUrl) {
  note(std::string("wkeLoadHtmlWithBaseUrl ") + (baseUrl != nullptr ? baseUrl : "(null)") + " " +
       (html != nullptr ? html : "(null)"));
  // The base address becomes the document's address, or empty text when it is null.
  if (ViewTag* v = live(view)) loadDocument(*v, toWide(baseUrl != nullptr ? baseUrl : ""));
}

EXPORT void ORVANE_WKE_CALL wkeOnLoadingFinish(View view, LoadingFinishCallback callback,
                                               void* param) {
  note("wkeOnLoadingFinish");
  if (ViewTag* v = live(view)) {
    v->loadingFinish = callback;
    v->loadingFinishParam = param;
  }
}

EXPORT void ORVANE_WKE_CALL wkeOnConsole(View view, ConsoleCallback callback, void* param) {
  note("wkeOnConsole");
  if (ViewTag* v = live(view)) {
    v->console = callback;
    v->consoleParam = param;
  }
}

// Only journaled; nothing is stored.
EXPORT void ORVANE_WKE_CALL wkeSetLocalStorageFullPath(View, const wchar_t* path) {
  note("wkeSetLocalStorageFullPath " + text(path));
}

EXPORT void ORVANE_WKE_CALL wkeSetDebugConfig(View, const char* name, const char* value) {
  note(std::string("wkeSetDebugConfig ") + (name != nullptr ? name : "(null)") + " " +
       (value != nullptr ? value : "(null)"));
}

// The older engine (see CMakeLists.txt) lacks this one export.
#ifndef ORVANE_TEST_ENGINE_WITHOUT_JS_BIND
EXPORT void ORVANE_WKE_CALL wkeJsBindFunction(const char* name, NativeFunction function,
                                              void* param, unsigned argCount) {
  // The argument count is only journaled; a null name is journaled but binds nothing.
  note(std::string("wkeJsBindFunction ") + (name != nullptr ? name : "(null)") + " " +
       std::to_string(argCount));
  if (name != nullptr) engine().bindings[name] = Binding{function, param};
}
#endif

// Reuses the view's own state each time, refreshing its global from the last address asked for,
// with the document as its own top.
EXPORT ExecState ORVANE_WKE_CALL wkeGlobalExec(View view) {
  note("wkeGlobalExec");
  ViewTag* v = live(view);
  if (v == nullptr) return nullptr;
  v->globalExec->global = documentGlobal(v->url, nullptr);
  return v->globalExec.get();
}

EXPORT JsValue ORVANE_WKE_CALL wkeRunJSW(View view, const wchar_t* script) {
  note("wkeRunJSW " + text(script));
  ViewTag* v = live(view);
  if (v == nullptr || script == nullptr) return makeValue(kUndefined, 0);
  return runScript(*v, script);
}

// Points into the StringTag, valid only while it lives.
EXPORT const wchar_t* ORVANE_WKE_CALL wkeGetStringW(String s) {
  return s != nullptr ? s->text.c_str() : nullptr;
}

EXPORT int ORVANE_WKE_CALL jsArgCount(ExecState state) {
  return state != nullptr ? static_cast<int>(state->args.size()) : 0;
}

// An index outside the arguments, or a null state, gives undefined.
EXPORT JsValue ORVANE_WKE_CALL jsArg(ExecState state, int index) {
  if (state == nullptr || index < 0 || index >= static_cast<int>(state->args.size())) {
    return makeValue(kUndefined, 0);
  }
  return state->args[static_cast<std::size_t>(index)];
}

// Reads one property of a script object: jsGet on the global with "location", then with "href",
// gives the document's address. A non-object or a missing name gives undefined.
EXPORT JsValue ORVANE_WKE_CALL jsGet(ExecState, JsValue object, const char* name) {
  if (tagOf(object) != kObject || name == nullptr) return makeValue(kUndefined, 0);
  const auto& properties = engine().objects.at(payloadOf(object));
  const auto found = properties.find(name);
  return found != properties.end() ? found->second : makeValue(kUndefined, 0);
}

EXPORT JsValue ORVANE_WKE_CALL jsGetGlobal(ExecState state, const char* name) {
  if (state == nullptr) return makeValue(kUndefined, 0);
  return jsGet(state, state->global, name);
}

EXPORT bool ORVANE_WKE_CALL jsIsObject(JsValue value) { return tagOf(value) == kObject; }

EXPORT bool ORVANE_WKE_CALL jsIsString(JsValue value) { return tagOf(value) == kString; }

// A null state gives an empty literal; otherwise the text lives in the state until the next call
// on it.
EXPORT const wchar_t* ORVANE_WKE_CALL jsToTempStringW(ExecState state, JsValue value) {
  if (state == nullptr) return L"";
  state->temp = valueText(value);
  return state->temp.c_str();
}

// Strings convert like atoi, so "12abc" gives 12; undefined, null and objects give 0.
EXPORT int ORVANE_WKE_CALL jsToInt(ExecState, JsValue value) {
  switch (tagOf(value)) {
    case kInt:
      return static_cast<std::int32_t>(payloadOf(value));
    case kBool:
      return static_cast<int>(payloadOf(value));
    case kString:
      return std::atoi(toUtf8(engine().strings.at(payloadOf(value))).c_str());
    default:
      return 0;
  }
}

EXPORT JsValue ORVANE_WKE_CALL jsUndefined() { return makeValue(kUndefined, 0); }

EXPORT JsValue ORVANE_WKE_CALL jsFalse() { return makeValue(kBool, 0); }

// A negative value is stored as its 32-bit pattern and read back as the same signed number.
EXPORT JsValue ORVANE_WKE_CALL jsInt(int value) {
  return makeValue(kInt, static_cast<std::uint32_t>(value));
}

EXPORT JsValue ORVANE_WKE_CALL jsBoolean(bool value) { return makeValue(kBool, value ? 1 : 0); }

// A null pointer makes an empty string value.
EXPORT JsValue ORVANE_WKE_CALL jsStringW(ExecState, const wchar_t* text) {
  return stringValue(text != nullptr ? text : L"");
}

// --- the test's own exports --------------------------------------------------------------

EXPORT const char* testEngineRecord() {
  // Rebuilds the newline-joined text under the lock on each call; the pointer stays valid until
  // the next call.
  Engine& e = engine();
  std::lock_guard lock(e.recordMutex);
  e.recordText.clear();
  for (const std::string& line : e.record) e.recordText += line + "\n";
  return e.recordText.c_str();
}

// Clears only the in-memory record; the journal file keeps its lines.
EXPORT void testEngineClearRecord() {
  Engine& e = engine();
  std::lock_guard lock(e.recordMutex);
  e.record.clear();
}

// Calls a bound function as a page at `href` would, with `topHref` as documentGlobal takes it, and
// returns the described result or "unbound".
EXPORT const char* testEngineCall(const char* name, const char* argument, const char* href,
                                  const char* topHref) {
  Engine& e = engine();
  e.describeText = callFunction(name, argument, href, topHref);
  return e.describeText.c_str();
}

EXPORT void testEngineConsole(int level, const char* message, const char* sourceName, unsigned line,
                              const char* stackTrace) {
  // Every view gets the message with the given source, line and stack.
  std::vector<ViewTag*> views;
  for (const auto& entry : engine().views) views.push_back(entry.second);
  for (ViewTag* v : views) {
    raiseConsole(*v, level, toWide(message != nullptr ? message : ""),
                 toWide(sourceName != nullptr ? sourceName : ""), line,
                 toWide(stackTrace != nullptr ? stackTrace : ""));
  }
}

// Reports an outcome to every view without any fetch: pageLoaded follows whether the result is
// success, while the shown address and the load generation stay as they were.
EXPORT void testEngineFinishLoad(int result, const char* reason) {
  std::vector<ViewTag*> views;
  for (const auto& entry : engine().views) views.push_back(entry.second);
  for (ViewTag* v : views) {
    v->pageLoaded = result == orvane::wke::kLoadingSucceeded;
    reportLoad(*v, v->url, static_cast<orvane::wke::LoadingResult>(result),
               reason != nullptr ? reason : "");
  }
}

// Refills every view's surface with the new color and posts one repaint for all of them.
EXPORT void testEngineSetColor(std::uint32_t argb) {
  engine().color = argb;
  for (const auto& entry : engine().views) fillSurface(*entry.second);
  scheduleRepaint();
}

// Any nonzero value counts as handled.
EXPORT void testEngineSetHandled(int handled) { engine().handled = handled != 0; }

// The number of views created and not yet destroyed.
EXPORT int testEngineLiveViews() { return static_cast<int>(engine().views.size()); }
