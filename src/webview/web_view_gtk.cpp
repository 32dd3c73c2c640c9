#include "webview/web_view_gtk.h"

#include <gio/gunixfdlist.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "webview/glib_ptr_gtk.h"
#include "webview/gpu_render_node_linux.h"
#include "webview/gtk_window_host.h"
#include "webview/main_window.h"
#include "webview/page_bridge_gtk.h"
#include "webview/page_channel_host_gtk.h"
#include "webview/page_extension_gtk.h"
#include "webview/page_memory_gtk.h"
#include "webview/window_grips.h"

namespace orvane {

namespace {

// Scripts handed to the engine and not yet finished. Shared with their
// completions and with the threads waiting for room; the generation tells the
// completions of an earlier binding (or an earlier engine view) apart.
struct ScriptWindow {
  std::mutex mutex;
  std::condition_variable room;
  int inFlight = 0;
  bool open = false;
  unsigned generation = 0;
};

struct ScriptTicket {
  std::weak_ptr<ScriptWindow> window;
  unsigned generation = 0;
  std::function<void()> finished;
  // A page function's call for the extension: its name and argument, and
  // the script it stands for, run as a script should the page's process
  // have no extension.
  std::string name;
  std::string argument;
  std::string script;
  std::weak_ptr<GtkWebView::State> state;
};

// Page function calls go to the page's process in batches: at most this many
// batches are unanswered at a time, and the calls handed over meanwhile wait
// for the next. A page that keeps up gets each call as it comes; one that
// falls behind gets them many to a message, which spares most of the cost of
// a message between the processes (two wake-ups on each side) per call.
// More than one batch is out at a time so that the page's process finds the
// next one waiting when it is done with one: with a single batch out it went
// idle between them and the engine drew a frame in every gap, which cost an
// animated page a third of its rate (the board: about 600 changes/s with
// one, 800-900 with sixteen, as many as a script per call gave).
constexpr int kCallBatchesInFlight = 16;

struct CallBatch {
  std::vector<std::unique_ptr<ScriptTicket>> calls;
  std::weak_ptr<GtkWebView::State> state;
};

// The hang guard's heartbeat: a script of no effect, run in a world of its
// own so the page cannot see or stop it, one at a time. It runs on the
// page's main thread after whatever the page is busy with, so while it is
// outstanding the page has not come back to its event loop.
constexpr guint kHeartbeatIntervalMs = 1000;
constexpr const char* kHeartbeatWorld = "orvane-heartbeat";

// Program handlers run inside GLib signal emissions: nothing may escape.
template <typename Call>
void guarded(const char* what, Call&& call) noexcept {
  try {
    call();
  } catch (const std::exception& e) {
    g_critical("%s: %s", what, e.what());
  } catch (...) {
    g_critical("%s failed", what);
  }
}

std::string takeText(gchar* text) {
  const GCharPtr owner(text);
  return owner ? std::string(owner.get()) : std::string();
}

std::string propertyText(JSCValue* object, const char* name) {
  const auto value = GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property(object, name));
  if (!value || jsc_value_is_undefined(value.get()) || jsc_value_is_null(value.get())) return {};
  return takeText(jsc_value_to_string(value.get()));
}

double propertyNumber(JSCValue* object, const char* name) {
  const auto value = GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property(object, name));
  return value && jsc_value_is_number(value.get()) ? jsc_value_to_double(value.get()) : 0.0;
}

bool propertyBoolean(JSCValue* object, const char* name) {
  const auto value = GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property(object, name));
  return value && jsc_value_is_boolean(value.get()) && jsc_value_to_boolean(value.get());
}

GdkWindowEdge edgeOf(GripHit hit) {
  switch (hit) {
    case kGripTop:
      return GDK_WINDOW_EDGE_NORTH;
    case kGripLeft:
      return GDK_WINDOW_EDGE_WEST;
    case kGripRight:
      return GDK_WINDOW_EDGE_EAST;
    case kGripBottom:
      return GDK_WINDOW_EDGE_SOUTH;
    case kGripTopLeft:
      return GDK_WINDOW_EDGE_NORTH_WEST;
    case kGripTopRight:
      return GDK_WINDOW_EDGE_NORTH_EAST;
    case kGripBottomLeft:
      return GDK_WINDOW_EDGE_SOUTH_WEST;
    case kGripBottomRight:
    case kGripClient:
      break;
  }
  return GDK_WINDOW_EDGE_SOUTH_EAST;
}

const char* cursorOf(GripHit hit) {
  switch (hit) {
    case kGripTop:
    case kGripBottom:
      return "ns-resize";
    case kGripLeft:
    case kGripRight:
      return "ew-resize";
    case kGripTopLeft:
    case kGripBottomRight:
      return "nwse-resize";
    case kGripTopRight:
    case kGripBottomLeft:
      return "nesw-resize";
    case kGripClient:
      break;
  }
  return "default";
}

