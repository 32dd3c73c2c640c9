#pragma once
// What the program and its web-process extension (web_extension_gtk.cpp)
// agree on. The engine loads every shared library of the folder it is given
// into each page process, so the extension has a folder of its own in the
// run folder, found beside the executable.
//
// Start: the program gives the engine, as the extensions' initialization
// data, "(uas)": kProtocol and the names of the page's native functions.
// Messages through the engine:
//   kChannelMessage   page process -> view, no parameters, one descriptor: the
//                     program's end of that page's private channel
//                     (page_channel.h); each new page process sends its own
//   kFunctionsMessage view -> page, "(as)": the names, when they change;
//                     documents loaded from then on get them
//   kCallMessage      view -> page, "(a(say))": calls of page functions, each
//                     a name and its one argument as JSON text; the page
//                     process runs name(argument) for each, in order, at
//                     once, and replies when it has run them all

#include <cstdint>

namespace orvane::page_extension {

inline constexpr const char* kFolderName = "web-extension";
inline constexpr const char* kLibraryName = "liborvane-web-extension.so";

inline constexpr std::uint32_t kProtocol = 2;

inline constexpr const char* kChannelMessage = "orvane-channel";
inline constexpr const char* kFunctionsMessage = "orvane-functions";
inline constexpr const char* kCallMessage = "orvane-call";

}  // namespace orvane::page_extension
