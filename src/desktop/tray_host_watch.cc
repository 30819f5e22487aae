/*
 * Keeps present_ in step with whether the session bus's StatusNotifierWatcher reports a registered
 * host. The constructor watches the watcher's name. When the watcher appears, the object
 * subscribes to its signals and reads IsStatusNotifierHostRegistered asynchronously, and every
 * signal asks again. When the watcher vanishes, or the object is destroyed, present_ turns false,
 * the subscription ends and a pending question is cancelled. Each new question cancels the one
 * before, so only the latest answer is stored.
 */
#include "desktop/tray_host_watch.h"

#include <gio/gio.h>

namespace kv::desktop {
namespace {

constexpr char kWatcherName[] = "org.kde.StatusNotifierWatcher";
constexpr char kWatcherPath[] = "/StatusNotifierWatcher";
constexpr char kWatcherInterface[] = "org.kde.StatusNotifierWatcher";
// A watcher that does not answer within 5000 ms gets a timeout error, which counts as no host.
constexpr int kQuestionTimeoutMs = 5000;

}  // namespace

TrayHostWatch::TrayHostWatch() {
  GError* error = nullptr;
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus_) {
    g_clear_error(&error);
    return;
  }
  name_watch_ = g_bus_watch_name_on_connection(
      bus_, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, const gchar*, gpointer self) {
        static_cast<TrayHostWatch*>(self)->WatcherAppeared();
      },
      +[](GDBusConnection*, const gchar*, gpointer self) { static_cast<TrayHostWatch*>(self)->WatcherVanished(); },
      this, nullptr);
}

TrayHostWatch::~TrayHostWatch() {
  if (!bus_) return;
  // Cancels a pending question before the object goes away; its callback then sees a cancelled
  // error and leaves this object alone.
  WatcherVanished();
  g_bus_unwatch_name(name_watch_);
  g_object_unref(bus_);
}

void TrayHostWatch::WatcherAppeared() {
  // Subscribes only once; a second appearance with no vanishing in between only asks again.
  if (!signal_subscription_) {
    // Hosts come and go while the watcher stays (StatusNotifierHostRegistered
    // and its kin, or a changed property): ask again on any of its signals.
    signal_subscription_ = g_dbus_connection_signal_subscribe(
        bus_, kWatcherName, nullptr, nullptr, kWatcherPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer self) {
          static_cast<TrayHostWatch*>(self)->AskWatcher();
        },
        this, nullptr);
  }
  AskWatcher();
}

void TrayHostWatch::WatcherVanished() {
  present_ = false;
  if (signal_subscription_) {
    g_dbus_connection_signal_unsubscribe(bus_, signal_subscription_);
    signal_subscription_ = 0;
  }
  if (question_) {
    g_cancellable_cancel(question_);
    g_clear_object(&question_);
  }
}

void TrayHostWatch::AskWatcher() {
  if (question_) {
    g_cancellable_cancel(question_);
    g_object_unref(question_);
  }
  question_ = g_cancellable_new();
  g_dbus_connection_call(
      bus_, kWatcherName, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", kWatcherInterface, "IsStatusNotifierHostRegistered"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NONE, kQuestionTimeoutMs, question_,
      +[](GObject* bus, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
        if (!reply) {
          // A cancelled question's watch may be gone already.
          const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
          g_error_free(error);
          // Any other failure, such as a timeout or a missing property, means no host.
          if (!cancelled) static_cast<TrayHostWatch*>(data)->present_ = false;
          return;
        }
        GVariant* value = nullptr;
        g_variant_get(reply, "(v)", &value);
        // A reply of any type other than boolean counts as no host.
        static_cast<TrayHostWatch*>(data)->present_ =
            g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
        g_variant_unref(value);
        g_variant_unref(reply);
      },
      this);
}

}  // namespace kv::desktop
