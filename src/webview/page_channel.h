#pragma once
// The private channel between the program and the page's process on Linux:
// one stream socket per page, made by the page process's extension and handed
// to the program through the engine. The page's synchronous functions
// ("serverJS") travel over it: the page process writes a call and blocks until
// the program has written the answer.
//
// Every message is a frame: its body's length as 4 bytes in the machine's own
// order (both ends run on one machine, built from one tree), then the body.
//   call:   "c", flags (1 byte, bit 0 = top frame), the function's name, the
//           calling document's origin, then the argument to the end; the name
//           and the origin each as a 4-byte length and their bytes
//   answer: the value in the small text form of encodeValue

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "webview/script_value.h"

namespace orvane::page_channel {

// A page cannot make either end hold more than this of one frame.
inline constexpr std::size_t kMaxFrameBody = 64u * 1024u * 1024u;

struct Call {
  std::string function;
  std::string origin;  // scheme://host:port of the calling document; empty when opaque
  bool topFrame = true;
  std::string argument;
};

// Frame bodies.
std::string encodeCall(const Call& call);
std::optional<Call> decodeCall(std::string_view body);

// "u" undefined, "b0"/"b1", "i" + decimal, "s" + text.
std::string encodeValue(const ScriptValue& value);
// Anything that is not one of those reads as undefined.
ScriptValue decodeValue(std::string_view body);

// The 4-byte head of a frame whose body is `size` bytes.
std::string frameHead(std::size_t size);

// Collects a byte stream as it arrives and hands out whole frame bodies.
class FrameReader {
 public:
  void append(const char* bytes, std::size_t size);
  // The next whole body, if one has arrived.
  std::optional<std::string> next();
  // A frame announced a body longer than kMaxFrameBody: the stream cannot be
  // trusted any further.
  bool broken() const { return broken_; }

 private:
  std::string buffer_;
  std::size_t start_ = 0;
  bool broken_ = false;
};

// Blocking I/O on a connected stream socket, retried across signals. False
// when the peer has gone or the frame is too long.
bool writeFrame(int fd, std::string_view body);
bool readFrame(int fd, std::string& body);

}  // namespace orvane::page_channel
