#!/usr/bin/python3
# A desktop's settings portal on the session bus, answering only the colour-scheme
# preference (0 none, 1 dark, 2 light; the first argument, default 0). The scripts change it
# while programs run with
#   gdbus call --session --dest org.freedesktop.portal.Desktop \
#     --object-path /org/freedesktop/portal/desktop --method org.velkin.TestPortal.SetColorScheme 1
# which answers once the portal has sent SettingChanged. Prints "ready" once it owns its name.
import sys

from gi.repository import Gio, GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
XML = """
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="v" direction="out"/></method>
    <method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="v" direction="out"/></method>
    <method name="ReadAll"><arg type="as" direction="in"/><arg type="a{sa{sv}}" direction="out"/></method>
    <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.portal.Appearance"/>
  <interface name="org.velkin.TestPortal">
    <method name="SetColorScheme"><arg type="u" direction="in"/></method>
  </interface>
</node>
"""

scheme = int(sys.argv[1]) if len(sys.argv) > 1 else 0
NS, KEY = "org.freedesktop.appearance", "color-scheme"


def call(conn, sender, path, iface, method, params, invocation):
    global scheme
    if method == "SetColorScheme":
        scheme = params.unpack()[0]
        conn.emit_signal(None, PATH, "org.freedesktop.portal.Settings", "SettingChanged",
                         GLib.Variant("(ssv)", (NS, KEY, GLib.Variant("u", scheme))))
        invocation.return_value(None)
    elif method in ("Read", "ReadOne"):
        ns, key = params.unpack()
        if (ns, key) != (NS, KEY):
            invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound", "no such setting")
            return
        value = GLib.Variant("u", scheme)
        # Read answers the value in a variant of its own (v(v(u))); ReadOne does not.
        invocation.return_value(GLib.Variant("(v)", (GLib.Variant("v", value) if method == "Read" else value,)))
    elif method == "ReadAll":
        invocation.return_value(GLib.Variant("(a{sa{sv}})", ({NS: {KEY: GLib.Variant("u", scheme)}},)))


def prop(conn, sender, path, iface, name):
    return GLib.Variant("u", 2)


def acquired(conn, name):
    print("ready", flush=True)


def bus_acquired(conn, name):
    node = Gio.DBusNodeInfo.new_for_xml(XML)
    for iface in node.interfaces:
        conn.register_object(PATH, iface, call, prop, None)


Gio.bus_own_name(Gio.BusType.SESSION, NAME, Gio.BusNameOwnerFlags.NONE, bus_acquired, acquired,
                 lambda *_: sys.exit("the portal's name is taken"))
GLib.MainLoop().run()
