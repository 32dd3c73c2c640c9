#pragma once
// The test engine: a node.dll that exports the wke functions the program
// calls, with the same signatures, and a few functions of its own through
// which a test plays the page and reads what the engine was asked.
//
// What it does as an engine:
// - paints its view's device context in one colour with alpha (premultiplied,
//   as the real engine's DC holds it) and reports the whole view as updated;
// - records every call of an export as a line of text;
// - loads an address over HTTP (WinHTTP) on a thread of its own and reports
//   loading finished on the UI thread: success for a 2xx answer, failure
//   otherwise; HTML given to it loads at once, successfully; a load that a
//   later one replaces before it finished is reported cancelled;
// - runs a tiny script grammar: "clientJS2(<text>)" (recorded as a call of
//   the page's clientJS2; with no page loaded it raises the engine's
//   "clientJS2 is not defined" console error instead), "location.reload(true)"
//   (loads the address again), "return <integer>" (that integer; without an
//   explicit return a script gives undefined, as the real engine does), and
//   anything else is recorded and gives undefined;
// - calls a bound page function as a page at a given address would.
//
// Besides the calls made in-process, a run folder can drive it from outside:
// when the folder of node.dll holds "test-engine-journal.txt" at start, every
// record line is appended to that file as well; lines appended to
// "test-engine-commands.txt" there are run from the UI thread:
//   call <name> <href or "page"> <argument text>   call a bound function ("page":
//                                                  from the document shown)
//   console <level> <text>                         raise a console message
//   run <script>                                   the page runs a script of its own
// The result of a call is recorded as "call <name> -> <result>". In the
// journal file a line break inside a record is written as "\n".

#include <cstdint>

namespace orvane::test_engine {

// The engine's exports of its own, as a test resolves them from node.dll.
extern "C" {
// Every record line so far, joined by "\n" (UTF-8); valid until the next call.
using RecordFunction = const char* (*)();
using ClearRecordFunction = void (*)();
// Calls the bound page function `name` with one string argument (none when
// `argument` is null) from a document at `href`. `topHref` is the address of the top-level document
// as that document may read it: null when the caller is the top-level document itself, "" when the
// top document is of another origin and unreadable. Answers the call's value: "undefined", "null",
// "false", "true", "int:<n>", "string:<text>", or "unbound" when no such function exists.
using CallFunction = const char* (*)(const char* name, const char* argument, const char* href,
                                     const char* topHref);
// Raises a console message in every live view.
using ConsoleFunction = void (*)(int level, const char* message, const char* sourceName,
                                 unsigned line, const char* stackTrace);
// Raises loading finished for every live view's current address.
using FinishLoadFunction = void (*)(int result, const char* reason);
// The colour painted, 0xAARRGGBB (straight alpha); views repaint.
using SetColorFunction = void (*)(std::uint32_t argb);
// What the input functions answer (handled or not).
using SetHandledFunction = void (*)(int handled);
// The number of views made and not destroyed.
using LiveViewsFunction = int (*)();
}

inline constexpr const char* kRecordExport = "testEngineRecord";
inline constexpr const char* kClearRecordExport = "testEngineClearRecord";
inline constexpr const char* kCallExport = "testEngineCall";
inline constexpr const char* kConsoleExport = "testEngineConsole";
inline constexpr const char* kFinishLoadExport = "testEngineFinishLoad";
inline constexpr const char* kSetColorExport = "testEngineSetColor";
inline constexpr const char* kSetHandledExport = "testEngineSetHandled";
inline constexpr const char* kLiveViewsExport = "testEngineLiveViews";

inline constexpr const char* kJournalFileName = "test-engine-journal.txt";
inline constexpr const char* kCommandsFileName = "test-engine-commands.txt";

// The colour a view paints until a test sets another.
inline constexpr std::uint32_t kDefaultColor = 0xFF2E8B57;

}  // namespace orvane::test_engine
