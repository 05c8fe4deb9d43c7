#!/usr/bin/python3
"""A recording stand-in for the desktop's file manager on a test's private session bus.

Usage: workspace-file-manager.py BUS_ADDRESS RECORD_FILE
Owns org.freedesktop.FileManager1 on that bus and appends one JSON line per ShowItems, ShowFolders or
ShowItemProperties call ({"method":..., "uris":[...], "startup_id":...}). Writes "ready" on standard
output once it owns the name; ends when the bus goes away or on SIGTERM.
"""
import json
import signal
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

INTERFACE = """
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowFolders"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
    <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
    <method name="ShowItemProperties"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>
"""


def main():
    address, record = sys.argv[1], sys.argv[2]
    loop = GLib.MainLoop()
    flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
    bus = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
    bus.connect("closed", lambda *_: loop.quit())

    def on_call(_conn, _sender, _path, _iface, method, params, invocation):
        uris, startup_id = params.unpack()
        with open(record, "a", encoding="utf-8") as out:
            out.write(json.dumps({"method": method, "uris": uris, "startup_id": startup_id}) + "\n")
        invocation.return_value(None)

    info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
    bus.register_object("/org/freedesktop/FileManager1", info, on_call, None, None)

    def acquired(*_):
        print("ready", flush=True)

    Gio.bus_own_name_on_connection(bus, "org.freedesktop.FileManager1", Gio.BusNameOwnerFlags.NONE, acquired, lambda *_: loop.quit())
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    loop.run()


main()
