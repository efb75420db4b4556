#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# A StatusNotifierItem host's side of the tray, on the session bus, for the tray tests.
#   sni.py watch        plays org.kde.StatusNotifierWatcher until killed (items may register)
#   sni.py item         prints, as JSON, the registered items with their icon, tooltip and
#                       menu layout (com.canonical.dbusmenu, labels of every level)
#   sni.py open-menu    does what a host does when it opens the menu (AboutToShow, "opened")
#   sni.py close-menu   the "closed" event of the menu
#   sni.py activate     the item's Activate, as a host's left click
#   sni.py click LABEL  the "clicked" event of the first menu entry whose label is LABEL
import json
import sys

import dbus

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
INTROSPECTION = """<node>
 <interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
 </interface>
 <interface name="org.freedesktop.DBus.Properties">
  <method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
  <method name="GetAll"><arg type="s" direction="in"/><arg type="a{sv}" direction="out"/></method>
 </interface>
 <interface name="org.freedesktop.DBus.Introspectable">
  <method name="Introspect"><arg type="s" direction="out"/></method>
 </interface>
</node>"""


def watch():
    import dbus.mainloop.glib
    import dbus.service
    from gi.repository import GLib

    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()

    class Watcher(dbus.service.Object):
        def __init__(self):
            super().__init__(bus, "/StatusNotifierWatcher")
            self.items = []

        @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
        def RegisterStatusNotifierItem(self, service, sender=None):
            # A service name, or an object path on the caller's connection.
            name = sender + service if service.startswith("/") else service
            if name not in self.items:
                self.items.append(name)
            self.StatusNotifierItemRegistered(name)

        @dbus.service.method(WATCHER, in_signature="s")
        def RegisterStatusNotifierHost(self, service):
            pass

        @dbus.service.signal(WATCHER, signature="s")
        def StatusNotifierItemRegistered(self, name):
            pass

        def props(self):
            return {
                "RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
                "IsStatusNotifierHostRegistered": True,
                "ProtocolVersion": dbus.Int32(0),
            }

        @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
        def Get(self, interface, name):
            return self.props()[name]

        @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
        def GetAll(self, interface):
            return self.props()

        # Qt reads IsStatusNotifierHostRegistered through an interface built from this: the
        # properties must be in it (dbus-python's own description lists methods only).
        @dbus.service.method(dbus.INTROSPECTABLE_IFACE, out_signature="s")
        def Introspect(self):
            return INTROSPECTION

    watcher = Watcher()
    name = dbus.service.BusName(WATCHER, bus)  # noqa: F841 (kept while the loop runs)
    print("watching", flush=True)
    GLib.MainLoop().run()


def items(bus):
    watcher = bus.get_object(WATCHER, "/StatusNotifierWatcher")
    return [str(i) for i in watcher.Get(WATCHER, "RegisteredStatusNotifierItems",
                                        dbus_interface=dbus.PROPERTIES_IFACE)]


def split(name):
    service, _, path = name.partition("/")
    return service, "/" + path if path else "/StatusNotifierItem"


def layout_of(node):
    _id, props, children = node
    entry = {"id": int(_id), "label": str(props.get("label", "")),
             "type": str(props.get("type", "standard")),
             "enabled": bool(props.get("enabled", True)),
             "visible": bool(props.get("visible", True))}
    if children:
        entry["children"] = [layout_of(child) for child in children]
    return entry


def menu_of(bus, name):
    service, path = split(name)
    item = bus.get_object(service, path)
    menu_path = item.Get(ITEM, "Menu", dbus_interface=dbus.PROPERTIES_IFACE)
    return bus.get_object(service, menu_path), str(menu_path)


def describe(bus, name):
    service, path = split(name)
    item = bus.get_object(service, path)
    props = item.GetAll(ITEM, dbus_interface=dbus.PROPERTIES_IFACE)
    tip = props.get("ToolTip", ("", [], "", ""))
    pixmaps = props.get("IconPixmap", [])
    result = {
        "name": name,
        "status": str(props.get("Status", "")),
        "iconName": str(props.get("IconName", "")),
        "iconPixmaps": [[int(w), int(h), len(data)] for w, h, data in pixmaps],
        "tooltipTitle": str(tip[2]),
        "tooltipText": str(tip[3]),
        "itemIsMenu": bool(props.get("ItemIsMenu", False)),
        "menuPath": str(props.get("Menu", "")),
        "menu": None,
    }
    try:
        menu, _ = menu_of(bus, name)
        _revision, root = menu.GetLayout(0, -1, dbus.Array([], signature="s"), dbus_interface=MENU)
        result["menu"] = layout_of(root)
    except dbus.DBusException as error:
        result["menuError"] = str(error)
    return result


def find(node, label):
    if node.get("label") == label:
        return node
    for child in node.get("children", []):
        found = find(child, label)
        if found:
            return found
    return None


def main():
    command = sys.argv[1]
    if command == "watch":
        watch()
        return
    bus = dbus.SessionBus()
    names = items(bus)
    if command == "item":
        print(json.dumps([describe(bus, n) for n in names], ensure_ascii=False))
        return
    if not names:
        sys.exit("no item registered")
    name = names[0]
    service, path = split(name)
    if command == "activate":
        bus.get_object(service, path).Activate(0, 0, dbus_interface=ITEM)
    elif command in ("open-menu", "close-menu"):
        menu, _ = menu_of(bus, name)
        if command == "open-menu":
            menu.AboutToShow(0, dbus_interface=MENU)
        event = "opened" if command == "open-menu" else "closed"
        menu.Event(0, event, dbus.String("", variant_level=1), dbus.UInt32(0), dbus_interface=MENU)
    elif command == "click":
        menu, _ = menu_of(bus, name)
        _revision, root = menu.GetLayout(0, -1, dbus.Array([], signature="s"), dbus_interface=MENU)
        entry = find(layout_of(root), sys.argv[2])
        if not entry:
            sys.exit("no menu entry " + sys.argv[2])
        menu.Event(entry["id"], "clicked", dbus.String("", variant_level=1), dbus.UInt32(0),
                   dbus_interface=MENU)
    else:
        sys.exit("unknown command " + command)


if __name__ == "__main__":
    main()
