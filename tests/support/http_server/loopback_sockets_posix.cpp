#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

#include "support/http_server/loopback_sockets.h"

namespace orvane::testing {

namespace {

// A socket bound to 127.0.0.1 on an ephemeral port; -1 on failure.
int bindLoopback(int& port) {
  // SOCK_CLOEXEC keeps the socket out of child processes the tests spawn, so a child cannot hold
  // the port open.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return -1;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 asks the kernel for a free ephemeral port, and getsockname below reads which one it
  // chose.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

SilentListener::SilentListener() {
  int port = -1;
  const int fd = bindLoopback(port);
  if (fd < 0) {
    return;
  }
  if (::listen(fd, 64) != 0) {
    ::close(fd);
    return;
  }
  socket_ = fd;
  port_ = port;
}

SilentListener::~SilentListener() {
  if (socket_ >= 0) {
    ::close(static_cast<int>(socket_));
  }
}

FullListener::FullListener() {
  int port = -1;
  const int fd = bindLoopback(port);
  if (fd < 0) {
    return;
  }
  // A backlog of 0 leaves room for one connection that is never accepted.
  if (::listen(fd, 0) != 0) {
    ::close(fd);
    return;
  }
  // The filler connects but is never accepted, and it stays open for the object's life to occupy
  // the queue.
  const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (filler < 0 || ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (filler >= 0) {
      ::close(filler);
    }
    ::close(fd);
    return;
  }
  socket_ = fd;
  filler_ = filler;
  port_ = port;
}

// Closing the filler frees its place in the queue. Both closes are skipped for any socket a failed
// constructor left at -1.
FullListener::~FullListener() {
  if (filler_ >= 0) {
    ::close(static_cast<int>(filler_));
  }
  if (socket_ >= 0) {
    ::close(static_cast<int>(socket_));
  }
}

// The port is free just after the close, but another process may still take it before the caller
// uses it.
int unusedLoopbackPort() {
  int port = -1;
  const int fd = bindLoopback(port);
  if (fd < 0) {
    return -1;
  }
  ::close(fd);
  return port;
}

}  // namespace orvane::testing
