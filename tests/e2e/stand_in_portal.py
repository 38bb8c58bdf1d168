#!/usr/bin/python3
"""A stand-in for the XDG desktop portal's settings, on the session bus that
DBUS_SESSION_BUS_ADDRESS names, best a private one that ends with it:

    dbus-run-session -- /usr/bin/python3 stand_in_portal.py [COLOR_SCHEME]

It owns org.freedesktop.portal.Desktop and answers Read and ReadOne of
org.freedesktop.portal.Settings for org.freedesktop.appearance color-scheme
with the value given (default 1, prefer dark), then prints "ready ADDRESS",
the bus's address. Each line read from standard input is a new value: it is
kept and sent as the signal SettingChanged. It ends when standard input
closes (and dbus-run-session then ends the bus). Needs Debian's python3-gi.
"""

import os
import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="ReadOne">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <signal name="SettingChanged">
      <arg type="s" name="namespace"/>
      <arg type="s" name="key"/>
      <arg type="v" name="value"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""
PATH = "/org/freedesktop/portal/desktop"
NAMESPACE = "org.freedesktop.appearance"
KEY = "color-scheme"


def main():
    value = [int(sys.argv[1]) if len(sys.argv) > 1 else 1]
    loop = GLib.MainLoop()
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]

    def call(connection, sender, path, interface, method, parameters, invocation):
        namespace, key = parameters.unpack()
        if namespace != NAMESPACE or key != KEY:
            invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound",
                                         "Requested setting not found")
            return
        setting = GLib.Variant("u", value[0])
        # Read answers a variant inside the variant, as the real portal does.
        answer = GLib.Variant("v", setting) if method == "Read" else setting
        invocation.return_value(GLib.Variant("(v)", (answer,)))

    def get_property(connection, sender, path, interface, name):
        return GLib.Variant("u", 2)

    bus.register_object(PATH, info, call, get_property, None)

    def acquired(connection, name):
        print("ready " + os.environ["DBUS_SESSION_BUS_ADDRESS"], flush=True)

    def lost(connection, name):
        sys.exit("stand_in_portal: could not own " + name)

    Gio.bus_own_name_on_connection(bus, "org.freedesktop.portal.Desktop",
                                   Gio.BusNameOwnerFlags.NONE, acquired, lost)

    def line_arrived(channel, condition):
        line = channel.readline()
        if not line:
            loop.quit()
            return False
        if line.strip():
            value[0] = int(line)
            bus.emit_signal(None, PATH, "org.freedesktop.portal.Settings", "SettingChanged",
                            GLib.Variant("(ssv)", (NAMESPACE, KEY, GLib.Variant("u", value[0]))))
            bus.flush_sync(None)
        return True

    stdin = GLib.IOChannel.unix_new(sys.stdin.fileno())
    GLib.io_add_watch(stdin, GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN | GLib.IOCondition.HUP,
                      line_arrived)
    loop.run()


if __name__ == "__main__":
    main()
