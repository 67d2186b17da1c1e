#!/usr/bin/python3
"""Reads a running application over AT-SPI the way a screen reader does while
the window changes under it, and holds on to what it met.

    atspi_keeper.py PID SECONDS

Until a line (or the end) comes on its input, or the time is up, it walks
the tree again and again with the client library's cache off, so that every
question goes to the application; it
listens to the events a screen reader listens to and keeps each event's
source; and between walks it asks again about the objects it kept from
earlier walks and events (name, role, states, parent, index, children,
relations, actions), as a reader does with the objects it remembers. Each
of those questions names an object the application may have dropped since.
Prints a JSON line once it reads, one after each walk and each few objects
asked about (so that a test can wait for it to get on), and one with what it
did when it stops.

Two lines on its input are orders rather than the end: "learn" walks the
tree once and keeps how many children each object had; "old" then asks
each of those objects for its child at the last index it had, as a reader
does that counted the children before the window changed. Each is answered
with a line ({"learned": objects} or {"old": questions}).
"""

import json
import random
import select
import sys
import time

import pyatspi
from gi.repository import Atspi, GLib

KEPT_AT_MOST = 3000
ASKED_PER_ROUND = 300
PUMPED_PER_ROUND = 200
ASKED_PER_LINE = 5
EVENTS = (
    "object:state-changed",
    "object:children-changed",
    "object:property-change",
    "object:text-changed",
    "object:visible-data-changed",
    "focus:",
)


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


def next_order():
    """The line waiting on the input, "" when none waits, None at its end."""
    readable, _, _ = select.select([sys.stdin], [], [], 0)
    if not readable:
        return ""
    line = sys.stdin.readline()
    return line.strip() if line else None


class Keeper:
    def __init__(self):
        self.kept = []
        self.count = {"walks": 0, "walked": 0, "asked": 0, "events": 0, "gone": 0, "old": 0, "noChild": 0}
        self.random = random.Random(7)
        self.app = None
        self.learned = []
        self.stopped = False

    def keep(self, node):
        if node is not None:
            self.kept.append(node)
            if len(self.kept) > KEPT_AT_MOST:
                del self.kept[: len(self.kept) - KEPT_AT_MOST]

    def on_event(self, event):
        self.count["events"] += 1
        self.keep(event.source)
        if isinstance(event.any_data, Atspi.Accessible):
            self.keep(event.any_data)

    def pump(self):
        # Events come faster than a reader handles them: it takes a batch.
        context = GLib.MainContext.default()
        for _ in range(PUMPED_PER_ROUND):
            if not context.pending():
                break
            context.iteration(False)

    def walk(self, node, depth=0):
        try:
            _ = node.name, node.getRole(), node.getState()
            count = node.childCount
        except Exception:
            self.count["gone"] += 1
            return  # went away under the walk: on to its siblings
        self.count["walked"] += 1
        self.keep(node)
        for index in range(count):
            try:
                child = node.getChildAtIndex(index)
            except Exception:
                self.count["gone"] += 1
                continue
            if child is not None and depth < 60:
                self.walk(child, depth + 1)

    def learn(self, node, depth=0):
        """Keeps how many children each object under the node has."""
        try:
            count = node.childCount
        except Exception:
            self.count["gone"] += 1
            return
        if count > 0:
            self.learned.append((node, count))
        for index in range(count):
            try:
                child = node.getChildAtIndex(index)
            except Exception:
                self.count["gone"] += 1
                continue
            if child is not None and depth < 60:
                self.learn(child, depth + 1)

    def ask_old_indices(self):
        for node, count in self.learned:
            self.count["old"] += 1
            try:
                if node.getChildAtIndex(count - 1) is None:
                    self.count["noChild"] += 1
            except Exception:
                self.count["gone"] += 1

    def obey(self):
        """Carries out the orders that came; true once told to stop."""
        while not self.stopped:
            order = next_order()
            if order == "":
                break
            if order == "learn":
                self.learned = []
                self.learn(self.app)
                print(json.dumps({"learned": len(self.learned)}), flush=True)
            elif order == "old":
                self.ask_old_indices()
                print(json.dumps({"old": len(self.learned)}), flush=True)
            else:
                self.stopped = True
        return self.stopped

    def ask(self, node):
        # Each line a question of its own: an object that went away answers
        # with an error, and a reader moves on to the next.
        questions = (
            lambda: node.name,
            lambda: node.description,
            lambda: node.getRole(),
            lambda: node.getState().getStates(),
            lambda: node.getIndexInParent(),
            lambda: node.parent and node.parent.name,
            lambda: node.childCount and node.getChildAtIndex(0),
            lambda: [r.getRelationType() for r in node.getRelationSet()],
            lambda: node.queryAction().nActions,
            lambda: node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS),
        )
        for question in questions:
            self.count["asked"] += 1
            try:
                question()
            except Exception:
                self.count["gone"] += 1

    def run(self, app, seconds):
        self.app = app
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and not self.obey():
            self.walk(app)
            self.count["walks"] += 1
            print(json.dumps({"walk": self.count["walks"]}), flush=True)
            self.pump()
            # The newest (what the last events named) and some of the older.
            recent = self.kept[-ASKED_PER_ROUND // 2 :]
            older = self.kept[: -ASKED_PER_ROUND // 2]
            chosen = recent + self.random.sample(older, min(len(older), ASKED_PER_ROUND // 2))
            for index, node in enumerate(chosen, 1):
                self.ask(node)
                if index % ASKED_PER_LINE == 0:
                    print(json.dumps({"asked": self.count["asked"]}), flush=True)
                if time.monotonic() >= deadline or self.obey():
                    break
            self.pump()


def main():
    pid = int(sys.argv[1])
    seconds = float(sys.argv[2])
    app = find_application(pid)
    if app is None:
        print(json.dumps({"error": "application not found on the accessibility bus"}))
        return 2
    app.set_cache_mask(Atspi.Cache.NONE)
    keeper = Keeper()
    pyatspi.Registry.registerEventListener(keeper.on_event, *EVENTS)
    print(json.dumps({"reading": True}), flush=True)
    keeper.run(app, seconds)
    print(json.dumps(keeper.count))
    return 0


if __name__ == "__main__":
    sys.exit(main())
