#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdint>

#include "support/http_server/loopback_sockets.h"

namespace orvane::testing {

namespace {

// Winsock has to be started before any socket call. The function-local static in bindLoopback
// constructs this once, on first use.
struct Winsock {
  Winsock() {
    WSADATA data{};
    WSAStartup(MAKEWORD(2, 2), &data);
  }
};

// A socket bound to 127.0.0.1 on an ephemeral port; INVALID_SOCKET on failure.
SOCKET bindLoopback(int& port) {
  static const Winsock winsock;
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return INVALID_SOCKET;
  // Clears the inherit flag so child processes started by the tests do not receive the socket.
  SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, and getsockname below reports which one.
  address.sin_port = 0;
  int length = sizeof address;
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::closesocket(s);
    return INVALID_SOCKET;
  }
  port = ntohs(address.sin_port);
  return s;
}

// -1 is the fields' value for no socket: it is the header's default and stays there when a
// constructor fails.
void closeIfOpen(std::intptr_t s) {
  if (s != -1) ::closesocket(static_cast<SOCKET>(s));
}

}  // namespace

SilentListener::SilentListener() {
  int port = -1;
  const SOCKET s = bindLoopback(port);
  if (s == INVALID_SOCKET) return;
  if (::listen(s, 64) != 0) {
    ::closesocket(s);
    return;
  }
  socket_ = static_cast<std::intptr_t>(s);
  port_ = port;
}

SilentListener::~SilentListener() { closeIfOpen(socket_); }

FullListener::FullListener() {
  int port = -1;
  const SOCKET s = bindLoopback(port);
  if (s == INVALID_SOCKET) return;
  // The smallest backlog, filled by one connection that is never accepted.
  if (::listen(s, 0) != 0) {
    ::closesocket(s);
    return;
  }
  // This connection is never accepted and fills the zero backlog. It stays open until the
  // destructor closes it.
  const SOCKET filler = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (filler == INVALID_SOCKET ||
      ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (filler != INVALID_SOCKET) ::closesocket(filler);
    ::closesocket(s);
    return;
  }
  socket_ = static_cast<std::intptr_t>(s);
  filler_ = static_cast<std::intptr_t>(filler);
  port_ = port;
}

FullListener::~FullListener() {
  closeIfOpen(filler_);
  closeIfOpen(socket_);
}

// The port is free right after the close, but nothing reserves it for the caller.
int unusedLoopbackPort() {
  int port = -1;
  const SOCKET s = bindLoopback(port);
  if (s == INVALID_SOCKET) return -1;
  ::closesocket(s);
  return port;
}

}  // namespace orvane::testing
