// The Linux window shell: GTK 3 and WebKitGTK 4.1.
//
// Calls travel over a script message channel registered "with reply": the
// injected script (page_script.h) posts one text per call and gets back a
// Promise that WebKit settles from the reply. The handler checks the call's
// token and that the web view still shows the page, hands the call to the
// CallPool, and the worker posts the result back to the GTK main thread,
// where the reply is sent. WebKit objects are only touched on the main
// thread.
//
// The web view uses an ephemeral web context, so WebKit keeps no cache,
// cookies or storage on disk: the wallet writes no file after start-up.

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "bridge_token.h"
#include "call_pool.h"
#include "chain/json_writer.h"
#include "page_script.h"
#include "page_uri.h"
#include "text_utf8.h"
#include "window_shell.h"

namespace wallet {

namespace {

// Enough workers for the page's calls to overlap (each waits at most for
// the server's time-outs); more calls queue.
constexpr size_t kWorkers = 8;
constexpr std::string_view kTitlePrefix = "vorinth-test-result:";
constexpr const char* kRefused = "refused: the bridge answers only the wallet page";
// How often a crashed page is loaded again before the window stays blank.
constexpr int kMaxPageRestarts = 3;

struct Shell {
  WindowSettings settings;
  CallHandler handler;
  std::string token;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  std::string index_uri;
  int restarts = 0;
  CallPool pool{kWorkers};
};

// One call in flight. Owned through a shared_ptr so that the last owner,
// always on the main thread, releases the WebKit objects.
struct PendingCall {
  WebKitScriptMessageReply* reply = nullptr;
  JSCContext* context = nullptr;
  std::string name;
  std::string args;
  bool ok = false;
  std::string text;  // the answer's JSON, or the failure message