std::string terminationText(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "exceeded memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return "terminated by API";
  }
  return "ended";
}

}  // namespace

struct GtkWebView::State {
  // Kept across bindings.
  std::string extensionDirectory;
  std::string storageDirectory;
  bool resizable = false;
  TrackSize minTrack;
  TrackSize maxTrack;
  std::shared_ptr<ScriptWindow> scripts = std::make_shared<ScriptWindow>();
  std::optional<std::uint32_t> blankGround;
  PageGuards guards;

  // Released by unbind.
  ConsoleHandler console;
  LoadFinishedHandler loadFinished;
  GestureHandler rightDoubleClick;
  ProcessGoneHandler processGone;
  PageGuardHandler pageGuard;
  std::map<std::string, NativeFunction> functions;

  // The binding.
  bool bound = false;
  bool transparent = false;
  GObjectPtr<GtkWindow> window;

  // The engine view inside it.
  std::string engineStorageDirectory;
  GObjectPtr<WebKitWebContext> context;
  GObjectPtr<WebKitUserContentManager> content;
  GObjectPtr<WebKitWebView> view;
  GObjectPtr<GCancellable> cancellable;
  std::vector<SignalConnection> connections;
  // The address of the program's own document (loadHtml): its load events
  // are not the page's. Empty until one is shown.
  std::string htmlUri;
  bool groundShown = false;
  // The page's calls of the program's functions arrive here.
  std::unique_ptr<PageChannelHost> channel;
  // The engine's page processes load the extension: page functions the
  // program calls go to it as messages. Cleared when one turned out not to.
  bool extensionLoads = false;
  // Calls not sent yet, and the batches sent and not answered.
  std::vector<std::unique_ptr<ScriptTicket>> pendingCalls;
  int callBatchesInFlight = 0;
  bool loadFailed = false;
  bool gripCursor = false;
  unsigned engineMemoryLimitMb = 0;  // what the context was made with
  // The hang guard's heartbeat while the engine view exists.
  guint heartbeatTimer = 0;
  bool beatPending = false;
  gint64 beatSentAt = 0;
  unsigned beatGeneration = 0;
};

