/*
 * Builds the WebKitGTK view for the dashboard. The view gets a web context whose data lives in the
 * window's folder or only in memory, a content manager that injects kvOpenExternal into the top
 * frame and routes its messages to OnOpenExternal, and settings with developer tools and console
 * output off.
 */
#include "desktop/dashboard_view.h"

#include <webkit2/webkit2.h>

#include "desktop/external_address.h"

namespace kv::desktop {
namespace {

// Gives the page kvOpenExternal(address) as a function, the way the page
// calls it; the address reaches the message handler of the same name.
constexpr char kBindingScript[] =
    "window.kvOpenExternal = function (address) {"
    "  window.webkit.messageHandlers.kvOpenExternal.postMessage(String(address));"
    "};";

using LinkOpener = std::function<void(const std::string&)>;

// A message that is not a string is ignored; when the conversion yields null, OpenExternal
// receives an empty text along with the stored opener.
void OnOpenExternal(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer opener) {
  JSCValue* value = webkit_javascript_result_get_js_value(message);
  if (!jsc_value_is_string(value)) return;
  char* text = jsc_value_to_string(value);
  OpenExternal(text ? text : "", *static_cast<LinkOpener*>(opener));
  g_free(text);
}

WebKitWebsiteDataManager* NewDataManager(const WindowData& data) {
  // Without a folder, the data manager is ephemeral, so nothing is written to disk.
  if (data.folder.empty()) return webkit_website_data_manager_new_ephemeral();
  const std::string cache = data.folder + "/cache";
  return webkit_website_data_manager_new("base-data-directory", data.folder.c_str(), "base-cache-directory",
                                         cache.c_str(), nullptr);
}

}  // namespace

GtkWidget* NewDashboardView(const WindowData& data, const std::string& address, LinkOpener open_link) {
  WebKitWebsiteDataManager* manager = NewDataManager(data);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  // One local page: keep the memory caches small.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // Cookies are stored in SQLite only when there is a folder; otherwise they stay in memory with
  // the ephemeral manager.
  if (!data.folder.empty()) {
    const std::string cookies = data.folder + "/cookies.sqlite";
    webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(context), cookies.c_str(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(content, "kvOpenExternal");
  // The opener lives as long as the content manager.
  auto* opener = new LinkOpener(std::move(open_link));
  // The destroy notifier deletes the opener when the handler is disconnected, which also happens
  // when the content manager is finalised.
  g_signal_connect_data(content, "script-message-received::kvOpenExternal", G_CALLBACK(OnOpenExternal), opener,
                        +[](gpointer data, GClosure*) { delete static_cast<LinkOpener*>(data); },
                        GConnectFlags(0));
  WebKitUserScript* binding =
      webkit_user_script_new(kBindingScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, binding);
  webkit_user_script_unref(binding);

  WebKitSettings* settings = webkit_settings_new_with_settings(
      "enable-developer-extras", FALSE, "enable-write-console-messages-to-stdout", FALSE,
      "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, nullptr);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, "settings", settings, nullptr));
  // The view now holds the settings, content manager and context, so these local references can
  // go.
  g_object_unref(settings);
  g_object_unref(content);
  g_object_unref(context);
  g_object_unref(manager);
  // No default context menu (it offers reload, back and inspect).
  g_signal_connect(view, "context-menu",
                   G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*) -> gboolean {
                     // Returning TRUE marks the menu event as handled, so WebKit shows no menu.
                     return TRUE;
                   }),
                   nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), address.c_str());
  return view;
}

}  // namespace kv::desktop