  PendingCall() = default;
  PendingCall(const PendingCall&) = delete;
  PendingCall& operator=(const PendingCall&) = delete;
  ~PendingCall() {
    if (reply != nullptr) webkit_script_message_reply_unref(reply);
    if (context != nullptr) g_object_unref(context);
  }
};

gboolean deliver(gpointer data) {
  std::unique_ptr<std::shared_ptr<PendingCall>> holder(
      static_cast<std::shared_ptr<PendingCall>*>(data));
  PendingCall& call = **holder;
  if (call.ok) {
    JSCValue* value = jsc_value_new_string(call.context, call.text.c_str());
    webkit_script_message_reply_return_value(call.reply, value);
    g_object_unref(value);
  } else {
    webkit_script_message_reply_return_error_message(call.reply, call.text.c_str());
  }
  return G_SOURCE_REMOVE;
}

// Runs on a worker thread.
void run_call(const CallHandler& handler, std::shared_ptr<PendingCall> call) {
  try {
    BridgeResult r = handler(call->name, call->args);
    call->ok = r.ok;
    call->text = r.ok ? chain::write_json(r.answer) : valid_utf8(r.error);
  } catch (const std::exception& e) {
    call->ok = false;
    call->text = valid_utf8(call->name + " failed: " + e.what());
  }
  // The answer's JSON is ASCII; a failure text must not hold a NUL.
  if (!call->ok) call->text = call->text.substr(0, call->text.find('\0'));
  g_idle_add(deliver, new std::shared_ptr<PendingCall>(std::move(call)));
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer data) {
  Shell* shell = static_cast<Shell*>(data);
  if (!jsc_value_is_string(value)) {
    webkit_script_message_reply_return_error_message(reply, kRefused);
    return TRUE;
  }
  gchar* raw = jsc_value_to_string(value);
  std::string message = raw != nullptr ? raw : "";
  g_free(raw);

  size_t first = message.find('\n');
  size_t second = first == std::string::npos ? first : message.find('\n', first + 1);
  if (second == std::string::npos ||
      !token_matches(std::string_view(message).substr(0, first), shell->token) ||
      !is_page_uri(webkit_web_view_get_uri(shell->view), shell->settings.index_path)) {
    webkit_script_message_reply_return_error_message(reply, kRefused);
    return TRUE;
  }

  auto call = std::make_shared<PendingCall>();
  call->reply = webkit_script_message_reply_ref(reply);
  call->context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
  call->name = message.substr(first + 1, second - first - 1);
  call->args = message.substr(second + 1);
  shell->pool.submit([handler = shell->handler, call = std::move(call)]() mutable {
    run_call(handler, std::move(call));
  });
  return TRUE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  Shell* shell = static_cast<Shell*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (is_page_uri(uri, shell->settings.index_path) || is_inert_frame_uri(uri)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      return FALSE;
  }
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                         gpointer data) {
  return static_cast<Shell*>(data)->settings.developer_tools ? FALSE : TRUE;
}

gboolean refuse(WebKitWebView*, gpointer) { return TRUE; }

// The page's process ended (a crash, or too much memory): show the page
// again, a few times at most.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                               gpointer data) {
  Shell* shell = static_cast<Shell*>(data);
  if (shell->restarts++ < kMaxPageRestarts) {
    webkit_web_view_load_uri(view, shell->index_uri.c_str());
  }
}

gboolean close_window(gpointer data) {
  gtk_window_close(GTK_WINDOW(data));
  return G_SOURCE_REMOVE;
}

void on_title(WebKitWebView* view, GParamSpec*, gpointer data) {
  Shell* shell = static_cast<Shell*>(data);
  const char* title = webkit_web_view_get_title(view);
  if (title == nullptr || std::strncmp(title, kTitlePrefix.data(), kTitlePrefix.size()) != 0) {
    return;
  }
  std::printf("%s\n", title + kTitlePrefix.size());
  std::fflush(stdout);
  g_idle_add(close_window, shell->window);
}

WebKitSettings* make_web_settings(const WindowSettings& settings) {
  WebKitSettings* web = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(web, settings.developer_tools);
  webkit_settings_set_javascript_can_open_windows_automatically(web, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(web, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(web, FALSE);
  webkit_settings_set_allow_top_navigation_to_data_urls(web, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(web, FALSE);
  return web;
}

void paint_background(GtkWidget* window, WebKitWebView* view, const std::string& colour) {
  GdkRGBA rgba{0.0, 0.0, 0.0, 1.0};
  if (!gdk_rgba_parse(&rgba, colour.c_str())) return;
  webkit_web_view_set_background_color(view, &rgba);
  gchar* css_colour = gdk_rgba_to_string(&rgba);
  std::string css = std::string("window { background-color: ") + css_colour + "; }";
  g_free(css_colour);
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

class GtkShell : public WindowShell {
 public:
  bool run(const WindowSettings& settings, CallHandler handler, std::string& error) override;
};

bool GtkShell::run(const WindowSettings& settings, CallHandler handler, std::string& error) {
  std::string index_uri = file_uri(settings.index_path);
  if (index_uri.empty()) {
    error = "The wallet page " + settings.index_path + " is not an absolute path.";
    return false;
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    error = "Cannot open the wallet window: no display is available.";
    return false;
  }

  Shell shell;
  shell.settings = settings;
  shell.handler = std::move(handler);
  shell.token = new_bridge_token();
  shell.index_uri = index_uri;

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content,
                   (std::string("script-message-with-reply-received::") + kBridgeChannel).c_str(),
                   G_CALLBACK(on_script_message), &shell);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeChannel,
                                                                         nullptr);
  std::string source = page_script(settings.index_path, shell.token);
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  WebKitSettings* web = make_web_settings(settings);
  shell.view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                   "user-content-manager", content, "settings", web, nullptr));
  g_object_unref(web);
  g_object_unref(context);

  g_signal_connect(shell.view, "decide-policy", G_CALLBACK(on_decide_policy), &shell);
  g_signal_connect(shell.view, "create", G_CALLBACK(on_create), &shell);
  g_signal_connect(shell.view, "permission-request", G_CALLBACK(on_permission_request), &shell);
  g_signal_connect(shell.view, "context-menu", G_CALLBACK(on_context_menu), &shell);
  g_signal_connect(shell.view, "enter-fullscreen", G_CALLBACK(refuse), &shell);
  g_signal_connect(shell.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                   &shell);
  if (settings.report_title)
    g_signal_connect(shell.view, "notify::title", G_CALLBACK(on_title), &shell);

  shell.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(shell.window);
  gtk_window_set_title(window, settings.title.c_str());
  gtk_window_set_default_size(window, settings.width, settings.height);
  gtk_widget_set_size_request(GTK_WIDGET(shell.view), settings.width, settings.height);
  GdkGeometry geometry{};
  geometry.min_width = geometry.max_width = settings.width;
  geometry.min_height = geometry.max_height = settings.height;
  gtk_window_set_geometry_hints(window, nullptr, &geometry,
                                static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  gtk_window_set_resizable(window, FALSE);
  paint_background(shell.window, shell.view, settings.background);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(shell.view));
  g_signal_connect(shell.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  webkit_web_view_load_uri(shell.view, index_uri.c_str());
  gtk_widget_show_all(shell.window);
  gtk_main();

  g_signal_handlers_disconnect_by_data(content, &shell);
  if (!shell.pool.stop_if_idle()) {
    // A call is still waiting for the server; its answer has nowhere to go
    // and nothing remains to be written, so end here rather than wait.
    std::fflush(nullptr);
    _exit(0);
  }
  g_object_unref(content);
  return true;
}

}  // namespace

std::unique_ptr<WindowShell> make_window_shell() { return std::make_unique<GtkShell>(); }

}  // namespace wallet
