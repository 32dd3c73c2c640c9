/*
 * Watches the program's end of a page's channel on the default main context and answers each call
 * on it. adopt makes a Link owning the socket, a FrameReader and a copy of the handler, and
 * attaches a GSource whose callback data is only a weak pointer to it. onReadable drains the
 * socket into the reader, runs the handler for each whole call and writes one answer frame per
 * body. Resetting link_ ends the Link once no running callback holds it, which destroys the source
 * and closes the socket.
 */
#include "webview/page_channel_host_gtk.h"

#include <errno.h>
#include <glib-unix.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

#include "webview/call_trace.h"

namespace orvane {

struct PageChannelHost::Link {
  int fd = -1;
  GSource* source = nullptr;
  page_channel::FrameReader reader;
  CallHandler handler;

  ~Link() { close(); }
  // Can run more than once: destroying the source first stops the loop polling the descriptor, and
  // fd becomes -1 so onReadable sees the channel has gone.
  void close() {
    if (source != nullptr) {
      g_source_destroy(source);
      g_source_unref(source);
      source = nullptr;
    }
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

namespace {

using Link = PageChannelHost::Link;
using WeakLink = std::weak_ptr<Link>;

constexpr std::size_t kReadChunk = 64 * 1024;

// False when the stream has ended or failed.
bool readAvailable(Link& link) {
  char buffer[kReadChunk];
  for (;;) {
    // MSG_DONTWAIT keeps the UI thread from blocking; a full 64 KiB chunk loops for more, while a
    // shorter read or EAGAIN stops until the next wake-up.
    const ssize_t n = ::recv(link.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      link.reader.append(buffer, static_cast<std::size_t>(n));
      if (static_cast<std::size_t>(n) < sizeof buffer) return true;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return true;
    } else {
      // Zero is the peer's end of stream, and any other error also ends the channel.
      return false;
    }
  }
}

gboolean onReadable(gint fd, GIOCondition, gpointer data) {
  // Held for the whole call: the handler may close or replace the channel.
  const std::shared_ptr<Link> link = static_cast<WeakLink*>(data)->lock();
  if (!link || link->fd != fd) return G_SOURCE_REMOVE;
  if (!readAvailable(*link)) {
    link->close();
    return G_SOURCE_REMOVE;
  }
  while (std::optional<std::string> body = link->reader.next()) {
    ScriptValue value = ScriptUndefined{};
    // A body that is no call is still answered, with undefined, so the page is not left waiting.
    if (const std::optional<page_channel::Call> call = page_channel::decodeCall(*body)) {
      const bool traced = call_trace::enabled();
      const auto started = traced ? call_trace::arrival() : std::chrono::steady_clock::time_point{};
      if (link->handler) value = link->handler(*call);
      if (traced) call_trace::record(started, call_trace::arrival(), call->argument);
    }
    // The page waits for this answer; a channel closed meanwhile gives it
    // none, and the page's process takes that as undefined.
    if (link->fd != fd) return G_SOURCE_REMOVE;
    if (!page_channel::writeFrame(fd, page_channel::encodeValue(value))) {
      link->close();
      return G_SOURCE_REMOVE;
    }
  }
  // Bodies before the oversize head have been answered; the rest of the stream cannot be split, so
  // the channel closes.
  if (link->reader.broken()) {
    link->close();
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

void deleteWeakLink(gpointer data) { delete static_cast<WeakLink*>(data); }

}  // namespace

PageChannelHost::PageChannelHost(CallHandler handler) : handler_(std::move(handler)) {}

PageChannelHost::~PageChannelHost() { close(); }

void PageChannelHost::adopt(int fd) {
  close();
  if (fd < 0) return;
  auto link = std::make_shared<Link>();
  link->fd = fd;
  link->handler = handler_;
  link->source = g_unix_fd_source_new(fd, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR));
  g_source_set_callback(link->source, G_SOURCE_FUNC(onReadable), new WeakLink(link),
                        deleteWeakLink);
  // The UI thread's loop: the page functions run there.
  g_source_attach(link->source, nullptr);
  link_ = std::move(link);
}

void PageChannelHost::close() {
  if (link_) link_->close();
  link_.reset();
}

// A Link closed after a failure stays in link_ with fd -1, hence the fd test.
bool PageChannelHost::isOpen() const { return link_ && link_->fd >= 0; }

}  // namespace orvane
