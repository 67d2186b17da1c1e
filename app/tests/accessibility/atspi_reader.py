#!/usr/bin/python3
"""Reads a running application's accessibility tree over AT-SPI, the way a
screen reader's client library does, and prints one JSON object per node.

    atspi_reader.py PID                 every node once, depth first
    atspi_reader.py PID --for SECONDS   walks again and again until the time
                                        is up (a reader that keeps reading
                                        while the window changes); prints the
                                        number of nodes it read

A combo box's "value" is what Orca reads as its value: the text of a combo
box without children, else the name of its one selected child.
"""

import json
import sys
import time

import pyatspi


def find_application(pid, seconds=10.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                pass
        time.sleep(0.05)
    return None


def text_of(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, text.characterCount)


def selected_children(node):
    try:
        selection = node.querySelection()
    except NotImplementedError:
        return []
    return [selection.getSelectedChild(i) for i in range(selection.nSelectedChildren)]


def combo_value(node):
    if node.childCount == 0:
        return text_of(node) or ""
    chosen = selected_children(node) or selected_children(node.getChildAtIndex(0))
    if len(chosen) == 1:
        return chosen[0].name or text_of(chosen[0]) or ""
    return text_of(node) or ""


def describe(node, path):
    states = node.getState()
    entry = {
        "path": path,
        "role": node.getRoleName(),
        "name": node.name,
        "description": node.description,
        "states": sorted(pyatspi.stateToString(s) for s in states.getStates()),
        "interfaces": sorted(pyatspi.listInterfaces(node)),
        "children": node.childCount,
    }
    text = text_of(node)
    if text is not None:
        entry["text"] = text
    if node.getRole() == pyatspi.ROLE_COMBO_BOX:
        entry["value"] = combo_value(node)
    return entry


def walk(node, path, out):
    out(describe(node, path))
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            walk(child, path + [index], out)


def main():
    pid = int(sys.argv[1])
    app = find_application(pid)
    if app is None:
        print(json.dumps({"error": "application not found on the accessibility bus"}))
        return 2
    if len(sys.argv) > 3 and sys.argv[2] == "--for":
        deadline = time.monotonic() + float(sys.argv[3])
        read = [0]

        def count(entry):
            read[0] += 1

        while time.monotonic() < deadline:
            try:
                walk(app, [], count)
            except Exception:
                # A node that went away between two calls: a reader moves on.
                pass
        print(json.dumps({"nodes": read[0]}))
        return 0
    walk(app, [], lambda entry: print(json.dumps(entry)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
