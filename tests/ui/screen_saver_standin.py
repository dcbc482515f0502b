"""A stand-in for the desktop's screen saver on the session bus: it answers Inhibit with a
cookie and UnInhibit, and writes each call as a line ("Inhibit 1", "UnInhibit 1") to LOG.

usage: screen_saver_standin.py LOG
"""

import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

INTERFACE = "org.freedesktop.ScreenSaver"


class ScreenSaver(dbus.service.Object):
    def __init__(self, bus, log):
        super().__init__(bus, "/org/freedesktop/ScreenSaver")
        self.log = log
        self.cookies = 0

    def write(self, line):
        with open(self.log, "a", encoding="utf-8") as file:
            file.write(line + "\n")

    @dbus.service.method(INTERFACE, in_signature="ss", out_signature="u")
    def Inhibit(self, application, reason):
        self.cookies += 1
        self.write(f"Inhibit {self.cookies}")
        return self.cookies

    @dbus.service.method(INTERFACE, in_signature="u", out_signature="")
    def UnInhibit(self, cookie):
        self.write(f"UnInhibit {cookie}")


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(INTERFACE, bus)
    saver = ScreenSaver(bus, sys.argv[1])
    saver.write("ready")
    GLib.MainLoop().run()
    del name


if __name__ == "__main__":
    main()
