"""A private session bus with a StatusNotifier watcher and host on it, the
way a desktop panel offers a tray to indicators: the test sees which item
registered, reads its properties and menu, and clicks menu entries or
middle-clicks the icon as a panel would. The panel can also come later or
leave (the bus stays), or be a watcher that no host has registered with.
Needs the system's python3-gi.

Run as a program, it serves a panel until its standard input closes, after
printing the bus address on one line (for callers without GObject)."""
import subprocess
import sys
import threading

from gi.repository import Gio, GLib

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""


class TrayHost:
    def __init__(self, panel=True, host_registered=True):
        """`panel`: the watcher is on the bus from the start (else call
        arrive()); `host_registered`: what it answers when asked whether a
        host shows items."""
        self.host_registered = host_registered
        self.host_questions = 0  # how often a client asked that
        self.registration = None
        self.bus_process = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"], stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL, text=True)
        self.address = self.bus_process.stdout.readline().strip()
        self.items = []  # (bus name, object path) of each registered item
        self.changed = threading.Condition()
        self.context = GLib.MainContext()
        self.loop = GLib.MainLoop(self.context)
        ready = threading.Event()
        self.thread = threading.Thread(target=self._serve, args=(ready,), daemon=True)
        self.thread.start()
        ready.wait(10)
        if panel:
            self.arrive()

    def env(self):
        return {"DBUS_SESSION_BUS_ADDRESS": self.address}

    def _serve(self, ready):
        self.context.push_thread_default()
        self.bus = Gio.DBusConnection.new_for_address_sync(
            self.address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
        ready.set()
        self.loop.run()

    def _on_loop(self, work):
        """Runs work() on the bus thread (objects answer in the thread that
        registered them) and waits for it."""
        done = threading.Event()

        def run():
            work()
            done.set()
            return GLib.SOURCE_REMOVE
        self.context.invoke_full(GLib.PRIORITY_DEFAULT, run)
        done.wait(10)

    def _bus_daemon(self, method, name_args):
        self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
                           name_args, None, Gio.DBusCallFlags.NONE, -1, None)

    def arrive(self):
        """The panel comes: the watcher takes its name on the bus."""
        def work():
            info = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
            self.registration = self.bus.register_object("/StatusNotifierWatcher", info, self._call, self._property,
                                                         None)
            self._bus_daemon("RequestName", GLib.Variant("(su)", ("org.kde.StatusNotifierWatcher", 4)))
        self._on_loop(work)

    def register_host(self):
        """A host registers with the watcher, which tells its clients."""
        def work():
            with self.changed:
                self.host_registered = True
            self.bus.emit_signal(None, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                 "StatusNotifierHostRegistered", None)
        self._on_loop(work)

    def leave(self):
        """The panel goes away; the bus stays."""
        def work():
            self._bus_daemon("ReleaseName", GLib.Variant("(s)", ("org.kde.StatusNotifierWatcher",)))
            self.bus.unregister_object(self.registration)
        self._on_loop(work)

    def _call(self, connection, sender, path, interface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            service = params.unpack()[0]
            # An item names its object path, or its bus name (then the
            # path is the usual one).
            item = (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")
            with self.changed:
                self.items.append(item)
                self.changed.notify_all()
        invocation.return_value(None)

    def _property(self, connection, sender, path, interface, name):
        with self.changed:
            if name == "IsStatusNotifierHostRegistered":
                self.host_questions += 1
                self.changed.notify_all()
            return {
                "RegisteredStatusNotifierItems": GLib.Variant("as", [f"{a}{b}" for a, b in self.items]),
                "IsStatusNotifierHostRegistered": GLib.Variant("b", self.host_registered),
                "ProtocolVersion": GLib.Variant("i", 0),
            }[name]

    def wait_for_item(self, seconds):
        with self.changed:
            self.changed.wait_for(lambda: self.items, seconds)
            return self.items[0] if self.items else None

    def wait_for_host_question(self, seconds, count=1):
        """True once clients have asked `count` times whether a host shows
        items."""
        with self.changed:
            return self.changed.wait_for(lambda: self.host_questions >= count, seconds)

    def _sync(self, name, path, interface, method, params, reply_type=None):
        result = self.bus.call_sync(name, path, interface, method, params,
                                    GLib.VariantType(reply_type) if reply_type else None,
                                    Gio.DBusCallFlags.NONE, 5000, None)
        return result.unpack() if result is not None else None

    def item_property(self, item, name):
        return self._sync(item[0], item[1], "org.freedesktop.DBus.Properties", "Get",
                          GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", name)), "(v)")[0]

    def menu(self, item):
        """The item's menu entries as (id, label, type) in order."""
        path = self.item_property(item, "Menu")
        _, layout = self._sync(item[0], path, "com.canonical.dbusmenu", "GetLayout",
                               GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
        entries = []
        for child in layout[2]:
            entry_id, props, _ = child
            if props.get("visible", True):
                entries.append((entry_id, props.get("label", ""), props.get("type", "standard")))
        return entries

    def click(self, item, entry_id):
        path = self.item_property(item, "Menu")
        try:
            self._sync(item[0], path, "com.canonical.dbusmenu", "Event",
                       GLib.Variant("(isvu)", (entry_id, "clicked", GLib.Variant("i", 0), 0)))
        except GLib.GError as e:
            # "Quit" may end the program before it answers.
            if "NoReply" not in e.message:
                raise

    def middle_click(self, item):
        self._sync(item[0], item[1], "org.kde.StatusNotifierItem", "SecondaryActivate",
                   GLib.Variant("(ii)", (0, 0)))

    def close(self):
        self.context.invoke_full(GLib.PRIORITY_DEFAULT, self.loop.quit)
        self.thread.join(5)
        self.bus_process.terminate()
        self.bus_process.wait(5)
        self.bus_process.stdout.close()


if __name__ == "__main__":
    host = TrayHost()
    print(host.address, flush=True)
    sys.stdin.read()
    host.close()