namespace {

using State = GtkWebView::State;

// Whether a load of `uri` is the program's own document. The view tells
// its loads apart only by address: the engine names no load in its events,
// and the address it gives while a load is under way is the one asked for
// last. The program's document is shown when the page has failed and is
// asked for again only seconds later, so its events are long over by then.
bool isProgramDocument(const State& s, const char* uri) {
  return !s.htmlUri.empty() && uri != nullptr && s.htmlUri == uri;
}

// A transparent view with a blank ground shows it, or nothing again.
void showGround(State& s, bool shown) {
  if (!s.view || !s.transparent || !s.blankGround || s.groundShown == shown) return;
  s.groundShown = shown;
  const std::uint32_t rgb = *s.blankGround;
  const GdkRGBA colour = shown ? GdkRGBA{((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0,
                                         (rgb & 0xff) / 255.0, 1.0}
                               : GdkRGBA{0.0, 0.0, 0.0, 0.0};
  webkit_web_view_set_background_color(s.view.get(), &colour);
}

void reportLoad(State& s, int result, const std::string& reason) {
  if (!s.loadFinished) return;
  auto handler = s.loadFinished;
  guarded("loading-finished handler", [&] { handler(result, reason); });
}

void installBootstrap(State& s) {
  if (!s.content) return;
  const std::string source = page_bridge::bootstrapScript();
  webkit_user_content_manager_remove_all_scripts(s.content.get());
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(s.content.get(), script);
  webkit_user_script_unref(script);
}

void applySizeBounds(State& s) {
  if (!s.window) return;
  const SizeBounds bounds = sizeBoundsFor(s.minTrack, s.maxTrack);
  GdkGeometry geometry{};
  int hints = 0;
  if (bounds.hasMin) {
    geometry.min_width = std::max(1, bounds.min.width);
    geometry.min_height = std::max(1, bounds.min.height);
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (bounds.hasMax) {
    geometry.max_width = std::max(1, bounds.max.width);
    geometry.max_height = std::max(1, bounds.max.height);
    hints |= GDK_HINT_MAX_SIZE;
  }
  gtk_window_set_geometry_hints(s.window.get(), nullptr, hints != 0 ? &geometry : nullptr,
                                GdkWindowHints(hints));
}

// The grip under a point given in screen coordinates.
GripHit gripAt(State& s, double rootX, double rootY) {
  GdkWindow* gdk = s.window ? gtk_widget_get_window(GTK_WIDGET(s.window.get())) : nullptr;
  if (gdk == nullptr) return kGripClient;
  int originX = 0;
  int originY = 0;
  gdk_window_get_origin(gdk, &originX, &originY);
  const GdkWindowState state = gdk_window_get_state(gdk);
  const bool maximized = (state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) != 0;
  return hitTestGrip(static_cast<int>(rootX) - originX, static_cast<int>(rootY) - originY,
                     gdk_window_get_width(gdk), gdk_window_get_height(gdk), maximized);
}

void closeScriptWindow(State& s, bool stillOpen) {
  std::lock_guard lock(s.scripts->mutex);
  // Completions of what was in flight now belong to an older generation.
  ++s.scripts->generation;
  s.scripts->inFlight = 0;
  s.scripts->open = stillOpen;
  s.scripts->room.notify_all();
}

void detachEngine(State& s, bool viewBeingDestroyed);
void unbindState(State& s, bool viewBeingDestroyed);

// --- engine signals -------------------------------------------------------

void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  State& s = *static_cast<State*>(data);
  if (event == WEBKIT_LOAD_STARTED) {
    s.loadFailed = false;
  } else if (event == WEBKIT_LOAD_FINISHED) {
    // A failed load finishes too; it has been reported already.
    const bool failed = std::exchange(s.loadFailed, false);
    if (!failed && !isProgramDocument(s, webkit_web_view_get_uri(view))) {
      // The page has drawn itself: what it leaves clear shows through again.
      showGround(s, false);
      reportLoad(s, kLoadSucceeded, {});
    }
  }
}

gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* failingUri, GError* error,
                      gpointer data) {
  State& s = *static_cast<State*>(data);
  s.loadFailed = true;
  if (isProgramDocument(s, failingUri)) return TRUE;
  const bool cancelled = error != nullptr && g_error_matches(error, WEBKIT_NETWORK_ERROR,
                                                             WEBKIT_NETWORK_ERROR_CANCELLED);
  reportLoad(s, cancelled ? kLoadCancelled : kLoadFailed,
             error != nullptr && error->message != nullptr ? error->message : "load failed");
  // Handled: no error page of the engine's own, whose loading would read as
  // a success after the failure.
  return TRUE;
}

void onProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  State& s = *static_cast<State*>(data);
  s.loadFailed = false;
  // The page's pixels went with its process.
  showGround(s, true);
  // A heartbeat of the process that is gone says nothing about the next.
  s.beatPending = false;
  ++s.beatGeneration;
  if (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT && s.pageGuard) {
    auto guard = s.pageGuard;
    const PageGuardEvent event{PageGuardEvent::Kind::OverMemory, s.engineMemoryLimitMb};
    guarded("page guard handler", [&] { guard(event); });
  }
  if (!s.processGone) return;
  auto handler = s.processGone;
  guarded("process-gone handler", [&] { handler(terminationText(reason)); });
}

gboolean onButtonPress(GtkWidget*, GdkEventButton* event, gpointer data) {
  State& s = *static_cast<State*>(data);
  if (event->type == GDK_2BUTTON_PRESS && event->button == GDK_BUTTON_SECONDARY) {
    if (s.rightDoubleClick) {
      auto handler = s.rightDoubleClick;
      guarded("right double click handler", [&] { handler(); });
    }
    return FALSE;  // the page sees the double click too
  }
  if (event->type == GDK_BUTTON_PRESS && event->button == GDK_BUTTON_PRIMARY && s.resizable &&
      s.window) {
    const GripHit hit = gripAt(s, event->x_root, event->y_root);
    if (hit != kGripClient) {
      gtk_window_begin_resize_drag(s.window.get(), edgeOf(hit), static_cast<gint>(event->button),
                                   static_cast<gint>(event->x_root),
                                   static_cast<gint>(event->y_root), event->time);
      return TRUE;  // a grip is not part of the page
    }
  }
  return FALSE;
}

gboolean onMotion(GtkWidget* widget, GdkEventMotion* event, gpointer data) {
  State& s = *static_cast<State*>(data);
  const GripHit hit = s.resizable ? gripAt(s, event->x_root, event->y_root) : kGripClient;
  GdkWindow* gdk = gtk_widget_get_window(widget);
  if (hit != kGripClient && gdk != nullptr) {
    const auto cursor = GObjectPtr<GdkCursor>::adopt(
        gdk_cursor_new_from_name(gtk_widget_get_display(widget), cursorOf(hit)));
    gdk_window_set_cursor(gdk, cursor.get());
    s.gripCursor = true;
    return TRUE;
  }
  if (s.gripCursor && gdk != nullptr) {
    // The page sets its own cursor again when it next changes.
    gdk_window_set_cursor(gdk, nullptr);
    s.gripCursor = false;
  }
  return FALSE;
}

gboolean onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                       gpointer) {
  // A wall screen has no use for the engine's own menu, and its pop-up would
  // take the second click of a right double click. The page still gets its
  // contextmenu event first.
  return TRUE;
}

