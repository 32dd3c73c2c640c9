// The program's extension inside each page process of its view (WebKitGTK
// loads it from the folder the program names; page_extension_gtk.h says what
// the two sides agree on).
//
// It gives the top frame's main world the page's native functions
// ("serverJS"): each call goes to the program over the page's private channel
// (page_channel.h), with the origin of the top frame's document as the engine
// knows it, and blocks until the program has answered. Neither the page nor
// its Content-Security-Policy can see or block that channel, and a frame of
// another origin cannot reach the functions of the top frame.
//
// It also takes the program's calls of page functions (a pushed message's
// "clientJS2"): the argument is parsed as JSON and the function called with
// it, with no script to compile. What is not JSON, or a name that is no
// function of the page's window (a let or const of the page's, or nothing),
// runs as the script name(argument) instead, exactly as the program wrote
// it. Either runs inside the dispatch of an event of a target only this code
// holds, so whatever it throws is reported by the engine as any uncaught
// error of the page is, through the page's error event.
//
// Everything here runs on the page process's main thread.

#include <gio/gunixfdlist.h>
#include <sys/socket.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "webview/glib_ptr_gtk.h"
#include "webview/page_bridge_gtk.h"
#include "webview/page_channel.h"
#include "webview/page_extension_gtk.h"

namespace orvane {
namespace {

// Shared by the runners of every document; the page's own scripts have not
// run yet when it is compiled, so what it takes from the window is the
// engine's own.
constexpr const char* kRunnerSource = R"JS((function () {
  'use strict';
  var target = new EventTarget();
  var dispatch = EventTarget.prototype.dispatchEvent;
  var CallEvent = Event;
  var run = null;
  var argument;
  target.addEventListener('call', function () {
    var f = run;
    var v = argument;
    run = null;
    argument = undefined;
    f(v);
  });
  return function (f, v) {
    run = f;
    argument = v;
    dispatch.call(target, new CallEvent('call'));
  };
})())JS";

// One page of this process.
struct PageLink {
  WebKitWebPage* page = nullptr;  // cleared when the page goes
  int fd = -1;                    // this end of the page's channel
  // The top document's runner and its error raiser, main world.
  GObjectPtr<JSCValue> runner;
  GObjectPtr<JSCValue> raiser;

  ~PageLink() { closeChannel(); }
  void closeChannel() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

struct Extension {
  std::vector<std::string> functions;
};

Extension& extension() {
  // Lives as long as the process; never destroyed, so no page outlives it.
  static Extension* const instance = new Extension;
  return *instance;
}

constexpr const char* kLinkKey = "orvane-page-link";

std::shared_ptr<PageLink> linkOf(WebKitWebPage* page) {
  auto* held = static_cast<std::shared_ptr<PageLink>*>(g_object_get_data(G_OBJECT(page), kLinkKey));
  return held != nullptr ? *held : nullptr;
}

void releaseLink(gpointer data) {
  auto* held = static_cast<std::shared_ptr<PageLink>*>(data);
  (*held)->page = nullptr;
  (*held)->closeChannel();
  (*held)->runner.reset();
  (*held)->raiser.reset();
  delete held;
}

std::vector<std::string> namesOf(GVariantIter* iter) {
  std::vector<std::string> names;
  const gchar* name = nullptr;
  while (g_variant_iter_next(iter, "&s", &name)) {
    if (page_bridge::isFunctionName(name)) names.emplace_back(name);
  }
  return names;
}

JSCValue* undefinedIn(JSCContext* context) { return jsc_value_new_undefined(context); }

JSCValue* valueIn(JSCContext* context, const ScriptValue& value) {
  if (const bool* flag = std::get_if<bool>(&value)) return jsc_value_new_boolean(context, *flag);
  if (const std::int32_t* number = std::get_if<std::int32_t>(&value)) {
    return jsc_value_new_number(context, *number);
  }
  if (const std::string* text = std::get_if<std::string>(&value)) {
    const GBytesPtr bytes(g_bytes_new(text->data(), text->size()));
    return jsc_value_new_string_from_bytes(context, bytes.get());
  }
  return undefinedIn(context);
}

// The text of a script value as the page's String() gives it.
bool textOf(JSCContext* context, JSCValue* value, std::string& text) {
  const GBytesPtr bytes(jsc_value_to_string_as_bytes(value));
  if (!bytes) {
    jsc_context_clear_exception(context);
    return false;
  }
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  text.assign(data != nullptr ? data : "", size);
  return true;
}

// --- the page's native functions -----------------------------------------

struct BoundFunction {
  std::shared_ptr<PageLink> link;
  std::string name;
};

void deleteBoundFunction(gpointer data) { delete static_cast<BoundFunction*>(data); }

JSCValue* callProgram(GPtrArray* arguments, gpointer data) {
  const BoundFunction& bound = *static_cast<BoundFunction*>(data);
  JSCContext* context = jsc_context_get_current();
  PageLink& link = *bound.link;
  page_channel::Call call;
  call.function = bound.name;
  if (arguments->len > 0) {
    auto* first = static_cast<JSCValue*>(g_ptr_array_index(arguments, 0));
    if (!jsc_value_is_undefined(first) && !textOf(context, first, call.argument)) {
      return undefinedIn(context);
    }
  }
  if (link.fd < 0 || link.page == nullptr) return undefinedIn(context);
  // The functions live in the top frame's window only; its document's
  // address is the engine's, whatever the page has done to its own objects.
  const char* uri = webkit_web_page_get_uri(link.page);
  call.origin = page_bridge::originOf(uri != nullptr ? uri : "");
  call.topFrame = true;

  std::string answer;
  if (!page_channel::writeFrame(link.fd, page_channel::encodeCall(call)) ||
      !page_channel::readFrame(link.fd, answer)) {
    // The program has let this page go (a newer process took over, or the
    // program is ending): no call answers any more.
    link.closeChannel();
    return undefinedIn(context);
  }
  return valueIn(context, page_channel::decodeValue(answer));
}

// Raises, in the page, the error a script of the program's raised: called
// inside the runner's event, so that the engine reports it as the page's own
// uncaught error. Its argument is [name, message].
JSCValue* raiseError(GPtrArray* arguments, gpointer) {
  JSCContext* context = jsc_context_get_current();
  if (arguments->len == 0) return undefinedIn(context);
  auto* error = static_cast<JSCValue*>(g_ptr_array_index(arguments, 0));
  const auto name = GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property_at_index(error, 0));
  const auto message =
      GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property_at_index(error, 1));
  const GCharPtr nameText(name ? jsc_value_to_string(name.get()) : nullptr);
  const GCharPtr messageText(message ? jsc_value_to_string(message.get()) : nullptr);
  jsc_context_throw_with_name(context, nameText ? nameText.get() : "Error",
                              messageText ? messageText.get() : "");
  return undefinedIn(context);
}

void onWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                           gpointer) {
  if (world != webkit_script_world_get_default() || !webkit_frame_is_main_frame(frame)) return;
  const std::shared_ptr<PageLink> link = linkOf(page);
  if (!link) return;
  const auto context =
      GObjectPtr<JSCContext>::adopt(webkit_frame_get_js_context_for_script_world(frame, world));
  if (!context) return;
  for (const std::string& name : extension().functions) {
    const auto function = GObjectPtr<JSCValue>::adopt(jsc_value_new_function_variadic(
        context.get(), name.c_str(), G_CALLBACK(callProgram), new BoundFunction{link, name},
        deleteBoundFunction, JSC_TYPE_VALUE));
    jsc_context_set_value(context.get(), name.c_str(), function.get());
  }
  link->runner = GObjectPtr<JSCValue>::adopt(jsc_context_evaluate(
      context.get(), kRunnerSource, static_cast<gssize>(std::strlen(kRunnerSource))));
  link->raiser = GObjectPtr<JSCValue>::adopt(jsc_value_new_function_variadic(
      context.get(), nullptr, G_CALLBACK(raiseError), nullptr, nullptr, JSC_TYPE_VALUE));
  if (!link->runner || !jsc_value_is_function(link->runner.get())) link->runner.reset();
  jsc_context_clear_exception(context.get());
}

// --- the program's calls of page functions ---------------------------------

