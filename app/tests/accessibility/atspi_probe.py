#!/usr/bin/python3
"""A client of one application's accessibility objects that talks to them
over the AT-SPI bus directly, with no cache of its own, so every answer is
the application's answer at that moment. It reads the way a screen reader
can: it walks the tree, asks objects by their path (and so by ids counted up
from the first one), reads again references it kept, and listens to every
event the application sends.

    atspi_probe.py PID

Commands come on standard input, one a line; each is answered with one JSON
line on standard output:

    walk                  {"nodes": [node...]}: every node reachable from the
                          application's root, depth first
    ids FIRST LAST        {"nodes": [node...]}: every object among the paths
                          /org/a11y/atspi/accessible/FIRST .. LAST that answers
    read PATH...          {"nodes": [node or null...]}: what each path answers
    child PATH INDEX      {"child": path}: the object's child at the index, as
                          the object answers (the null path for none)
    press PATH            {"pressed": bool}: does the object's press (or click)
                          action, or {"error": message} when the object has
                          none or does not answer
    selected PATH ROW COLUMN
                          {"selected": bool}: whether the cell of the object's
                          table is selected, or {"error": message} when the
                          object has no table or refuses
    events                {"events": [event...]}: the events received since the
                          last "events", after a round trip to the application
                          (so everything it sent before is in), each with its
                          source as read now

A node: {"path", "role", "name", "description", "states", "interfaces",
"children", "text"?, "value"?, "actions"?}, and in a walk the "parent" it
was reached from. An object that does not answer (an error for its first
question) is no node.
"""

import json
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

PREFIX = "/org/a11y/atspi/accessible/"
ROOT = PREFIX + "root"
NULL = "/org/a11y/atspi/null"
ACCESSIBLE = "org.a11y.atspi.Accessible"
TIMEOUT_MS = 10000