void onViewDestroy(GtkWidget*, gpointer data) {
  // The window is going, and the view with it.
  State& s = *static_cast<State*>(data);
  if (s.bound) {
    unbindState(s, true);
  } else {
    detachEngine(s, true);
  }
}

void onConsoleMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  State& s = *static_cast<State*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!s.console || value == nullptr || !jsc_value_is_object(value)) return;
  ConsoleMessage message;
  message.level = static_cast<int>(propertyNumber(value, "level"));
  message.message = propertyText(value, "text");
  message.sourceName = propertyText(value, "source");
  const double line = propertyNumber(value, "line");
  message.line = line > 0 && line < 4294967296.0 ? static_cast<unsigned>(line) : 0u;
  message.stackTrace = propertyText(value, "stack");
  message.duringReport = propertyBoolean(value, "duringReport");
  auto handler = s.console;
  guarded("console handler", [&] { handler(message); });
}

// --- the page's extension --------------------------------------------------

// "(uas)": what every page process's extension starts with.
GVariant* extensionSettings(const State& s) {
  GVariantBuilder names;
  g_variant_builder_init(&names, G_VARIANT_TYPE("as"));
  for (const auto& entry : s.functions) g_variant_builder_add(&names, "s", entry.first.c_str());
  return g_variant_new("(uas)", page_extension::kProtocol, &names);
}

void onInitializeExtensions(WebKitWebContext* context, gpointer data) {
  // A page process is starting: it gets the functions bound now.
  const State& s = *static_cast<State*>(data);
  webkit_web_context_set_web_extensions_initialization_user_data(context, extensionSettings(s));
}

// Tells the running page process of a change of the bound functions.
void sendFunctionNames(State& s) {
  if (!s.view) return;
  GVariantBuilder names;
  g_variant_builder_init(&names, G_VARIANT_TYPE("as"));
  for (const auto& entry : s.functions) g_variant_builder_add(&names, "s", entry.first.c_str());
  webkit_web_view_send_message_to_page(
      s.view.get(),
      webkit_user_message_new(page_extension::kFunctionsMessage, g_variant_new("(as)", &names)),
      nullptr, nullptr, nullptr);
}

// A call of a bound function from the page, on the UI thread.
ScriptValue runBoundFunction(const std::weak_ptr<State>& weak, const page_channel::Call& call) {
  // Held for the whole call: the function may unbind the view, or end it.
  const std::shared_ptr<State> self = weak.lock();
  if (!self || !self->bound || !self->view) return ScriptUndefined{};
  const auto it = self->functions.find(call.function);
  if (it == self->functions.end() || !it->second) return ScriptUndefined{};
  // Copied: rebinding inside the call is allowed.
  const WebView::NativeFunction function = it->second;
  ScriptCall scriptCall;
  scriptCall.argument = call.argument;
  scriptCall.origin = call.origin;
  scriptCall.topFrame = call.topFrame;
  ScriptValue value = ScriptUndefined{};
  guarded("page function", [&] { value = function(scriptCall); });
  return value;
}

gboolean onUserMessage(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  State& s = *static_cast<State*>(data);
  if (g_strcmp0(webkit_user_message_get_name(message), page_extension::kChannelMessage) != 0) {
    return FALSE;
  }
  // Only the page processes of this view can send it: a new page process,
  // whose channel takes over from the one before.
  GUnixFDList* descriptors = webkit_user_message_get_fd_list(message);
  if (descriptors == nullptr || g_unix_fd_list_get_length(descriptors) != 1) return TRUE;
  const int fd = g_unix_fd_list_get(descriptors, 0, nullptr);
  if (fd < 0) return TRUE;
  s.extensionLoads = true;
  if (s.channel) {
    s.channel->adopt(fd);
  } else {
    ::close(fd);
  }
  return TRUE;
}

void finishTicket(const std::unique_ptr<ScriptTicket>& ticket) {
  if (auto window = ticket->window.lock()) {
    std::lock_guard lock(window->mutex);
    if (window->generation == ticket->generation && window->inFlight > 0) --window->inFlight;
    window->room.notify_all();
  }
  if (ticket->finished) guarded("script finished handler", [&] { ticket->finished(); });
}

void onScriptDone(GObject* source, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<ScriptTicket> ticket(static_cast<ScriptTicket*>(data));
  GError* rawError = nullptr;
  const auto value = GObjectPtr<JSCValue>::adopt(
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &rawError));
  const GErrorPtr error(rawError);
  // A script that throws has raised the page's error event already, which
  // the bootstrap script reported before this reply came.
  finishTicket(ticket);
}

void onCallsDone(GObject* source, GAsyncResult* result, gpointer data);

