#pragma once
// The program's end of a page's private channel (page_channel.h), watched by
// the UI thread's main loop: a call that arrives wakes the loop, which runs
// the page function there and writes its answer back while the page waits.
// One channel at a time: a page process that starts later (the engine
// restarted it, or moved the page to another one) replaces it, and the one
// it replaces answers no more calls.

#include <functional>
#include <memory>

#include "webview/page_channel.h"

namespace orvane {

class PageChannelHost {
 public:
  // Runs on the UI thread for every call; its value is the call's answer.
  using CallHandler = std::function<ScriptValue(const page_channel::Call&)>;

  explicit PageChannelHost(CallHandler handler);
  ~PageChannelHost();
  PageChannelHost(const PageChannelHost&) = delete;
  PageChannelHost& operator=(const PageChannelHost&) = delete;

  // Takes `fd`, a connected stream socket, closing the one held before.
  void adopt(int fd);
  void close();
  bool isOpen() const;

  struct Link;

 private:
  std::shared_ptr<Link> link_;
  CallHandler handler_;
};

}  // namespace orvane
