#include "desktop/window_shell.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#undef Status  // Xlib's macro, which hides kv::Status
#endif

#include <condition_variable>

#include "desktop/app_icon.h"
#include "desktop/dashboard_view.h"
#include "desktop/tray.h"
#include "desktop/tray_host_watch.h"
#include "desktop/window_data.h"
#include "platform/process.h"

namespace kv::desktop {
namespace {

using namespace std::chrono_literals;

// Time for the local server to come up before the window asks it for the page.
constexpr guint kCreateDelayMs = 150;
constexpr auto kTrayStopWait = 1s;

// Runs `task` on the GTK thread (its main loop).
void OnGtkThread(std::function<void()> task) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      +[](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(task)),
      +[](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// The time stamp a window manager wants before it raises a window for us:
// the event being handled, or else the X server's current time (a show
// asked for by another program comes with no event).
guint32 PresentTime(GtkWidget* window) {
  guint32 time = gtk_get_current_event_time();
#ifdef GDK_WINDOWING_X11
  GdkWindow* gdk_window = gtk_widget_get_window(window);
  if (time == GDK_CURRENT_TIME && gdk_window && GDK_IS_X11_WINDOW(gdk_window)) {
    time = gdk_x11_get_server_time(gdk_window);
  }
#endif
  return time;
}

}  // namespace

WindowShell::WindowShell(ShellSetup setup) : setup_(std::move(setup)), browser_(setup_) {}

WindowShell::~WindowShell() = default;

void WindowShell::run(const Context& ctx, bool show_at_start) {
  gtk_thread_ = std::this_thread::get_id();
  // The window's class, which desktops match with korvel-companion.desktop.
  g_set_prgname("korvel-companion");
  g_set_application_name("Wayloom Companion");
  if (!gtk_init_check(nullptr, nullptr)) {
    bool pending;
    {
      std::scoped_lock lock(mu_);
      browser_only_ = true;
      pending = pending_;
    }
    setup_.log("No window could be opened on the display; the dashboard opens in the browser.");
    browser_.run(ctx, show_at_start || pending);
    return;
  }

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  // The loop ends with the run context: quitting from the tray, a signal.
  const Context::Registration watcher = ctx.OnCancel([loop = g_main_loop_ref(loop)] {
    OnGtkThread([loop] {
      g_main_loop_quit(loop);
      g_main_loop_unref(loop);
    });
  });

  tray_host_ = std::make_unique<TrayHostWatch>();
  tray_ = Tray::Start([this] { show(); }, setup_.quit, TrayIconFolder(ChooseWindowData(setup_.dir).folder));
  struct Creation {
    WindowShell* shell;
    bool show_at_start;
  };
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, kCreateDelayMs,
      +[](gpointer data) -> gboolean {
        auto* creation = static_cast<Creation*>(data);
        creation->shell->CreateWindow(creation->show_at_start);
        return G_SOURCE_REMOVE;
      },
      new Creation{this, show_at_start}, +[](gpointer data) { delete static_cast<Creation*>(data); });

  if (!ctx.Done()) g_main_loop_run(loop);
  g_main_loop_unref(loop);

  GtkWidget* window;
  {
    std::scoped_lock lock(mu_);
    window = window_;
    window_ = nullptr;
  }
  // Ends the page's web processes with the view.
  if (window) gtk_widget_destroy(window);
  StopTray();
}

void WindowShell::CreateWindow(bool show_at_start) {
  const WindowData data = ChooseWindowData(setup_.dir);
  if (!data.why_nothing_kept.empty()) setup_.log(data.why_nothing_kept);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Wayloom Companion");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 880);
  GdkGeometry minimum{};
  minimum.min_width = 900;
  minimum.min_height = 600;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &minimum, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  GList* icons = AppIconPixbufs();
  gtk_window_set_icon_list(GTK_WINDOW(window), icons);
  g_list_free_full(icons, g_object_unref);
  g_signal_connect_swapped(window, "delete-event", G_CALLBACK(+[](WindowShell* shell) -> gboolean {
                             shell->Close();
                             return TRUE;  // the window stays until run() ends
                           }),
                           this);

  GtkWidget* view = NewDashboardView(data, setup_.start_url, [this](const std::string& url) { OpenLink(url); });
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show(view);
  gtk_widget_grab_focus(view);

  bool visible;
  {
    std::scoped_lock lock(mu_);
    window_ = window;
    visible = show_at_start || pending_;
    pending_ = false;
  }
  if (visible) Present();
}

void WindowShell::show() {
  {
    std::scoped_lock lock(mu_);
    if (!browser_only_) {
      if (window_) {
        OnGtkThread([this] { Present(); });
      } else {
        pending_ = true;
      }
      return;
    }
  }
  browser_.show();
}

void WindowShell::Present() {
  GtkWidget* window;
  {
    std::scoped_lock lock(mu_);
    window = window_;
  }
  if (!window) return;
  GdkWindow* gdk_window = gtk_widget_get_window(window);
  if (gdk_window && (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_ICONIFIED)) {
    gtk_window_deiconify(GTK_WINDOW(window));
  }
  gtk_widget_show(window);
  gtk_window_present_with_time(GTK_WINDOW(window), PresentTime(window));
}

void WindowShell::Close() {
  GtkWidget* window;
  {
    std::scoped_lock lock(mu_);
    window = window_;
  }
  if (window) gtk_widget_hide(window);
  // Without a tray to come back from, a hidden window would leave the
  // player no way to see or quit the program.
  if (!tray_host_ || !tray_host_->present()) {
    setup_.log("No tray is showing Wayloom Companion's icon, so closing its window quits it.");
    setup_.quit();
  }
}

void WindowShell::StopTray() {
  tray_.reset();
  tray_host_.reset();
  tray_stopped_ = true;
}

void WindowShell::exitUI() {
  if (tray_stopped_) return;
  if (gtk_thread_.load() == std::this_thread::get_id()) {
    StopTray();
    return;
  }
  // Another thread: the tray goes on the GTK thread, waited for a while.
  struct Done {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
  };
  auto done = std::make_shared<Done>();
  OnGtkThread([this, done] {
    StopTray();
    std::scoped_lock lock(done->mu);
    done->done = true;
    done->cv.notify_all();
  });
  std::unique_lock lock(done->mu);
  done->cv.wait_for(lock, kTrayStopWait, [&] { return done->done; });
}

void WindowShell::OpenLink(const std::string& url) {
  openers_.Go([url, log = setup_.log] {
    const platform::OpenOutcome outcome = platform::OpenBrowser(url);
    if (!outcome.status.ok()) log("Couldn't open the link in the browser: " + outcome.status.error().Text());
  });
}

}  // namespace kv::desktop