// Sends the calls handed over so far as one message.
void sendCalls(State& s) {
  if (s.pendingCalls.empty() || !s.view) return;
  auto* batch = new CallBatch;
  GVariantBuilder calls;
  g_variant_builder_init(&calls, G_VARIANT_TYPE("a(say)"));
  for (auto& call : s.pendingCalls) {
    GVariant* argument = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, call->argument.data(),
                                                   call->argument.size(), sizeof(char));
    g_variant_builder_add(&calls, "(s@ay)", call->name.c_str(), argument);
    if (batch->state.expired()) batch->state = call->state;
    batch->calls.push_back(std::move(call));
  }
  s.pendingCalls.clear();
  ++s.callBatchesInFlight;
  webkit_web_view_send_message_to_page(
      s.view.get(),
      webkit_user_message_new(page_extension::kCallMessage, g_variant_new("(a(say))", &calls)),
      s.cancellable.get(), onCallsDone, batch);
}

void onCallsDone(GObject* source, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<CallBatch> batch(static_cast<CallBatch*>(data));
  GError* rawError = nullptr;
  const auto reply = GObjectPtr<WebKitUserMessage>::adopt(
      webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(source), result, &rawError));
  const GErrorPtr error(rawError);
  const std::shared_ptr<State> self = batch->state.lock();
  const bool current = self && self->view && G_OBJECT(self->view.get()) == source;
  if (current && self->callBatchesInFlight > 0) --self->callBatchesInFlight;
  if (current && error &&
      g_error_matches(error.get(), WEBKIT_USER_MESSAGE_ERROR,
                      WEBKIT_USER_MESSAGE_UNHANDLED_MESSAGE)) {
    // The page's process runs without the extension (its library is missing
    // from the run folder): these calls and those after them run as scripts.
    if (self->extensionLoads) g_warning("the page runs without the program's extension");
    self->extensionLoads = false;
    for (auto& call : batch->calls) {
      const std::string script = std::move(call->script);
      webkit_web_view_evaluate_javascript(self->view.get(), script.data(),
                                          static_cast<gssize>(script.size()), nullptr, nullptr,
                                          self->cancellable.get(), onScriptDone, call.release());
    }
  } else {
    // Whatever the page's functions raised has gone through the page's
    // error event before the extension replied.
    for (const auto& call : batch->calls) finishTicket(call);
  }
  if (current && self->view) sendCalls(*self);
}

// --- the hang guard -----------------------------------------------------------

struct BeatTicket {
  std::weak_ptr<State> state;
  unsigned generation = 0;
};

void onBeatDone(GObject* source, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<BeatTicket> ticket(static_cast<BeatTicket*>(data));
  GError* rawError = nullptr;
  const auto value = GObjectPtr<JSCValue>::adopt(
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &rawError));
  const GErrorPtr error(rawError);
  // Answered or failed, the process came back to it (or is gone, which the
  // termination tells): either way it is not hung on this beat.
  if (auto self = ticket->state.lock()) {
    if (self->beatGeneration == ticket->generation) self->beatPending = false;
  }
}

gboolean onHeartbeat(gpointer data) {
  const std::shared_ptr<State> self = static_cast<std::weak_ptr<State>*>(data)->lock();
  if (!self || !self->view) return G_SOURCE_CONTINUE;
  State& s = *self;
  const gint64 limit = static_cast<gint64>(s.guards.hangLimit.count()) * G_USEC_PER_SEC;
  const gint64 now = g_get_monotonic_time();
  if (s.beatPending) {
    if (now - s.beatSentAt < limit) return G_SOURCE_CONTINUE;
    // Hung: told first, then ended; the termination brings the page back.
    s.beatPending = false;
    ++s.beatGeneration;
    if (s.pageGuard) {
      auto guard = s.pageGuard;
      const PageGuardEvent event{PageGuardEvent::Kind::Hung, (now - s.beatSentAt) / G_USEC_PER_SEC};
      guarded("page guard handler", [&] { guard(event); });
    }
    if (s.view) webkit_web_view_terminate_web_process(s.view.get());
    return G_SOURCE_CONTINUE;
  }
  s.beatPending = true;
  s.beatSentAt = now;
  webkit_web_view_evaluate_javascript(s.view.get(), "0", -1, kHeartbeatWorld, nullptr,
                                      s.cancellable.get(), onBeatDone,
                                      new BeatTicket{self, s.beatGeneration});
  return G_SOURCE_CONTINUE;
}

void deleteWeakStateOnTimer(gpointer data) { delete static_cast<std::weak_ptr<State>*>(data); }

void stopHeartbeat(State& s) {
  if (s.heartbeatTimer != 0) g_source_remove(s.heartbeatTimer);
  s.heartbeatTimer = 0;
  s.beatPending = false;
  ++s.beatGeneration;
}

void startHeartbeat(const std::shared_ptr<State>& self) {
  State& s = *self;
  stopHeartbeat(s);
  if (!s.view || s.guards.hangLimit.count() <= 0) return;
  s.heartbeatTimer = g_timeout_add_full(G_PRIORITY_DEFAULT, kHeartbeatIntervalMs, onHeartbeat,
                                        new std::weak_ptr<State>(self), deleteWeakStateOnTimer);
}

