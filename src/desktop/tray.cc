#include "desktop/tray.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include "desktop/app_icon.h"

namespace kv::desktop {
namespace {

constexpr char kWatcherName[] = "org.kde.StatusNotifierWatcher";
// How long after a watcher comes the indicator has to reach it. Reaching it
// takes a call or two on the bus; this only bounds how late a lost icon
// shows.
constexpr guint kReachWatcherSeconds = 3;
// New indicators made for one coming of a watcher, at most.
constexpr int kRemakes = 2;

}  // namespace

Tray::Tray(std::function<void()> open, std::function<void()> quit, std::string icon_folder, GDBusConnection* bus)
    : open_(std::move(open)), quit_(std::move(quit)), icon_folder_(std::move(icon_folder)), bus_(bus) {}

std::unique_ptr<Tray> Tray::Start(std::function<void()> open, std::function<void()> quit,
                                  const std::string& icon_folder) {
  // Panels find indicators over the session bus; without one there is no
  // tray to show (an indicator would only complain).
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    g_clear_error(&error);
    return nullptr;
  }

  std::unique_ptr<Tray> tray(new Tray(std::move(open), std::move(quit), icon_folder, bus));
  tray->MakeIndicator();
  // An indicator can miss a watcher that is already on the bus: it looks for
  // the watcher and opens its own connection to the bus side by side, and
  // when the watcher is found first it never registers with it (the icon
  // stays off the panel for good). So a while after each coming of a
  // watcher, an indicator that has not reached it is made again.
  tray->watcher_watch_ = g_bus_watch_name_on_connection(
      bus, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, const gchar*, gpointer self) {
        auto* tray = static_cast<Tray*>(self);
        tray->remakes_left_ = kRemakes;
        tray->CheckLater();
      },
      +[](GDBusConnection*, const gchar*, gpointer self) { static_cast<Tray*>(self)->StopCheck(); }, tray.get(),
      nullptr);
  return tray;
}

void Tray::MakeIndicator() {
  menu_ = gtk_menu_new();
  g_object_ref_sink(menu_);
  GtkWidget* open_item = gtk_menu_item_new_with_label("Open Wayloom Companion");
  GtkWidget* quit_item = gtk_menu_item_new_with_label("Quit");
  gtk_widget_set_tooltip_text(quit_item, "Stop Wayloom Companion");
  g_signal_connect_swapped(open_item, "activate", G_CALLBACK(+[](Tray* self) { self->open_(); }), this);
  g_signal_connect_swapped(quit_item, "activate", G_CALLBACK(+[](Tray* self) { self->quit_(); }), this);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu_), open_item);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu_), gtk_separator_menu_item_new());
  gtk_menu_shell_append(GTK_MENU_SHELL(menu_), quit_item);
  gtk_widget_show_all(menu_);

  indicator_ = app_indicator_new("korvel-companion", kAppIconName, APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (!icon_folder_.empty()) app_indicator_set_icon_theme_path(indicator_, icon_folder_.c_str());
  // Panels show the title as the icon's tooltip.
  app_indicator_set_title(indicator_, "Wayloom Companion");
  app_indicator_set_menu(indicator_, GTK_MENU(menu_));
  app_indicator_set_secondary_activate_target(indicator_, open_item);
  app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
}

void Tray::RemakeIndicator() {
  // The indicator that missed the watcher keeps a reference to itself that
  // it never gives back, so dropping ours would leave its item and menu on
  // the bus (and in the way of the new ones). Disposing takes them off; our
  // reference is kept, as a late answer to a call it made could otherwise
  // dispose it a second time.
  g_object_run_dispose(G_OBJECT(indicator_));
  indicator_ = nullptr;
  gtk_widget_destroy(menu_);
  g_object_unref(menu_);
  menu_ = nullptr;
  MakeIndicator();
}

void Tray::CheckLater() {
  StopCheck();
  check_ = g_timeout_add_seconds(
      kReachWatcherSeconds,
      +[](gpointer self) -> gboolean {
        auto* tray = static_cast<Tray*>(self);
        tray->check_ = 0;
        gboolean connected = FALSE;
        g_object_get(tray->indicator_, "connected", &connected, nullptr);
        if (!connected && tray->remakes_left_ > 0) {
          --tray->remakes_left_;
          tray->RemakeIndicator();
          tray->CheckLater();
        }
        return G_SOURCE_REMOVE;
      },
      this);
}

void Tray::StopCheck() {
  if (check_) {
    g_source_remove(check_);
    check_ = 0;
  }
}

Tray::~Tray() {
  StopCheck();
  if (watcher_watch_) g_bus_unwatch_name(watcher_watch_);
  if (indicator_) {
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
    g_object_unref(indicator_);
  }
  if (menu_) {
    gtk_widget_destroy(menu_);
    g_object_unref(menu_);
  }
  if (bus_) g_object_unref(bus_);
}

}  // namespace kv::desktop
