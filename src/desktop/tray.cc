#include "desktop/tray.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include "desktop/app_icon.h"

namespace kv::desktop {

Tray::Tray(std::function<void()> open, std::function<void()> quit) : open_(std::move(open)), quit_(std::move(quit)) {}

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
  g_object_unref(bus);

  std::unique_ptr<Tray> tray(new Tray(std::move(open), std::move(quit)));
  tray->menu_ = gtk_menu_new();
  g_object_ref_sink(tray->menu_);
  GtkWidget* open_item = gtk_menu_item_new_with_label("Open Wayloom Companion");
  GtkWidget* quit_item = gtk_menu_item_new_with_label("Quit");
  gtk_widget_set_tooltip_text(quit_item, "Stop Wayloom Companion");
  g_signal_connect_swapped(open_item, "activate",
                           G_CALLBACK(+[](Tray* self) { self->open_(); }), tray.get());
  g_signal_connect_swapped(quit_item, "activate",
                           G_CALLBACK(+[](Tray* self) { self->quit_(); }), tray.get());
  gtk_menu_shell_append(GTK_MENU_SHELL(tray->menu_), open_item);
  gtk_menu_shell_append(GTK_MENU_SHELL(tray->menu_), gtk_separator_menu_item_new());
  gtk_menu_shell_append(GTK_MENU_SHELL(tray->menu_), quit_item);
  gtk_widget_show_all(tray->menu_);

  tray->indicator_ = app_indicator_new("korvel-companion", kAppIconName, APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (!icon_folder.empty()) app_indicator_set_icon_theme_path(tray->indicator_, icon_folder.c_str());
  // Panels show the title as the icon's tooltip.
  app_indicator_set_title(tray->indicator_, "Wayloom Companion");
  app_indicator_set_menu(tray->indicator_, GTK_MENU(tray->menu_));
  app_indicator_set_secondary_activate_target(tray->indicator_, open_item);
  app_indicator_set_status(tray->indicator_, APP_INDICATOR_STATUS_ACTIVE);
  return tray;
}

Tray::~Tray() {
  if (indicator_) {
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
    g_object_unref(indicator_);
  }
  if (menu_) {
    gtk_widget_destroy(menu_);
    g_object_unref(menu_);
  }
}

}  // namespace kv::desktop
