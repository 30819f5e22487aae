// The program's icon for the window and the tray, compiled into the program
// from the hicolor icon tree that is also installed with it. On the GTK
// thread.
#pragma once

#include <string>

typedef struct _GList GList;

namespace kv::desktop {

// The name of the icon in the desktop's icon themes.
inline constexpr char kAppIconName[] = "korvel-companion";

// The icon in every carried size, for gtk_window_set_icon_list (a list of
// GdkPixbuf the caller frees with g_list_free_full and g_object_unref).
GList* AppIconPixbufs();

// An icon theme folder holding the icon for the tray, written below
// `data_folder` when the installed themes lack it (a program started from
// its build folder); empty when the installed icon serves or nothing could
// be written.
std::string TrayIconFolder(const std::string& data_folder);

}  // namespace kv::desktop
