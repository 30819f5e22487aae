// The window module's two entry points.
#include <gtk/gtk.h>

#include "desktop/app_icon.h"
#include "desktop/window_module.h"
#include "desktop/window_shell.h"

// Read from the file by the program before it loads the module; the text
// is kModuleVersionTag's.
extern "C" __attribute__((visibility("default"), used)) const char kv_window_module_version[] =
    "korvel-companion-window version " KV_VERSION;

extern "C" __attribute__((visibility("default"))) kv::desktop::Shell* kv_new_window_shell(
    kv::desktop::ShellSetup* setup) {
  // Exported unmangled, so dlsym finds it under kNewWindowShellSymbol; it moves from *setup, and
  // the caller owns the result.
  return new kv::desktop::WindowShell(std::move(*setup));
}

extern "C" __attribute__((visibility("default"))) void kv_show_fatal_error(const char* text) {
  // Set before GTK starts, so the dialog shares the main window's class.
  g_set_prgname("korvel-companion");
  if (!gtk_init_check(nullptr, nullptr)) return;
  // The text passes through "%s", so any percent signs in it are shown rather than read as a
  // format.
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s", text);
  gtk_window_set_title(GTK_WINDOW(dialog), "Wayloom Companion");
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  GList* icons = kv::desktop::AppIconPixbufs();
  gtk_window_set_icon_list(GTK_WINDOW(dialog), icons);
  // The window holds its own references to the pixbufs, so the list can be freed here.
  g_list_free_full(icons, g_object_unref);
  gtk_dialog_run(GTK_DIALOG(dialog));
  // Draining pending events afterwards lets the destroyed dialog actually vanish before returning.
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
}
