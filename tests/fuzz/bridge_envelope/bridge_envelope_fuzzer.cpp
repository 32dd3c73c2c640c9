// Fuzzes the bridge envelope's readers: text from the page (UTF-8 as the
// program gets it, or UTF-16 as an engine gives it) and bytes from the
// server's push service (code page 936, or UTF-8 with the marker).
//
// The first byte picks the way in (0 page UTF-8, 1 page UTF-16LE, 2 server
// bytes), the rest is the input. Every input must hold: what the program
// carries on (the decoded server text, every field read) is valid UTF-8; the
// server's reader gives what the page's reader gives for the decoded text;
// a parsed envelope's data writes as text that reads again;
// and a server text the other encoding can hold reads the same from it. No
// input may crash, leak or hit undefined behaviour (ASan and UBSan).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/bridge_message.h"
#include "json/json_document.h"
#include "json/json_kind.h"
#include "sys/codepage.h"
#include "sys/utf.h"

namespace {

using orvane::BridgeMessage;

void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "envelope fuzz check failed: %s\n", what);
    std::abort();
  }
}

std::string dataText(const BridgeMessage& message) {
  return message.data.toText("", /*pretty=*/false, /*escape=*/true);
}

bool same(const std::optional<BridgeMessage>& a, const std::optional<BridgeMessage>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  return a->c == b->c && a->a == b->a && a->uid == b->uid && a->notme == b->notme &&
         dataText(*a) == dataText(*b);
}

void checkFields(const std::optional<BridgeMessage>& message) {
  if (!message) return;
  using orvane::text::isValidUtf8;
  check(isValidUtf8(message->c) && isValidUtf8(message->a) && isValidUtf8(message->uid),
        "fields are valid UTF-8");
  // The data's text is valid UTF-8, and an object's or an array's reads
  // again. (It need not write back the very same: a number keeps the
  // characters it was read from, control characters among them, which a
  // top-level read passes over.)
  const std::string data = dataText(*message);
  check(isValidUtf8(data), "data writes as valid UTF-8");
  const std::int32_t kind = message->data.kindAt();
  if (kind == static_cast<std::int32_t>(orvane::JsonKind::Object) ||
      kind == static_cast<std::int32_t>(orvane::JsonKind::Array)) {
    check(orvane::JsonDocument().parse(data, false), "an object's or array's text reads again");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int way = data[0] % 3;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  if (way == 0) {
    checkFields(orvane::parseBridgeMessage(bytes));
    return 0;
  }
  if (way == 1) {
    std::u16string wide;
    for (std::size_t k = 0; k + 1 < bytes.size(); k += 2) {
      wide.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(bytes[k]) |
                                           (static_cast<std::uint8_t>(bytes[k + 1]) << 8)));
    }
    const std::string text = orvane::text::utf16ToUtf8(wide);
    check(orvane::text::isValidUtf8(text), "page text is valid UTF-8");
    const auto message = orvane::parseBridgeMessage(text);
    checkFields(message);
    // Text that went UTF-16 -> UTF-8 -> UTF-16 unchanged reads the same.
    if (orvane::text::utf8ToUtf16(text) == wide && message) {
      check(same(orvane::parseBridgeMessage(orvane::text::utf16ToUtf8(wide)), message),
            "the same text reads the same");
    }
    return 0;
  }

  const orvane::ServerBridgeMessage push = orvane::parseServerBridgeMessage(bytes);
  check(orvane::text::isValidUtf8(push.text), "decoded server text is valid UTF-8");
  check(same(push.message, orvane::parseBridgeMessage(push.text)),
        "the server's reader gives what the page's gives for its text");
  checkFields(push.message);
  const bool marked = bytes.find(orvane::kUtf8Marker) != std::string_view::npos;
  check(marked == (push.text.find(orvane::kUtf8Marker) != std::string::npos),
        "the marker survives decoding exactly when it was there");
  if (marked && orvane::text::isValidUtf8(bytes)) {
    check(push.text == bytes, "marked UTF-8 passes unchanged");
  }
  if (!marked) {
    // The code page 936 form of the same text, when it holds all of it,
    // reads the same.
    const std::string gbk = orvane::utf8ToGbk(push.text);
    if (orvane::gbkToUtf8(gbk) == push.text) {
      const orvane::ServerBridgeMessage again = orvane::parseServerBridgeMessage(gbk);
      check(again.text == push.text, "the same text from its code page 936 form");
      check(same(again.message, push.message), "the same envelope from its code page 936 form");
    }
  }
  return 0;
}
