#pragma once
// The wke web view API as this program calls it: the engine's types and the
// exports of node.dll, declared here from the engine's published C
// interface. Every export and every callback the engine calls uses the C
// calling convention (__cdecl), which matters on 32-bit Windows, where the
// deployed engine DLLs are 32-bit; on x86-64 there is one convention.
//
// Only what the program calls is declared. The exports are resolved once,
// by name, into a table of typed function pointers (wke_engine_win.h).

#include <windows.h>

#include <cstdint>

#define ORVANE_WKE_CALL __cdecl

namespace orvane::wke {

// Handles the engine gives out; their insides are the engine's.
struct ViewTag;
using View = ViewTag*;
struct StringTag;
using String = StringTag*;
struct ExecStateTag;
using ExecState = ExecStateTag*;

// A script value: a 64-bit handle whose meaning is the engine's.
using JsValue = std::int64_t;

// A rectangle in view coordinates (the caret).
struct Rect {
  int x;
  int y;
  int w;
  int h;
};

// wkeLoadingResult.
enum LoadingResult : int { kLoadingSucceeded = 0, kLoadingFailed = 1, kLoadingCanceled = 2 };

// Mouse flags (the MK_ bits of the mouse messages) and key flags (from the
// high word of a key message's lParam).
enum MouseFlag : unsigned {
  kMouseLeft = 0x01,
  kMouseRight = 0x02,
  kMouseShift = 0x04,
  kMouseControl = 0x08,
  kMouseMiddle = 0x10,
};
enum KeyFlag : unsigned { kKeyExtended = 0x0100, kKeyRepeat = 0x4000 };

// Callbacks the program registers.
using PaintUpdatedCallback = void(ORVANE_WKE_CALL*)(View view, void* param, HDC dc, int x, int y,
                                                    int width, int height);
using LoadingFinishCallback = void(ORVANE_WKE_CALL*)(View view, void* param, String url,
                                                     LoadingResult result, String failedReason);
using ConsoleCallback = void(ORVANE_WKE_CALL*)(View view, void* param, int level, String message,
                                               String sourceName, unsigned sourceLine,
                                               String stackTrace);
// A page function bound with jsBindFunction's wke form.
using NativeFunction = JsValue(ORVANE_WKE_CALL*)(ExecState state, void* param);

// The exports the program calls, one typed pointer each.
struct Api {
  // Start (once per process, on the UI thread, without settings).
  bool(ORVANE_WKE_CALL* wkeIsInitialize)();
  // wkeInitialize when the DLL has it, else wkeInitializeEx with no settings
  // (the two are the same start).
  void(ORVANE_WKE_CALL* wkeInitialize)();
  void(ORVANE_WKE_CALL* wkeInitializeEx)(const void* settings);

  // The view's life.
  View(ORVANE_WKE_CALL* wkeCreateWebView)();
  void(ORVANE_WKE_CALL* wkeDestroyWebView)(View view);
  void(ORVANE_WKE_CALL* wkeSetHandle)(View view, HWND window);

  // Drawing.
  void(ORVANE_WKE_CALL* wkeSetTransparent)(View view, bool transparent);
  void(ORVANE_WKE_CALL* wkeResize)(View view, int width, int height);
  void(ORVANE_WKE_CALL* wkeOnPaintUpdated)(View view, PaintUpdatedCallback callback, void* param);
  void(ORVANE_WKE_CALL* wkeRepaintIfNeeded)(View view);
  HDC(ORVANE_WKE_CALL* wkeGetViewDC)(View view);

  // Input; each answers whether the page handled the event.
  bool(ORVANE_WKE_CALL* wkeFireKeyDownEvent)(View view, unsigned virtualKey, unsigned flags,
                                             bool systemKey);
  bool(ORVANE_WKE_CALL* wkeFireKeyUpEvent)(View view, unsigned virtualKey, unsigned flags,
                                           bool systemKey);
  bool(ORVANE_WKE_CALL* wkeFireKeyPressEvent)(View view, unsigned charCode, unsigned flags,
                                              bool systemKey);
  bool(ORVANE_WKE_CALL* wkeFireMouseEvent)(View view, unsigned message, int x, int y,
                                           unsigned flags);
  bool(ORVANE_WKE_CALL* wkeFireContextMenuEvent)(View view, int x, int y, unsigned flags);
  bool(ORVANE_WKE_CALL* wkeFireMouseWheelEvent)(View view, int x, int y, int delta, unsigned flags);
  bool(ORVANE_WKE_CALL* wkeFireWindowsMessage)(View view, HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam, LRESULT* result);
  void(ORVANE_WKE_CALL* wkeSetFocus)(View view);
  void(ORVANE_WKE_CALL* wkeKillFocus)(View view);
  Rect(ORVANE_WKE_CALL* wkeGetCaretRect)(View view);

  // Loading.
  void(ORVANE_WKE_CALL* wkeLoadW)(View view, const wchar_t* url);
  void(ORVANE_WKE_CALL* wkeLoadHTMLW)(View view, const wchar_t* html);
  // Not in every engine: null when node.dll lacks it.
  void(ORVANE_WKE_CALL* wkeLoadHtmlWithBaseUrl)(View view, const char* html, const char* baseUrl);
  void(ORVANE_WKE_CALL* wkeOnLoadingFinish)(View view, LoadingFinishCallback callback, void* param);

  // Console and settings.
  void(ORVANE_WKE_CALL* wkeOnConsole)(View view, ConsoleCallback callback, void* param);
  void(ORVANE_WKE_CALL* wkeSetLocalStorageFullPath)(View view, const wchar_t* path);
  void(ORVANE_WKE_CALL* wkeSetDebugConfig)(View view, const char* name, const char* value);

  // Scripts.
  void(ORVANE_WKE_CALL* wkeJsBindFunction)(const char* name, NativeFunction function, void* param,
                                           unsigned argCount);
  ExecState(ORVANE_WKE_CALL* wkeGlobalExec)(View view);
  JsValue(ORVANE_WKE_CALL* wkeRunJSW)(View view, const wchar_t* script);
  const wchar_t*(ORVANE_WKE_CALL* wkeGetStringW)(String text);
  int(ORVANE_WKE_CALL* jsArgCount)(ExecState state);
  JsValue(ORVANE_WKE_CALL* jsArg)(ExecState state, int index);
  JsValue(ORVANE_WKE_CALL* jsGetGlobal)(ExecState state, const char* name);
  JsValue(ORVANE_WKE_CALL* jsGet)(ExecState state, JsValue object, const char* name);
  bool(ORVANE_WKE_CALL* jsIsObject)(JsValue value);
  bool(ORVANE_WKE_CALL* jsIsString)(JsValue value);
  // The text stays valid only until the engine's next call: copy it at once.
  const wchar_t*(ORVANE_WKE_CALL* jsToTempStringW)(ExecState state, JsValue value);
  int(ORVANE_WKE_CALL* jsToInt)(ExecState state, JsValue value);
  JsValue(ORVANE_WKE_CALL* jsUndefined)();
  JsValue(ORVANE_WKE_CALL* jsFalse)();
  JsValue(ORVANE_WKE_CALL* jsInt)(int value);
  JsValue(ORVANE_WKE_CALL* jsBoolean)(bool value);
  JsValue(ORVANE_WKE_CALL* jsStringW)(ExecState state, const wchar_t* text);
};

}  // namespace orvane::wke
