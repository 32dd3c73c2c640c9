#include "webview/page_channel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace orvane::page_channel {
namespace {

TEST(PageChannel, CallsCarryEveryFieldThrough) {
  const Call calls[] = {
      {"serverJS", "http://127.0.0.1:8080", true, R"({"c":"sys","a":"pcname"})"},
      {"serverJS", "", false, ""},
      // Bytes of any kind, NUL included, in the argument and the origin.
      {"f", std::string("o\0x", 3), true, std::string("排行榜\0\xff\n", 12)},
  };
  for (const Call& call : calls) {
    const auto decoded = decodeCall(encodeCall(call));
    ASSERT_TRUE(decoded) << call.function;
    EXPECT_EQ(decoded->function, call.function);
    EXPECT_EQ(decoded->origin, call.origin);
    EXPECT_EQ(decoded->topFrame, call.topFrame);
    EXPECT_EQ(decoded->argument, call.argument);
  }
}

TEST(PageChannel, ACallThatIsCutShortOrOfAnotherKindIsNoCall) {
  const std::string whole = encodeCall({"serverJS", "http://h:1", true, "x"});
  // Every cut inside the name and the origin loses a field; a cut in the
  // argument cannot be told, which is why every frame carries its length.
  const std::size_t argumentStart = whole.size() - 1;
  for (std::size_t size = 0; size < argumentStart; ++size) {
    EXPECT_FALSE(decodeCall(std::string_view(whole).substr(0, size))) << size;
  }
  std::string other = whole;
  other[0] = 'x';
  EXPECT_FALSE(decodeCall(other));
  // A name longer than what follows.
  std::string overlong = whole;
  overlong[2] = '\x7f';
  EXPECT_FALSE(decodeCall(overlong));
}

TEST(PageChannel, ValuesKeepTheirType) {
  const ScriptValue values[] = {
      ScriptUndefined{},
      false,
      true,
      std::int32_t{0},
      std::int32_t{-2147483647 - 1},
      std::int32_t{2147483647},
      std::string(),
      std::string("i7"),
      std::string("排行榜\n\"'\\"),
  };
  for (const ScriptValue& value : values) {
    EXPECT_EQ(decodeValue(encodeValue(value)), value) << encodeValue(value);
  }
  EXPECT_EQ(encodeValue(std::int32_t{-5}), "i-5");
  EXPECT_EQ(encodeValue(std::string("x")), "sx");
  // Anything else is undefined, never a wrong value.
  for (const char* odd : {"", "b", "b2", "i", "i1x", "i99999999999", "x1", "u1"}) {
    EXPECT_EQ(decodeValue(odd), ScriptValue(ScriptUndefined{})) << odd;
  }
}

TEST(PageChannel, TheReaderHandsOutWholeFramesHoweverTheBytesArrive) {
  const std::string bodies[] = {"first", "", std::string(100000, 'b'), "last"};
  std::string stream;
  for (const std::string& body : bodies) stream += frameHead(body.size()) + body;

  for (const std::size_t piece :
       {std::size_t{1}, std::size_t{3}, std::size_t{4096}, stream.size()}) {
    FrameReader reader;
    std::vector<std::string> got;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      reader.append(stream.data() + at, std::min(piece, stream.size() - at));
      while (auto body = reader.next()) got.push_back(*body);
    }
    ASSERT_EQ(got.size(), std::size(bodies)) << piece;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], bodies[i]) << piece;
    EXPECT_FALSE(reader.broken());
  }
}

TEST(PageChannel, AFrameLongerThanAllowedBreaksTheStream) {
  FrameReader reader;
  const std::string head = frameHead(kMaxFrameBody + 1);
  reader.append(head.data(), head.size());
  EXPECT_FALSE(reader.next());
  EXPECT_TRUE(reader.broken());
  const std::string more = frameHead(1) + "x";
  reader.append(more.data(), more.size());
  EXPECT_FALSE(reader.next());
}

struct SocketPair {
  int ends[2] = {-1, -1};
  SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0); }
  ~SocketPair() {
    for (const int fd : ends) {
      if (fd >= 0) ::close(fd);
    }
  }
  void closeEnd(int i) {
    ::close(ends[i]);
    ends[i] = -1;
  }
};

TEST(PageChannel, FramesCrossASocketWhateverTheirSize) {
  SocketPair pair;
  // Far more than the socket holds: the writer must go on where the kernel
  // stopped taking bytes, while the reader takes them.
  const std::string bodies[] = {"", "short", std::string(8u * 1024u * 1024u, 'x') + "end"};
  std::thread writer([&] {
    for (const std::string& body : bodies) EXPECT_TRUE(writeFrame(pair.ends[0], body));
  });
  for (const std::string& body : bodies) {
    std::string got = "stale";
    ASSERT_TRUE(readFrame(pair.ends[1], got));
    EXPECT_EQ(got.size(), body.size());
    EXPECT_TRUE(got == body);
  }
  writer.join();
}

TEST(PageChannel, APeerThatHasGoneEndsTheExchangeWithoutASignal) {
  {
    SocketPair pair;
    pair.closeEnd(1);
    // Without MSG_NOSIGNAL this would end the test program with SIGPIPE.
    EXPECT_FALSE(writeFrame(pair.ends[0], "call"));
  }
  {
    SocketPair pair;
    // A frame cut off by the peer's end.
    const std::string partial = frameHead(10) + "abc";
    ASSERT_EQ(::write(pair.ends[0], partial.data(), partial.size()),
              static_cast<ssize_t>(partial.size()));
    pair.closeEnd(0);
    std::string body;
    EXPECT_FALSE(readFrame(pair.ends[1], body));
  }
  {
    SocketPair pair;
    const std::string head = frameHead(kMaxFrameBody + 1);
    ASSERT_EQ(::write(pair.ends[0], head.data(), head.size()), static_cast<ssize_t>(head.size()));
    std::string body;
    EXPECT_FALSE(readFrame(pair.ends[1], body));
    EXPECT_FALSE(writeFrame(pair.ends[0], std::string(kMaxFrameBody + 1, 'x')));
  }
}

}  // namespace
}  // namespace orvane::page_channel
