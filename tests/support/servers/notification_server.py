#!/usr/bin/python3
"""A desktop notification service (org.freedesktop.Notifications) for tests, on the session bus
named by DBUS_SESSION_BUS_ADDRESS.

    notification_server.py LOG [ACTION]

Every Notify call is appended to LOG as one JSON line (app_name, summary, body, actions, the
string and byte hints, expire_timeout, id). With ACTION, the service then acts as a user who
clicks that action of the notice: it emits ActionInvoked(id, ACTION). "LOG.ready" appears once
the name is owned. Runs until killed. Needs Debian's python3-dbus and python3-gi (/usr/bin/python3).
"""
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"


class Notifications(dbus.service.Object):
    def __init__(self, bus, log, action):
        super().__init__(bus, PATH)
        self.log = log
        self.action = action
        self.last_id = 0

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, timeout):
        self.last_id += 1
        notice_id = self.last_id
        record = {
            "id": notice_id,
            "app_name": str(app_name),
            "app_icon": str(app_icon),
            "summary": str(summary),
            "body": str(body),
            "actions": [str(a) for a in actions],
            "hints": {str(k): (int(v) if isinstance(v, (dbus.Byte, int)) else str(v))
                      for k, v in hints.items()},
            "expire_timeout": int(timeout),
        }
        with open(self.log, "a", encoding="utf-8") as out:
            out.write(json.dumps(record, ensure_ascii=False) + "\n")
        if self.action:
            # After the reply has gone out, as a click would come.
            GLib.timeout_add(300, self.invoke, notice_id)
        return dbus.UInt32(notice_id)

    def invoke(self, notice_id):
        self.ActionInvoked(dbus.UInt32(notice_id), self.action)
        return False

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def CloseNotification(self, notice_id):
        self.NotificationClosed(dbus.UInt32(notice_id), dbus.UInt32(3))

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["actions", "body"]

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ["kestrova-test", "Kestrova", "1", "1.2"]

    @dbus.service.signal(NAME, signature="us")
    def ActionInvoked(self, notice_id, action):
        pass

    @dbus.service.signal(NAME, signature="uu")
    def NotificationClosed(self, notice_id, reason):
        pass


def main():
    log = sys.argv[1]
    action = sys.argv[2] if len(sys.argv) > 2 else ""
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    service = Notifications(bus, log, action)
    open(log + ".ready", "w").close()
    GLib.MainLoop().run()
    del name, service


if __name__ == "__main__":
    main()
