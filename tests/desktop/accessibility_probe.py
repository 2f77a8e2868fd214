#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# The window as a screen reader meets it, through AT-SPI: Tab reaches the waveform view after the
# toolbar, the view says what it is, Shift+Right announces the new selection once, and no two
# controls share a name nor does a label say its name twice.
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib


def fail(why):
    print("FAIL: " + why, file=sys.stderr)
    sys.exit(1)


def key(name):
    subprocess.run(["xdotool", "key", name], check=True)
    time.sleep(0.15)


def walk(node, inside_menu=False):
    menu = inside_menu or node.getRoleName() in ("menu bar", "popup menu")
    yield node, menu
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, menu)


def find_app():
    for _ in range(50):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "sonvira":
                return app
        time.sleep(0.2)
    fail("sonvira is not on the accessibility bus")


def focused(app):
    for node, _ in walk(app):
        if node.getState().contains(pyatspi.STATE_FOCUSED):
            return node
    return None


def tab(app, keys="Tab"):
    """Presses `keys` and returns the object that has the focus once it moved (the bus may lag)."""
    before = focused(app)
    key(keys)
    now = before
    for _ in range(40):
        now = focused(app)
        if now is not None and (before is None or (now.name, now.getRoleName(), now.getIndexInParent()) !=
                                (before.name, before.getRoleName(), before.getIndexInParent())):
            return now
        time.sleep(0.05)
    return now


def text_of(node):
    try:
        t = node.queryText()
        return t.getText(0, -1)
    except NotImplementedError:
        return None


app = find_app()

# Tab order: every toolbar button, then the waveform view, then the selection view. The window
# may start anywhere in it: first Tab to the toolbar's first button.
start = None
for _ in range(40):
    start = tab(app)
    if start is not None and start.parent.getRoleName() == "tool bar" and start.parent.getIndexInParent() >= 0:
        if start.getIndexInParent() == min(i for i in range(start.parent.childCount)
                                           if start.parent.getChildAtIndex(i).getState().contains(pyatspi.STATE_FOCUSABLE)):
            break
else:
    fail("Tab never reached the toolbar's first button")
seen = [(start.getRoleName(), start.name, "tool bar")]
for _ in range(40):
    node = tab(app)
    if node is None:
        continue
    seen.append((node.getRoleName(), node.name, node.parent.getRoleName() if node.parent else ""))
    if node.getRoleName() == "chart":
        break
if not seen or seen[-1][:2] != ("chart", "Waveform"):
    fail("Tab never reached the waveform view: %s" % seen)
if len(seen) < 2 or any(parent != "tool bar" for _, _, parent in seen[:-1]):
    fail("the toolbar does not come before the waveform view: %s" % seen)
after = tab(app)
if after is None or (after.getRoleName(), after.name) != ("chart", "Selection view"):
    fail("the selection view does not follow the waveform view")
view = tab(app, "shift+Tab")
if view is None or view.name != "Waveform":
    fail("Shift+Tab does not go back to the waveform view")

# Shift+Right: one value change, from the focused view, with the new selection as its text.
before = text_of(view)
events = []
pyatspi.Registry.registerEventListener(
    lambda e: events.append((e.type, e.source.name if e.source else None)), "object:property-change:accessible-value")
GLib.timeout_add(300, lambda: key("shift+Right") or False)
GLib.timeout_add(3300, lambda: pyatspi.Registry.stop() or False)
pyatspi.Registry.start()
if events != [("object:property-change:accessible-value", "Waveform")]:
    fail("Shift+Right gave %s, not one value change of the waveform view" % events)
value = text_of(view)
if not value or value == before or not value.startswith("Selection ") or " seconds" not in value:
    fail("the waveform view's value after Shift+Right is %r (before: %r)" % (value, before))

# Names: unique outside the menus (which repeat the toolbar's commands), and said once.
names = {}
for node, in_menu in walk(app):
    name = node.name or ""
    if not name or in_menu or node.getRoleName() in ("application", "frame"):
        continue
    names.setdefault(name, []).append(node.getRoleName())
    parts = [p.strip().lower() for p in name.split(":")]
    if len(parts) > 1 and parts[1].startswith(parts[0]):
        fail("the name %r repeats its label's text" % name)
shared = {n: roles for n, roles in names.items() if len(roles) > 1}
if shared:
    fail("names shared by more than one object: %s" % shared)
print("accessibility: Tab order %d buttons, view %r, value %r, %d names" % (len(seen) - 1, view.name, value, len(names)))
