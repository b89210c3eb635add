#!/usr/bin/python3
"""A desktop portal that offers only org.freedesktop.portal.GlobalShortcuts (version 1), on a
private session bus of its own, for the hot-key tests: no Debian desktop portal has this
interface yet.

    shortcuts_portal.py serve DIR [--refuse]
        Starts a session bus at DIR/bus (nothing activated), serves the portal there, prints
        DBUS_SESSION_BUS_ADDRESS=... once the name is owned, and logs every call to DIR/calls.
        With --refuse, BindShortcuts answers "cancelled" (1), as a user who says no.
    shortcuts_portal.py press DIR ID
        Emits Activated for the shortcut ID of the last session, as the desktop does on a key.

Stopped by its PID (it stops its bus too). Uses /usr/bin/python3 (Debian's python3-dbus, -gi).
"""
import os
import signal
import subprocess
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
IFACE = "org.freedesktop.portal.GlobalShortcuts"
TEST_IFACE = "org.kestrova.test.ShortcutsPortal"

BUS_CONF = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={dir}/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class Request(dbus.service.Object):
    @dbus.service.signal("org.freedesktop.portal.Request", signature="ua{sv}")
    def Response(self, response, results):
        pass


class Session(dbus.service.Object):
    def __init__(self, bus, path, log):
        super().__init__(bus, path)
        self.log = log

    @dbus.service.method("org.freedesktop.portal.Session")
    def Close(self):
        self.log("Close")
        self.remove_from_connection()


class Portal(dbus.service.Object):
    def __init__(self, bus, refuse, log):
        super().__init__(bus, PATH)
        self.bus, self.refuse, self.log = bus, refuse, log
        self.session = None

    def answer_later(self, path, response, results):
        request = Request(self.bus, path)

        def send():
            request.Response(dbus.UInt32(response), dbus.Dictionary(results, signature="sv"))
            request.remove_from_connection()
            return False

        GLib.timeout_add(50, send)

    @staticmethod
    def request_path(sender, token):
        return "%s/request/%s/%s" % (PATH, sender[1:].replace(".", "_"), token)

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface == IFACE and name == "version":
            return dbus.UInt32(1, variant_level=1)
        raise dbus.exceptions.DBusException(
            "no property %s.%s" % (interface, name), name="org.freedesktop.DBus.Error.InvalidArgs")

    @dbus.service.method(IFACE, in_signature="a{sv}", out_signature="o", sender_keyword="sender")
    def CreateSession(self, options, sender):
        path = self.request_path(sender, str(options["handle_token"]))
        self.session = "%s/session/%s/%s" % (PATH, sender[1:].replace(".", "_"),
                                             str(options["session_handle_token"]))
        Session(self.bus, self.session, self.log)
        self.log("CreateSession")
        self.answer_later(path, 0, {"session_handle": dbus.String(self.session)})
        return dbus.ObjectPath(path)

    @dbus.service.method(IFACE, in_signature="oa(sa{sv})sa{sv}", out_signature="o",
                         sender_keyword="sender")
    def BindShortcuts(self, session, shortcuts, parent, options, sender):
        path = self.request_path(sender, str(options["handle_token"]))
        for shortcut_id, properties in shortcuts:
            self.log("bind %s %s %s" % (shortcut_id, properties.get("preferred_trigger", "-"),
                                        properties.get("description", "-")))
        self.answer_later(path, 1 if self.refuse else 0,
                          {"shortcuts": dbus.Array(shortcuts, signature="(sa{sv})")})
        return dbus.ObjectPath(path)

    @dbus.service.signal(IFACE, signature="osta{sv}")
    def Activated(self, session, shortcut_id, timestamp, options):
        pass

    @dbus.service.method(TEST_IFACE, in_signature="s")
    def Press(self, shortcut_id):
        self.log("press %s" % shortcut_id)
        self.Activated(dbus.ObjectPath(self.session), shortcut_id, dbus.UInt64(0),
                       dbus.Dictionary({}, signature="sv"))


def serve(directory, refuse):
    conf = os.path.join(directory, "bus.conf")
    with open(conf, "w") as out:
        out.write(BUS_CONF.format(dir=directory))
    with open(os.path.join(directory, "bus.log"), "a") as bus_log:
        daemon = subprocess.Popen(["dbus-daemon", "--config-file=" + conf, "--nofork"],
                                  stderr=bus_log)
    address = "unix:path=%s/bus" % directory
    for _ in range(100):
        if os.path.exists(os.path.join(directory, "bus")):
            break
        GLib.usleep(50000)
    calls = open(os.path.join(directory, "calls"), "a", buffering=1)

    def log(line):
        calls.write(line + "\n")

    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(address)
    portal = Portal(bus, refuse, log)
    name = dbus.service.BusName(NAME, bus)  # owned while referenced
    loop = GLib.MainLoop()

    def stop(*_):
        loop.quit()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    print("DBUS_SESSION_BUS_ADDRESS=" + address, flush=True)
    try:
        loop.run()
    finally:
        daemon.terminate()
        daemon.wait(5)
        # The bus is gone: leave without releasing the name on it.
        os._exit(0)


def press(directory, shortcut_id):
    bus = dbus.bus.BusConnection("unix:path=%s/bus" % directory)
    bus.get_object(NAME, PATH).Press(shortcut_id, dbus_interface=TEST_IFACE, timeout=10)


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "serve":
        serve(sys.argv[2], "--refuse" in sys.argv[3:])
    elif len(sys.argv) == 4 and sys.argv[1] == "press":
        press(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)
