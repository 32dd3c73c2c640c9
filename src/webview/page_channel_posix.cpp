/*
 * Blocking frame I/O on a connected stream socket. writeFrame sends the 4-byte head and the body
 * through one sendmsg per attempt, advancing its two iovecs past whatever a partial send took.
 * readFrame reads the head and then exactly that many body bytes through readExactly.
 */
#include <errno.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "webview/page_channel.h"

namespace orvane::page_channel {

namespace {

// Reads exactly `size` bytes; false at the end of the stream or on an error.
bool readExactly(int fd, char* into, std::size_t size) {
  while (size > 0) {
    // A read of 0 is the end of the stream and fails like an error.
    const ssize_t n = ::read(fd, into, size);
    if (n > 0) {
      into += n;
      size -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

bool writeFrame(int fd, std::string_view body) {
  if (body.size() > kMaxFrameBody) return false;
  const std::string head = frameHead(body.size());
  iovec parts[2] = {
      {const_cast<char*>(head.data()), head.size()},
      {const_cast<char*>(body.data()), body.size()},
  };
  int first = 0;
  while (first < 2) {
    msghdr message{};
    message.msg_iov = parts + first;
    message.msg_iovlen = static_cast<std::size_t>(2 - first);
    // A peer that has gone is an answer, not a signal that ends the process.
    const ssize_t n = ::sendmsg(fd, &message, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    auto sent = static_cast<std::size_t>(n);
    // With a 4-byte head and a 10-byte body, a send of 6 skips the head (first becomes 1, 2 left
    // over), then moves the body's start 2 bytes on, leaving 8 to send.
    while (first < 2 && sent >= parts[first].iov_len) {
      sent -= parts[first].iov_len;
      ++first;
    }
    if (first < 2) {
      parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + sent;
      parts[first].iov_len -= sent;
    }
  }
  return true;
}

bool readFrame(int fd, std::string& body) {
  std::uint32_t length = 0;
  char head[sizeof length];
  if (!readExactly(fd, head, sizeof head)) return false;
  std::memcpy(&length, head, sizeof length);
  // Checked before resize, so a bad head never makes body larger than kMaxFrameBody.
  if (length > kMaxFrameBody) return false;
  body.resize(length);
  return readExactly(fd, body.data(), length);
}

}  // namespace orvane::page_channel