// --- the engine view ---------------------------------------------------------

GObjectPtr<WebKitWebContext> makeContext(State& s) {
  GObjectPtr<WebKitWebsiteDataManager> data;
  if (!s.storageDirectory.empty()) {
    data = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
        "base-data-directory", s.storageDirectory.c_str(), nullptr));
  }
  // Both are construction properties: a change to either needs a new context.
  const MemoryPressureSettingsPtr memory = pageMemorySettings(s.guards.memoryLimitMb);
  const char* names[2];
  GValue values[2] = {G_VALUE_INIT, G_VALUE_INIT};
  guint count = 0;
  if (data) {
    names[count] = "website-data-manager";
    g_value_init(&values[count], WEBKIT_TYPE_WEBSITE_DATA_MANAGER);
    g_value_set_object(&values[count], data.get());
    ++count;
  }
  if (memory) {
    names[count] = "memory-pressure-settings";
    g_value_init(&values[count], WEBKIT_TYPE_MEMORY_PRESSURE_SETTINGS);
    g_value_set_boxed(&values[count], memory.get());
    ++count;
  }
  auto context = GObjectPtr<WebKitWebContext>::adopt(WEBKIT_WEB_CONTEXT(
      g_object_new_with_properties(WEBKIT_TYPE_WEB_CONTEXT, count, names, values)));
  for (guint i = 0; i < count; ++i) g_value_unset(&values[i]);
  s.engineStorageDirectory = s.storageDirectory;
  s.engineMemoryLimitMb = s.guards.memoryLimitMb;
  return context;
}

bool attachEngine(const std::shared_ptr<State>& self) {
  State& s = *self;
  s.context = makeContext(s);
  if (!s.context) return false;
  // The page's functions and the calls of its own come through the
  // extension, which every page process of this context loads.
  webkit_web_context_set_web_extensions_directory(s.context.get(), s.extensionDirectory.c_str());
  s.connections.push_back(
      connectSignal(s.context.get(), "initialize-web-extensions", onInitializeExtensions, &s));
  s.channel = std::make_unique<PageChannelHost>(
      [weak = std::weak_ptr<State>(self)](const page_channel::Call& call) {
        return runBoundFunction(weak, call);
      });

  s.content = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  const std::string consoleSignal =
      std::string("script-message-received::") + page_bridge::kConsoleHandler;
  s.connections.push_back(
      connectSignal(s.content.get(), consoleSignal.c_str(), onConsoleMessage, &s));
  webkit_user_content_manager_register_script_message_handler(s.content.get(),
                                                              page_bridge::kConsoleHandler);
  installBootstrap(s);

  const auto settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
  // Off until the developer tools are asked for: with them on, the engine
  // keeps every script the program runs in the page for the inspector, one
  // per pushed message, and the page's process grows without end.
  webkit_settings_set_enable_developer_extras(settings.get(), FALSE);
  if (!hasGpuRenderNode()) {
    webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  GtkWidget* widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", s.context.get(),
                                              "user-content-manager", s.content.get(), "settings",
                                              settings.get(), nullptr));
  if (widget == nullptr) {
    detachEngine(s, false);
    return false;
  }
  s.view = GObjectPtr<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(widget));
  s.cancellable = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
  if (s.transparent) {
    const GdkRGBA clear{0.0, 0.0, 0.0, 0.0};
    webkit_web_view_set_background_color(s.view.get(), &clear);
  }
  s.connections.push_back(connectSignal(widget, "load-changed", onLoadChanged, &s));
  s.connections.push_back(connectSignal(widget, "load-failed", onLoadFailed, &s));
  s.connections.push_back(connectSignal(widget, "web-process-terminated", onProcessTerminated, &s));
  s.connections.push_back(connectSignal(widget, "button-press-event", onButtonPress, &s));
  s.connections.push_back(connectSignal(widget, "motion-notify-event", onMotion, &s));
  s.connections.push_back(connectSignal(widget, "context-menu", onContextMenu, &s));
  s.connections.push_back(connectSignal(widget, "user-message-received", onUserMessage, &s));
  s.connections.push_back(connectSignal(widget, "destroy", onViewDestroy, &s));
  gtk_container_add(GTK_CONTAINER(s.window.get()), widget);
  gtk_widget_show(widget);
  startHeartbeat(self);
  return true;
}

void detachEngine(State& s, bool viewBeingDestroyed) {
  stopHeartbeat(s);
  s.connections.clear();
  // The page process's calls get no answer from here on.
  s.channel.reset();
  s.extensionLoads = false;
  // Calls not sent are dropped; they hear so once the view is gone.
  const std::vector<std::unique_ptr<ScriptTicket>> dropped = std::move(s.pendingCalls);
  s.pendingCalls.clear();
  s.callBatchesInFlight = 0;
  if (s.cancellable) g_cancellable_cancel(s.cancellable.get());
  if (s.view && !viewBeingDestroyed) gtk_widget_destroy(GTK_WIDGET(s.view.get()));
  s.view.reset();
  s.content.reset();
  s.context.reset();
  s.cancellable.reset();
  s.groundShown = false;
  s.loadFailed = false;
  s.gripCursor = false;
  for (const auto& call : dropped) finishTicket(call);
}

