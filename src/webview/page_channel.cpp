/*
 * Encodes and decodes the bodies carried on a page's channel and splits an incoming byte stream
 * into them. The encode and decode functions form inverse pairs built on a machine-order 4-byte
 * length, written by appendLength and read by takeLength; frameHead gives the same 4 bytes for a
 * whole frame. FrameReader keeps received bytes in one buffer with an offset past the bodies
 * already returned, so a caller appends what arrived and then calls next until it yields nothing.
 */
#include "webview/page_channel.h"

#include <charconv>
#include <cstring>
#include <type_traits>
#include <variant>

namespace orvane::page_channel {

namespace {

// Tags a call body; decodeCall refuses a body that starts with any other byte.
constexpr char kCallKind = 'c';
constexpr std::uint8_t kTopFrameFlag = 1;

void appendLength(std::string& out, std::size_t size) {
  // Only the low 32 bits survive the cast.
  const auto length = static_cast<std::uint32_t>(size);
  char bytes[sizeof length];
  std::memcpy(bytes, &length, sizeof length);
  out.append(bytes, sizeof bytes);
}

// Takes a 4-byte length from the front of `in`.
std::optional<std::size_t> takeLength(std::string_view& in) {
  std::uint32_t length = 0;
  if (in.size() < sizeof length) return std::nullopt;
  std::memcpy(&length, in.data(), sizeof length);
  in.remove_prefix(sizeof length);
  return length;
}

std::optional<std::string> takeText(std::string_view& in) {
  const auto length = takeLength(in);
  // The 4 length bytes are already consumed here, so a length of 10 with 6 bytes left fails and
  // decodeCall drops the whole body.
  if (!length || *length > in.size()) return std::nullopt;
  std::string text(in.substr(0, *length));
  in.remove_prefix(*length);
  return text;
}

}  // namespace

std::string encodeCall(const Call& call) {
  std::string body;
  body.reserve(2 + 8 + call.function.size() + call.origin.size() + call.argument.size());
  body += kCallKind;
  body += static_cast<char>(call.topFrame ? kTopFrameFlag : 0);
  appendLength(body, call.function.size());
  body += call.function;
  appendLength(body, call.origin.size());
  body += call.origin;
  // The argument has no length field and so must come last: function "f", origin "", top frame,
  // argument "x" encode as 'c', 1, length 1, 'f', length 0, 'x', twelve bytes.
  body += call.argument;
  return body;
}

std::optional<Call> decodeCall(std::string_view body) {
  if (body.size() < 2 || body[0] != kCallKind) return std::nullopt;
  Call call;
  call.topFrame = (static_cast<std::uint8_t>(body[1]) & kTopFrameFlag) != 0;
  body.remove_prefix(2);
  auto function = takeText(body);
  if (!function) return std::nullopt;
  auto origin = takeText(body);
  if (!origin) return std::nullopt;
  call.function = std::move(*function);
  call.origin = std::move(*origin);
  call.argument = std::string(body);
  return call;
}

// true gives "b1", -5 gives "i-5", "hi" gives "shi" and undefined gives "u".
std::string encodeValue(const ScriptValue& value) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, ScriptUndefined>) {
          return "u";
        } else if constexpr (std::is_same_v<T, bool>) {
          return v ? "b1" : "b0";
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
          return "i" + std::to_string(v);
        } else {
          return "s" + v;
        }
      },
      value);
}

ScriptValue decodeValue(std::string_view body) {
  if (body.empty()) return ScriptUndefined{};
  const std::string_view rest = body.substr(1);
  switch (body[0]) {
    case 's':
      return std::string(rest);
    case 'b':
      if (rest == "1") return true;
      if (rest == "0") return false;
      break;
    case 'i': {
      std::int32_t number = 0;
      const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
      // The whole rest must be an in-range decimal; "i12x", "i" and "i99999999999" all read as
      // undefined.
      if (error == std::errc() && end == rest.data() + rest.size() && !rest.empty()) return number;
      break;
    }
    default:
      break;
  }
  return ScriptUndefined{};
}

std::string frameHead(std::size_t size) {
  std::string head;
  appendLength(head, size);
  return head;
}

// Compacts only before appending: an all-consumed buffer is emptied, one at least half consumed
// loses its front (100 bytes with start_ at 60 drop 60), and otherwise a partial frame stays where
// start_ points.
void FrameReader::append(const char* bytes, std::size_t size) {
  // What was handed out already goes before the buffer grows again.
  if (start_ > 0 && start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  } else if (start_ > 0 && start_ >= buffer_.size() / 2) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  buffer_.append(bytes, size);
}

// Works on a view of the unconsumed bytes and moves start_ only once a whole body is there: 3
// buffered bytes wait for the length, and a length of 10 with 6 body bytes waits for 4 more.
std::optional<std::string> FrameReader::next() {
  if (broken_) return std::nullopt;
  std::string_view pending(buffer_);
  pending.remove_prefix(start_);
  const auto length = takeLength(pending);
  if (!length) return std::nullopt;
  // The length is judged before the body is awaited, and once broken_ is set next never yields a
  // body again.
  if (*length > kMaxFrameBody) {
    broken_ = true;
    return std::nullopt;
  }
  if (pending.size() < *length) return std::nullopt;
  std::string body(pending.substr(0, *length));
  start_ += sizeof(std::uint32_t) + *length;
  return body;
}

}  // namespace orvane::page_channel