// name(argument) in the top document. Finishes before it returns.
void callPageFunction(PageLink& link, const std::string& name, const std::string& argument) {
  // Before the first document has made its window there is no page
  // function to call.
  if (!link.runner || !link.raiser) return;
  JSCContext* context = jsc_value_get_context(link.runner.get());
  GObjectPtr<JSCValue> function;
  GObjectPtr<JSCValue> value;
  // JSON holds no NUL; text with one would parse only up to it.
  if (std::memchr(argument.data(), '\0', argument.size()) == nullptr) {
    function = GObjectPtr<JSCValue>::adopt(jsc_context_get_value(context, name.c_str()));
    if (function && jsc_value_is_function(function.get())) {
      value = GObjectPtr<JSCValue>::adopt(jsc_value_new_from_json(context, argument.c_str()));
    }
    jsc_context_clear_exception(context);
  }
  if (value) {
    const auto done = GObjectPtr<JSCValue>::adopt(
        jsc_value_function_call(link.runner.get(), JSC_TYPE_VALUE, function.get(), JSC_TYPE_VALUE,
                                value.get(), G_TYPE_NONE));
    jsc_context_clear_exception(context);
    return;
  }
  // Not JSON, or no function of the window by that name: the script as the
  // program wrote it, made the body of a function that the runner calls. (At
  // the top level of a script evaluated from here, the engine reads a name
  // it cannot find as undefined instead of raising its ReferenceError.)
  const std::string source = "(function () {\n" + name + "(" + argument + ")\n})";
  const auto body = GObjectPtr<JSCValue>::adopt(
      jsc_context_evaluate(context, source.data(), static_cast<gssize>(source.size())));
  GObjectPtr<JSCValue> run;
  GObjectPtr<JSCValue> with;
  if (JSCException* raised = jsc_context_get_exception(context)) {
    // It does not even parse: the page hears of the syntax error.
    with = GObjectPtr<JSCValue>::adopt(
        jsc_value_new_array(context, G_TYPE_STRING, jsc_exception_get_name(raised), G_TYPE_STRING,
                            jsc_exception_get_message(raised), G_TYPE_NONE));
    run = GObjectPtr<JSCValue>::retain(link.raiser.get());
    jsc_context_clear_exception(context);
  } else if (body && jsc_value_is_function(body.get())) {
    run = GObjectPtr<JSCValue>::retain(body.get());
    with = GObjectPtr<JSCValue>::adopt(undefinedIn(context));
  } else {
    return;
  }
  const auto done = GObjectPtr<JSCValue>::adopt(jsc_value_function_call(
      link.runner.get(), JSC_TYPE_VALUE, run.get(), JSC_TYPE_VALUE, with.get(), G_TYPE_NONE));
  jsc_context_clear_exception(context);
}

gboolean onPageMessage(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  const char* name = webkit_user_message_get_name(message);
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (g_strcmp0(name, page_extension::kFunctionsMessage) == 0) {
    if (parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(as)"))) {
      GVariantIter* names = nullptr;
      g_variant_get(parameters, "(as)", &names);
      extension().functions = namesOf(names);
      g_variant_iter_free(names);
    }
    return TRUE;
  }
  if (g_strcmp0(name, page_extension::kCallMessage) != 0) return FALSE;
  const std::shared_ptr<PageLink> link = linkOf(page);
  if (link && parameters != nullptr &&
      g_variant_is_of_type(parameters, G_VARIANT_TYPE("(a(say))"))) {
    GVariantIter* calls = nullptr;
    g_variant_get(parameters, "(a(say))", &calls);
    const gchar* function = nullptr;
    GVariant* bytes = nullptr;
    while (g_variant_iter_next(calls, "(&s@ay)", &function, &bytes)) {
      gsize size = 0;
      const auto* data =
          static_cast<const char*>(g_variant_get_fixed_array(bytes, &size, sizeof(char)));
      if (page_bridge::isFunctionName(function)) {
        callPageFunction(*link, function, std::string(data != nullptr ? data : "", size));
      }
      g_variant_unref(bytes);
    }
    g_variant_iter_free(calls);
  }
  // The program counts its calls in flight by these replies.
  webkit_user_message_send_reply(message,
                                 webkit_user_message_new(page_extension::kCallMessage, nullptr));
  return TRUE;
}

// --- pages ---------------------------------------------------------------

void onPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  auto link = std::make_shared<PageLink>();
  link->page = page;
  int ends[2] = {-1, -1};
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0) {
    link->fd = ends[0];
    // The list takes the program's end; the message carries it to the view.
    const auto list = GObjectPtr<GUnixFDList>::adopt(g_unix_fd_list_new_from_array(&ends[1], 1));
    webkit_web_page_send_message_to_view(
        page,
        webkit_user_message_new_with_fd_list(page_extension::kChannelMessage, nullptr, list.get()),
        nullptr, nullptr, nullptr);
  } else {
    g_warning("no channel to the program for this page: %s", g_strerror(errno));
  }
  g_object_set_data_full(G_OBJECT(page), kLinkKey, new std::shared_ptr<PageLink>(link),
                         releaseLink);
  g_signal_connect(page, "user-message-received", G_CALLBACK(onPageMessage), nullptr);
}

}  // namespace
}  // namespace orvane

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* constData) {
  using namespace orvane;
  auto* data = const_cast<GVariant*>(constData);
  if (data == nullptr || !g_variant_is_of_type(data, G_VARIANT_TYPE("(uas)"))) {
    g_warning("page extension: started without the program's settings");
    return;
  }
  guint32 protocol = 0;
  GVariantIter* names = nullptr;
  g_variant_get(data, "(uas)", &protocol, &names);
  orvane::extension().functions = namesOf(names);
  g_variant_iter_free(names);
  if (protocol != page_extension::kProtocol) {
    g_warning("page extension: the program speaks version %u, this is version %u", protocol,
              page_extension::kProtocol);
    return;
  }
  g_signal_connect(extension, "page-created", G_CALLBACK(onPageCreated), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(onWindowObjectCleared), nullptr);
}
