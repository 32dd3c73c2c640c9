#include "bridge/page_requests.h"

#include <condition_variable>
#include <mutex>
#include <utility>

#include "bridge/bridge_message_filter.h"
#include "bridge/ui_thread.h"
#include "webview/web_view.h"

namespace orvane {

// Scripts queued for the UI thread and not yet taken. Shared with the queued
// tasks, which may outlive the requests object in a queue being dropped.
struct PageRequests::HandOvers {
  std::mutex mutex;
  std::condition_variable room;
  int queued = 0;
  // Where queued scripts go; cleared when the requests object goes, so a
  // task that outlives it does nothing.
  std::mutex handing;
  BridgeMessageFilter* filter = nullptr;
};

namespace {

// Held by a queued task: the slot is free again once the task has run or has
// been dropped with the queue.
class HandOverSlot {
 public:
  explicit HandOverSlot(std::shared_ptr<PageRequests::HandOvers> handOvers)
      : handOvers_(std::move(handOvers)) {}
  HandOverSlot(const HandOverSlot&) = delete;
  HandOverSlot& operator=(const HandOverSlot&) = delete;
  ~HandOverSlot() {
    if (!handOvers_) return;
    std::lock_guard lock(handOvers_->mutex);
    --handOvers_->queued;
    handOvers_->room.notify_all();
  }

 private:
  std::shared_ptr<PageRequests::HandOvers> handOvers_;
};

}  // namespace

PageRequests::PageRequests(UiThread& ui, WebView& view, BridgeMessageFilter& filter,
                           PageRequestOptions options)
    : ui_(ui),
      view_(view),
      filter_(filter),
      options_(options),
      handOvers_(std::make_shared<HandOvers>()) {
  handOvers_->filter = &filter_;
}

PageRequests::~PageRequests() {
  std::lock_guard lock(handOvers_->handing);
  handOvers_->filter = nullptr;
}

ScriptDelivery PageRequests::deliverPageScript(const std::string& script) {
  if (ui_.tearingDown()) return ScriptDelivery::Closed;
  // A slow page holds other threads back here rather than letting scripts
  // pile up. The UI thread itself never waits: it is the thread that lets
  // the page make room.
  if (!ui_.isUiThread() && !view_.waitForScriptCapacity(options_.scriptCapacityTimeout)) {
    return ui_.tearingDown() ? ScriptDelivery::Closed : ScriptDelivery::PageBusy;
  }
  // The script stays the caller's: invoke returns only after it has run.
  return ui_.invoke([&] { filter_.handleRequest(kRunPageScriptRequest, script); })
             ? ScriptDelivery::Ran
             : ScriptDelivery::Closed;
}

ScriptDelivery PageRequests::handPageScript(const std::string& script) {
  if (ui_.isUiThread()) return deliverPageScript(script);
  if (ui_.tearingDown()) return ScriptDelivery::Closed;
  {
    // A UI thread that does not take what it is given holds its senders
    // back here; one whose page does not run it, in the view's window below.
    std::unique_lock lock(handOvers_->mutex);
    const bool room = handOvers_->room.wait_for(lock, options_.scriptCapacityTimeout, [&] {
      return handOvers_->queued < kHandOverLimit || ui_.tearingDown();
    });
    if (ui_.tearingDown()) return ScriptDelivery::Closed;
    if (!room) return ScriptDelivery::PageBusy;
    ++handOvers_->queued;
  }
  // Shared: the UI thread's tasks are copied.
  auto slot = std::make_shared<HandOverSlot>(handOvers_);
  if (!view_.waitForScriptCapacity(options_.scriptCapacityTimeout)) {
    return ui_.tearingDown() ? ScriptDelivery::Closed : ScriptDelivery::PageBusy;
  }
  const bool queued = ui_.post([handOvers = handOvers_, script, slot] {
    std::lock_guard lock(handOvers->handing);
    if (handOvers->filter != nullptr) {
      handOvers->filter->handleRequest(kRunPageScriptRequest, script);
    }
  });
  return queued ? ScriptDelivery::Ran : ScriptDelivery::Closed;
}

bool PageRequests::reloadPage() {
  return ui_.invoke([&] { filter_.handleRequest(kReloadPageRequest); });
}

}  // namespace orvane
