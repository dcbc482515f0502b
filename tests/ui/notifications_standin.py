"""A stand-in for the desktop's notification service on the session bus: it answers Notify
with an id and writes each call as a JSON line to LOG; a line "invoke ID ACTION" appended to
the file COMMANDS makes it emit ActionInvoked, as a click on the notification does.

usage: notifications_standin.py LOG COMMANDS
"""

import json
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

INTERFACE = "org.freedesktop.Notifications"


class Notifications(dbus.service.Object):
    def __init__(self, bus, log):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.log = log
        self.ids = 0

    def write(self, record):
        with open(self.log, "a", encoding="utf-8") as file:
            file.write(json.dumps(record, ensure_ascii=False) + "\n")

    @dbus.service.method(INTERFACE, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        self.ids += 1
        self.write({"id": self.ids, "app": str(app), "summary": str(summary),
                    "body": str(body), "actions": [str(a) for a in actions]})
        return self.ids

    @dbus.service.method(INTERFACE, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["actions", "body"]

    @dbus.service.signal(INTERFACE, signature="us")
    def ActionInvoked(self, id, action):
        pass


def follow_commands(service, path, done):
    if os.path.exists(path):
        with open(path, encoding="utf-8") as file:
            lines = file.read().splitlines()
        for line in lines[done[0]:]:
            words = line.split()
            if len(words) == 3 and words[0] == "invoke":
                service.ActionInvoked(dbus.UInt32(int(words[1])), words[2])
        done[0] = len(lines)
    return True


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(INTERFACE, bus)
    service = Notifications(bus, sys.argv[1])
    service.write({"ready": True})
    done = [0]
    GLib.timeout_add(100, follow_commands, service, sys.argv[2], done)
    GLib.MainLoop().run()
    del name


if __name__ == "__main__":
    main()
