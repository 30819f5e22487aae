// The web view that shows the dashboard: WebKitGTK with its data in the
// window's folder (or none kept), developer tools and the default context
// menu off, and the page function kvOpenExternal. Made on the GTK thread.
#pragma once

#include <functional>
#include <string>

#include "desktop/window_data.h"

struct _GtkWidget;

namespace kv::desktop {

// A new, floating web view loading `address`. `open_link` receives every
// argument the page passes to kvOpenExternal that is a web address; it runs
// on the GTK thread.
_GtkWidget* NewDashboardView(const WindowData& data, const std::string& address,
                             std::function<void(const std::string&)> open_link);

}  // namespace kv::desktop
