#pragma once
// How any thread reaches the page: run a script in it, or load the page
// address again. The caller waits until the UI thread has handled the
// request; requests from different threads run one at a time in the order
// they arrived; a call on the UI thread runs at once; once teardown has begun
// they return at once without running.
//
// The push channel hands its scripts over without waiting for the UI thread
// to take each one (handPageScript): the UI thread then takes many at one
// wake-up, and the page gets them many to a message. The scripts handed over
// and not taken yet are bounded, as are those the page has not run yet, so a
// slow page still holds its sender back.

#include <chrono>
#include <memory>
#include <string>

namespace orvane {

class BridgeMessageFilter;
class UiThread;
class WebView;

// What became of a script handed to the page.
enum class ScriptDelivery {
  Ran,       // the page has it (the UI thread handed it to the view)
  PageBusy,  // the page stayed too busy to take it: dropped
  Closed,    // the program is ending: dropped
};

struct PageRequestOptions {
  // How long a sender waits while the page is still busy with earlier
  // scripts before it drops its own.
  std::chrono::milliseconds scriptCapacityTimeout{10000};
};

class PageRequests {
 public:
  PageRequests(UiThread& ui, WebView& view, BridgeMessageFilter& filter,
               PageRequestOptions options = {});
  ~PageRequests();
  PageRequests(const PageRequests&) = delete;
  PageRequests& operator=(const PageRequests&) = delete;

  // Any thread. What became of the script; a sender on another thread waits
  // up to the capacity time-out while the page is busy with earlier ones.
  ScriptDelivery deliverPageScript(const std::string& script);
  // Any thread. False when the script did not reach the page (dropped).
  bool runPageScript(const std::string& script) {
    return deliverPageScript(script) == ScriptDelivery::Ran;
  }
  // Any thread. As deliverPageScript, except that a sender on another thread
  // goes on once the script is queued for the UI thread, in order with every
  // other request; Ran then means handed over. It waits (up to the capacity
  // time-out) while kHandOverLimit scripts are queued and not yet taken.
  ScriptDelivery handPageScript(const std::string& script);
  // Any thread. False once teardown has begun.
  bool reloadPage();

  static constexpr int kHandOverLimit = 64;

  struct HandOvers;

 private:
  UiThread& ui_;
  WebView& view_;
  BridgeMessageFilter& filter_;
  PageRequestOptions options_;
  std::shared_ptr<HandOvers> handOvers_;
};

}  // namespace orvane
