// TrayHostWatch: whether a panel on the session bus shows tray icons right
// now, that is a StatusNotifier watcher is there and says a host has
// registered with it. Without a session bus there is never one. Made, asked
// and destroyed on the GTK thread; it follows the bus in that thread's main
// loop.
#pragma once

struct _GCancellable;
struct _GDBusConnection;

namespace kv::desktop {

class TrayHostWatch {
 public:
  TrayHostWatch();
  ~TrayHostWatch();
  TrayHostWatch(const TrayHostWatch&) = delete;
  TrayHostWatch& operator=(const TrayHostWatch&) = delete;

  // False until the watcher has answered, and whenever it is gone.
  bool present() const { return present_; }

 private:
  void WatcherAppeared();
  void WatcherVanished();
  // Asks the watcher whether a host has registered; the answer sets present_.
  void AskWatcher();

  _GDBusConnection* bus_ = nullptr;
  unsigned name_watch_ = 0;
  unsigned signal_subscription_ = 0;
  // Ends the question in flight when the watcher goes or this is destroyed.
  _GCancellable* question_ = nullptr;
  bool present_ = false;
};

}  // namespace kv::desktop