class Probe:
    def __init__(self, pid):
        session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        address = session.call_sync(
            "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
            GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, TIMEOUT_MS, None).unpack()[0]
        self.bus = Gio.DBusConnection.new_for_address_sync(
            address,
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
        self.app = self._find_application(pid)
        self.events = []
        self.bus.signal_subscribe(self.app, None, None, None, None, Gio.DBusSignalFlags.NONE,
                                  self._on_signal)
        for kind in ("object:", "window:", "focus:"):
            self._call("org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                       "org.a11y.atspi.Registry", "RegisterEvent",
                       GLib.Variant("(sass)", (kind, [], "")), None)

    def _call(self, dest, path, interface, method, args, reply):
        result = self.bus.call_sync(dest, path, interface, method, args,
                                    GLib.VariantType(reply) if reply else None,
                                    Gio.DBusCallFlags.NONE, TIMEOUT_MS, None)
        return result.unpack() if result is not None else None

    def _find_application(self, pid, seconds=10.0):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            names = self._call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "ListNames", None, "(as)")[0]
            for name in names:
                if not name.startswith(":"):
                    continue
                try:
                    owner = self._call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                       "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                       GLib.Variant("(s)", (name,)), "(u)")[0]
                except GLib.Error:
                    continue
                if owner == pid and self._answers(name):
                    return name
            time.sleep(0.05)
        raise RuntimeError("application not found on the accessibility bus")

    def _answers(self, name):
        try:
            self.bus.call_sync(name, ROOT, ACCESSIBLE, "GetRoleName", None,
                               GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, TIMEOUT_MS, None)
            return True
        except GLib.Error:
            return False

    def _ask(self, path, interface, method, args=None, reply=None):
        return self._call(self.app, path, interface, method, args, reply)

    def _property(self, path, interface, name):
        return self._ask(path, "org.freedesktop.DBus.Properties", "Get",
                         GLib.Variant("(ss)", (interface, name)), "(v)")[0]

    def read(self, path):
        """Everything the object at path tells; None when it does not answer."""
        try:
            role = self._ask(path, ACCESSIBLE, "GetRoleName", None, "(s)")[0]
        except GLib.Error:
            return None
        node = {"path": path, "role": role}
        try:
            node["name"] = self._property(path, ACCESSIBLE, "Name")
            node["description"] = self._property(path, ACCESSIBLE, "Description")
            bits = self._ask(path, ACCESSIBLE, "GetState", None, "(au)")[0]
            node["states"] = sorted(
                Atspi.StateType(word * 32 + bit).value_nick
                for word, mask in enumerate(bits) for bit in range(32)
                if mask & (1 << bit) and word * 32 + bit < Atspi.StateType.LAST_DEFINED)
            node["interfaces"] = self._ask(path, ACCESSIBLE, "GetInterfaces", None, "(as)")[0]
            node["children"] = [child[1] for child in
                                self._ask(path, ACCESSIBLE, "GetChildren", None, "(a(so))")[0]]
            if "org.a11y.atspi.Text" in node["interfaces"]:
                node["text"] = self._ask(path, "org.a11y.atspi.Text", "GetText",
                                         GLib.Variant("(ii)", (0, -1)), "(s)")[0]
            if "org.a11y.atspi.Value" in node["interfaces"]:
                node["value"] = self._property(path, "org.a11y.atspi.Value", "CurrentValue")
            if "org.a11y.atspi.Action" in node["interfaces"]:
                node["actions"] = [action[0] for action in self._ask(
                    path, "org.a11y.atspi.Action", "GetActions", None, "(a(sss))")[0]]
        except GLib.Error as error:
            # It answered the first question: whatever it said counts.
            node["error"] = error.message
        return node

    def child(self, path, index):
        return self._ask(path, ACCESSIBLE, "GetChildAtIndex", GLib.Variant("(i)", (index,)),
                         "((so))")[0][1]

    def press(self, path):
        try:
            actions = self._ask(path, "org.a11y.atspi.Action", "GetActions", None, "(a(sss))")[0]
            for index, action in enumerate(actions):
                if action[0].lower() in ("press", "click"):
                    return {"pressed": self._ask(path, "org.a11y.atspi.Action", "DoAction",
                                                 GLib.Variant("(i)", (index,)), "(b)")[0]}
            return {"error": "no press action"}
        except GLib.Error as error:
            return {"error": error.message}

    def selected(self, path, row, column):
        try:
            return {"selected": self._ask(path, "org.a11y.atspi.Table", "IsSelected",
                                          GLib.Variant("(ii)", (row, column)), "(b)")[0]}
        except GLib.Error as error:
            return {"error": error.message}

    def walk(self):
        nodes, seen, pending = [], set(), [(ROOT, None)]
        while pending and len(nodes) < 50000:
            path, parent = pending.pop()
            if path in seen or path == NULL:
                continue
            seen.add(path)
            node = self.read(path)
            if node is None:
                continue
            node["parent"] = parent
            nodes.append(node)
            pending.extend((child, path) for child in reversed(node.get("children", [])))
        return nodes

    def ids(self, first, last):
        nodes = []
        for number in range(first, last + 1):
            node = self.read(PREFIX + str(number))
            if node is not None:
                nodes.append(node)
        return nodes

    def _on_signal(self, _bus, _sender, path, interface, member, parameters):
        if not interface.startswith("org.a11y.atspi.Event."):
            return
        detail, detail1, detail2, data = parameters.unpack()[:4]
        self.events.append({"interface": interface, "member": member, "path": path,
                            "detail": detail, "detail1": detail1, "detail2": detail2,
                            "data": repr(data)})

    def take_events(self):
        # The application's signals come before its answer to this.
        self._ask(ROOT, ACCESSIBLE, "GetRoleName", None, "(s)")
        context = GLib.MainContext.default()
        while context.pending():
            context.iteration(False)
        taken, self.events = self.events, []
        for event in taken:
            event["source"] = self.read(event["path"])
        return taken


def main():
    probe = Probe(int(sys.argv[1]))
    print(json.dumps({"ready": True}), flush=True)
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "walk":
            answer = {"nodes": probe.walk()}
        elif words[0] == "ids":
            answer = {"nodes": probe.ids(int(words[1]), int(words[2]))}
        elif words[0] == "read":
            answer = {"nodes": [probe.read(path) for path in words[1:]]}
        elif words[0] == "child":
            answer = {"child": probe.child(words[1], int(words[2]))}
        elif words[0] == "press":
            answer = probe.press(words[1])
        elif words[0] == "selected":
            answer = probe.selected(words[1], int(words[2]), int(words[3]))
        elif words[0] == "events":
            answer = {"events": probe.take_events()}
        else:
            answer = {"error": "unknown command " + words[0]}
        print(json.dumps(answer), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
