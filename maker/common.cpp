// The maker's utility library: the machine's name, the text of a message to
// the server (the login), and the update. The program loads it by file name
// at run time and calls these three C functions; nothing else is exported.
//
// This build's update records each call instead of installing anything, so
// the rest of the system can be built and run against it.
//
// Texts are UTF-8 on Linux. On Windows they are code page 936, as the
// deployed library's are: what comes in is taken as such, and the envelope
// and the records are still UTF-8 (the envelope says so).

#include <string>

#include "host.h"
#include "json_text.h"

#if defined(_WIN32)
#define MAKER_EXPORT extern "C" __declspec(dllexport)
#else
#define MAKER_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

constexpr const char* kCallsLogName = "QZUpdate.calls.log";

// A library text as UTF-8 for the JSON texts; null stays null.
struct Utf8 {
  explicit Utf8(const char* text) : isNull(text == nullptr) {
    if (text != nullptr) value = maker::textAsUtf8(text);
  }
  const char* get() const { return isNull ? nullptr : value.c_str(); }
  bool isNull;
  std::string value;
};

}  // namespace

// The host name, in a buffer of the calling thread that the next call on that
// thread overwrites; null when the system has none to give.
MAKER_EXPORT const char* fun_GetPCName() {
  thread_local std::string name;
  if (!maker::hostName(name)) return nullptr;
  return name.c_str();
}

// The envelope the server reads: {"c":..,"a":..,"uid":..,"data":..,
// "char":"utf-8"}, the last member telling it the text is UTF-8. A null c, a
// or uid is an empty text; a null data is JSON null, other data a string.
// The text stays valid until the next call on the same thread.
MAKER_EXPORT const char* _fun_msg(const char* c, const char* a, const char* uid, const char* data) {
  thread_local std::string text;
  text.clear();
  text += "{\"c\":";
  maker::appendJsonString(text, Utf8(c != nullptr ? c : "").get());
  text += ",\"a\":";
  maker::appendJsonString(text, Utf8(a != nullptr ? a : "").get());
  text += ",\"uid\":";
  maker::appendJsonString(text, Utf8(uid != nullptr ? uid : "").get());
  text += ",\"data\":";
  maker::appendJsonString(text, Utf8(data).get());
  text += ",\"char\":\"utf-8\"}";
  return text.c_str();
}

// Records the nine arguments, as one JSON array per line (null as null), in
// QZUpdate.calls.log beside the update description named by the first one.
// Nothing is recorded when that argument is null.
MAKER_EXPORT void _fun_update(const char* description, const char* product, const char* caption,
                              const char* mode, const char* fifth, const char* temporary,
                              const char* seventh, const char* eighth, const char* executable) {
  if (description == nullptr) return;
  const std::string path = description;
  const std::size_t slash = path.find_last_of(maker::kPathSeparators);
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);

  std::string line = "[";
  const char* arguments[] = {description, product, caption, mode,      fifth,
                             temporary,   seventh, eighth,  executable};
  for (const char* argument : arguments) {
    if (line.size() > 1) line += ',';
    maker::appendJsonString(line, Utf8(argument).get());
  }
  line += "]\n";
  maker::appendToFile(folder + kCallsLogName, line);
}