void unbindState(State& s, bool viewBeingDestroyed) {
  s.bound = false;
  closeScriptWindow(s, false);
  detachEngine(s, viewBeingDestroyed);
  s.window.reset();
  s.console = nullptr;
  s.loadFinished = nullptr;
  s.rightDoubleClick = nullptr;
  s.processGone = nullptr;
  s.pageGuard = nullptr;
  s.functions.clear();
}

// Makes the engine view anew, for settings it takes only when it is made,
// and loads the page it showed.
void remakeEngine(const std::shared_ptr<State>& self) {
  State& s = *self;
  const char* current = s.view ? webkit_web_view_get_uri(s.view.get()) : nullptr;
  const std::string page = current != nullptr ? current : "";
  closeScriptWindow(s, true);
  detachEngine(s, false);
  if (!attachEngine(self)) {
    unbindState(s, false);
    return;
  }
  if (!page.empty()) webkit_web_view_load_uri(s.view.get(), page.c_str());
}

}  // namespace

std::string GtkWebView::defaultExtensionDirectory() {
  const GCharPtr executable(g_file_read_link("/proc/self/exe", nullptr));
  if (!executable) return page_extension::kFolderName;
  const GCharPtr folder(g_path_get_dirname(executable.get()));
  return std::string(folder.get()) + "/" + page_extension::kFolderName;
}

GtkWebView::GtkWebView() : GtkWebView(defaultExtensionDirectory()) {}

GtkWebView::GtkWebView(std::string extensionDirectory) : state_(std::make_shared<State>()) {
  state_->extensionDirectory = std::move(extensionDirectory);
}

GtkWebView::~GtkWebView() { unbind(); }

bool GtkWebView::bind(MainWindow& window, bool transparent) {
  State& s = *state_;
  if (s.bound || window.isDestroyed()) return false;
  const auto* host = dynamic_cast<const GtkWindowHost*>(&window);
  GtkWindow* gtkWindow = host != nullptr ? host->gtkWindow() : nullptr;
  if (gtkWindow == nullptr || gtk_bin_get_child(GTK_BIN(gtkWindow)) != nullptr) return false;

  s.window = GObjectPtr<GtkWindow>::retain(gtkWindow);
  s.transparent = transparent;
  if (transparent) {
    GtkWidget* widget = GTK_WIDGET(gtkWindow);
    GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(widget));
    // The visual can only be chosen before the window exists on the screen.
    if (visual != nullptr && !gtk_widget_get_realized(widget))
      gtk_widget_set_visual(widget, visual);
    gtk_widget_set_app_paintable(widget, TRUE);
  }
  if (!attachEngine(state_)) {
    s.window.reset();
    return false;
  }
  s.bound = true;
  closeScriptWindow(s, true);
  applySizeBounds(s);
  return true;
}

void GtkWebView::unbind() {
  State& s = *state_;
  if (s.bound) {
    unbindState(s, false);
  } else {
    // Unbound already: only the handlers go.
    s.console = nullptr;
    s.loadFinished = nullptr;
    s.rightDoubleClick = nullptr;
    s.processGone = nullptr;
    s.pageGuard = nullptr;
    s.functions.clear();
  }
}

bool GtkWebView::isBound() const { return state_->bound; }

void GtkWebView::setLocalStoragePath(const std::string& directory) {
  State& s = *state_;
  s.storageDirectory = directory;
  if (!s.bound || s.engineStorageDirectory == directory) return;
  // The engine reads its data folder only when a view is made.
  remakeEngine(state_);
}

void GtkWebView::setPageGuards(const PageGuards& guards, PageGuardHandler handler) {
  State& s = *state_;
  s.guards = guards;
  s.pageGuard = std::move(handler);
  if (!s.bound) return;
  if (s.engineMemoryLimitMb != guards.memoryLimitMb) {
    remakeEngine(state_);  // starts the heartbeat as the guards now say
  } else {
    startHeartbeat(state_);
  }
}

void GtkWebView::setConsoleHandler(ConsoleHandler handler) { state_->console = std::move(handler); }

void GtkWebView::bindFunction(const std::string& name, NativeFunction function) {
  if (!page_bridge::isFunctionName(name)) return;
  State& s = *state_;
  if (function) {
    s.functions[name] = std::move(function);
  } else {
    s.functions.erase(name);
  }
  sendFunctionNames(s);
}

void GtkWebView::setLoadFinishedHandler(LoadFinishedHandler handler) {
  state_->loadFinished = std::move(handler);
}

void GtkWebView::setRightDoubleClickHandler(GestureHandler handler) {
  state_->rightDoubleClick = std::move(handler);
}

void GtkWebView::setProcessGoneHandler(ProcessGoneHandler handler) {
  state_->processGone = std::move(handler);
}

void GtkWebView::load(const std::string& url) {
  State& s = *state_;
  if (!s.bound || !s.view) return;
  // Calls handed over before run in the page they were meant for.
  sendCalls(s);
  webkit_web_view_load_uri(s.view.get(), url.c_str());
}

void GtkWebView::loadHtml(const std::string& html, const std::string& baseUrl) {
  State& s = *state_;
  if (!s.bound || !s.view) return;
  // Without a base the engine gives the document about:blank, no origin.
  s.htmlUri = baseUrl.empty() ? "about:blank" : baseUrl;
  showGround(s, true);
  sendCalls(s);
  webkit_web_view_load_html(s.view.get(), html.c_str(),
                            baseUrl.empty() ? nullptr : baseUrl.c_str());
}

void GtkWebView::setBlankGround(std::uint32_t rgb) { state_->blankGround = rgb; }

void GtkWebView::runScript(const std::string& script) { runScriptThen(script, nullptr); }

void GtkWebView::runScriptThen(const std::string& script, ScriptFinished finished) {
  State& s = *state_;
  if (!s.bound || !s.view) {
    // Dropped: the caller hears so at once.
    if (finished) guarded("script finished handler", [&] { finished(); });
    return;
  }
  auto* ticket = new ScriptTicket{s.scripts, 0, std::move(finished), {}, {}, {}, state_};
  {
    std::lock_guard lock(s.scripts->mutex);
    ++s.scripts->inFlight;
    ticket->generation = s.scripts->generation;
  }
  // The completion always comes, also for a script the view drops when it is
  // unbound or its page process ends. Calls and scripts reach the page's
  // process over one connection, so they run in the order given.
  if (s.extensionLoads) {
    if (auto call = page_bridge::pageFunctionCallOf(script)) {
      // No script to compile in the page: the extension calls the function.
      ticket->name = std::move(call->name);
      ticket->argument = std::move(call->argument);
      ticket->script = script;
      s.pendingCalls.emplace_back(ticket);
      if (s.callBatchesInFlight < kCallBatchesInFlight) sendCalls(s);
      return;
    }
  }
  // Calls handed over before go first.
  sendCalls(s);
  webkit_web_view_evaluate_javascript(s.view.get(), script.data(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr,
                                      s.cancellable.get(), onScriptDone, ticket);
}

void GtkWebView::runReportScript(const std::string& script) {
  runScriptThen(page_bridge::reportScript(script), nullptr);
}

bool GtkWebView::waitForScriptCapacity(std::chrono::milliseconds timeout) {
  // Other threads come here; the window object lives as long as the view.
  ScriptWindow& window = *state_->scripts;
  std::unique_lock lock(window.mutex);
  window.room.wait_for(lock, timeout,
                       [&] { return !window.open || window.inFlight < kScriptWindow; });
  return window.open && window.inFlight < kScriptWindow;
}

void GtkWebView::moveToCenter() {
  State& s = *state_;
  if (!s.bound || !s.window) return;
  GtkWidget* widget = GTK_WIDGET(s.window.get());
  GdkDisplay* display = gtk_widget_get_display(widget);
  GdkWindow* gdk = gtk_widget_get_window(widget);
  GdkMonitor* monitor = gdk != nullptr ? gdk_display_get_monitor_at_window(display, gdk)
                                       : gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return;
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  // The window is undecorated: its size is its outer size.
  int width = 0;
  int height = 0;
  gtk_window_get_size(s.window.get(), &width, &height);
  gtk_window_move(s.window.get(), area.x + (area.width - width) / 2,
                  area.y + (area.height - height) / 2);
}

void GtkWebView::setResizable(bool resizable) { state_->resizable = resizable; }

void GtkWebView::setMinTrackSize(int width, int height) {
  state_->minTrack = {width, height};
  applySizeBounds(*state_);
}

void GtkWebView::setMaxTrackSize(int width, int height) {
  state_->maxTrack = {width, height};
  applySizeBounds(*state_);
}

void GtkWebView::showDevTools(const std::string&) {
  State& s = *state_;
  if (!s.bound || !s.view) return;
  webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(s.view.get()), TRUE);
  webkit_web_inspector_show(webkit_web_view_get_inspector(s.view.get()));
}

int GtkWebView::scriptsInFlight() const {
  std::lock_guard lock(state_->scripts->mutex);
  return state_->scripts->inFlight;
}

WebKitWebView* GtkWebView::webKitView() const {
  return state_->bound ? state_->view.get() : nullptr;
}

}  // namespace orvane
