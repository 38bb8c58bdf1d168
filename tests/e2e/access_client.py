"""Uses the program the way a screen reader does, through the accessibility bus.

Run by test_access.py with Debian's /usr/bin/python3 (for pyatspi, the client
library of screen readers) inside dbus-run-session, on the test's X server.
It starts the program itself, so that the program finds the same session
bus, and then reads and drives it only through AT-SPI, except for the Tab
keys, which are real key events. Any failed check raises and ends it with
status 1; the tree of the main window is written to MORVANE_ACCESS_TREE.

Environment: MORVANE_PROGRAM (the program to start, in MORVANE_WORKDIR),
MORVANE_TOOL and MORVANE_CATALOGUE (for the records to expect),
MORVANE_PROGRAM_LOG (its standard error), MORVANE_ACCESS_TREE, and
MORVANE_ACCESS_SHOT (a picture of the screen when a check fails).
"""

import csv
import io
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import Gio, GLib

TIMEOUT = 20.0

EVENTS = ["object:state-changed:focused", "object:children-changed", "object:text-changed",
          "window:activate"]


class Client:
    def __init__(self):
        self.events = []
        self.context = GLib.MainContext.default()
        for kind in EVENTS:
            pyatspi.Registry.registerEventListener(self.events.append, kind)

    def pump(self):
        while self.context.iteration(False):
            pass

    def wait(self, what, predicate, timeout=TIMEOUT):
        """Serves the bus until predicate() is true; its value."""
        end = time.monotonic() + timeout
        while True:
            self.pump()
            try:
                value = predicate()
            except GLib.Error:
                value = None  # an object that went away meanwhile
            if value:
                return value
            if time.monotonic() > end:
                raise AssertionError("waited in vain for " + what)
            time.sleep(0.02)

    def event(self, what, kind, source=None, timeout=TIMEOUT):
        """The first event of that kind (from that source) since the last call."""
        def take():
            for i, e in enumerate(self.events):
                if e.type.startswith(kind) and (source is None or source(e)):
                    del self.events[:i + 1]
                    return e
            return None
        return self.wait(what, take, timeout)

    def application(self, name):
        def find():
            for app in pyatspi.Registry.getDesktop(0):
                if app is not None and app.name == name:
                    return app
            return None
        return self.wait("the application " + name, find)


def raw_call(acc, interface, method, reply, args=None):
    """A call straight over the accessibility bus, past pyatspi's cache."""
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                None, GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 5000,
                                None).unpack()[0]
    bus = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
        Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
    try:
        return bus.call_sync(acc.app.bus_name, acc.path, interface, method, args,
                             GLib.VariantType(reply), Gio.DBusCallFlags.NONE, 5000,
                             None).unpack()
    finally:
        bus.close_sync(None)


def find(root, role, name=None):
    return pyatspi.findDescendant(
        root, lambda a: a is not None and a.getRole() == role and (name is None or a.name == name))


def check(condition, text):
    if not condition:
        raise AssertionError(text)


def child_by(app, role, name):
    """The application's window of that role (and name); a window busy in a
    long handler may not answer, and is passed over."""
    for window in app:
        try:
            if window is not None and window.getRole() == role and (
                    name is None or window.name == name):
                return window
        except GLib.Error:
            continue
    return None


def tree(acc, depth=0, lines=None):
    """The tree as pyatspi gives it: role, name, the text of texts, relations, states."""
    lines = [] if lines is None else lines
    line = "  " * depth + "%s %r" % (acc.getRoleName(), acc.name)
    try:
        line += " text=%r" % acc.queryText().getText(0, -1)
    except NotImplementedError:
        pass
    for relation in acc.getRelationSet():
        line += " %s=%r" % (relation.getRelationType().value_nick, relation.getTarget(0).name)
    wanted = (pyatspi.STATE_FOCUSED, pyatspi.STATE_SELECTED, pyatspi.STATE_FOCUSABLE)
    states = [pyatspi.stateToString(s) for s in acc.getState().getStates() if s in wanted]
    if states:
        line += " [" + ",".join(states) + "]"
    lines.append(line)
    count = acc.childCount
    for i in range(count):
        if acc.getRole() == pyatspi.ROLE_LIST and i == 2:
            lines.append("  " * (depth + 1) + "... %d rows in all" % count)
            break
        child = acc.getChildAtIndex(i)
        if child is not None:
            tree(child, depth + 1, lines)
    return lines


def expected_records(field, text):
    out = subprocess.run([os.environ["MORVANE_TOOL"], "export", "--format", "tab", "--field",
                          field, "--text", text, os.environ["MORVANE_CATALOGUE"], "-"],
                         check=True, stdout=subprocess.PIPE).stdout.decode()
    rows = list(csv.reader(io.StringIO(out), delimiter="\t"))
    return rows[1:]


def row_name(record):
    extension, description, mime, _, application = record[:5]
    return ", ".join(t for t in (extension, description, mime, application) if t)


def main():
    client = Client()
    with open(os.environ["MORVANE_PROGRAM_LOG"], "wb") as log:
        program = subprocess.Popen([os.environ["MORVANE_PROGRAM"]],
                                   cwd=os.environ["MORVANE_WORKDIR"],
                                   stdout=subprocess.DEVNULL, stderr=log)
    try:
        run(client, program)
    except AssertionError:
        # What the screen showed when the check failed.
        subprocess.run(["import", "-window", "root", os.environ["MORVANE_ACCESS_SHOT"]],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        raise
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()


def run(client, program):
    app = client.application("Morvane")
    check(app.getRole() == pyatspi.ROLE_APPLICATION, "the application's role")
    frame = client.wait("the main frame", lambda: child_by(app, pyatspi.ROLE_FRAME, "Morvane"))
    client.wait("the main frame active", lambda: frame.getState().contains(pyatspi.STATE_ACTIVE))
    with open(os.environ["MORVANE_ACCESS_TREE"], "w", encoding="utf-8") as out:
        out.write("\n".join(tree(frame)) + "\n")

    # The search text, found by its label; set through EditableText.
    label = find(frame, pyatspi.ROLE_LABEL, "What to find:")
    check(label is not None, "no label 'What to find:'")
    targets = [r.getTarget(0) for r in label.getRelationSet()
               if r.getRelationType() == pyatspi.RELATION_LABEL_FOR]
    check(targets, "the label labels nothing")
    entry = targets[0]
    check(entry.getRole() == pyatspi.ROLE_ENTRY, "the label's target is a " + entry.getRoleName())
    text = entry.queryText()
    check(text.getText(0, -1) == "*", "the search text at start: %r" % text.getText(0, -1))
    check(entry.getState().contains(pyatspi.STATE_FOCUSED), "the search text lacks the focus")
    check(entry.queryEditableText().setTextContents("pdf"), "setting the text was refused")
    client.event("the text inserted", "object:text-changed:insert",
                 lambda e: e.source == entry and e.any_data == "pdf")
    check(text.getText(0, -1) == "pdf", "the text after setting: %r" % text.getText(0, -1))

    # Find, through the Action interface; the rows are the tool's.
    button = find(frame, pyatspi.ROLE_PUSH_BUTTON, "Find")
    action = button.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    check(names == ["click"], "the Find button's actions: %r" % names)
    results = find(frame, pyatspi.ROLE_LIST)
    check(action.doAction(0), "clicking Find was refused")
    client.event("the rows replaced", "object:children-changed", lambda e: e.source == results)
    records = expected_records("extension", "pdf")
    check(results.childCount == len(records),
          "%d rows, the catalogue has %d" % (results.childCount, len(records)))
    first = results.getChildAtIndex(0)
    check(first.getRole() == pyatspi.ROLE_LIST_ITEM, "a row is a " + first.getRoleName())
    check(first.name == row_name(records[0]), "the first row says %r" % first.name)

    # Tab through the controls with real keys: each focus event names the
    # control that now has the keyboard (the window's background is no Tab
    # stop).
    order = [(pyatspi.ROLE_PUSH_BUTTON, "Find"), (pyatspi.ROLE_LIST, ""),
             (pyatspi.ROLE_COMBO_BOX, "HTML File"), (pyatspi.ROLE_PUSH_BUTTON, "Export"),
             (pyatspi.ROLE_PUSH_BUTTON, "About"), (pyatspi.ROLE_PUSH_BUTTON, "Quit"),
             (pyatspi.ROLE_COMBO_BOX, "Extension"), (pyatspi.ROLE_COMBO_BOX, "Choose"),
             (pyatspi.ROLE_ENTRY, "What to find:")]
    client.pump()
    client.events.clear()
    for role, name in order:
        subprocess.run(["xdotool", "key", "Tab"], check=True)
        focused = client.event("the focus on %s %r" % (role, name),
                               "object:state-changed:focused", lambda e: e.detail1 == 1)
        source = focused.source
        check((source.getRole(), source.name) == (role, name),
              "Tab gave the focus to %s %r, not %s %r" % (source.getRoleName(), source.name,
                                                          role, name))
        check(source.getState().contains(pyatspi.STATE_FOCUSED),
              "%r has the focus event but not the focused state" % name)

    # An export that cannot be written: the save panel, then the alert.
    export = find(frame, pyatspi.ROLE_PUSH_BUTTON, "Export")
    check(export.queryAction().doAction(0), "clicking Export was refused")
    panel = client.wait("the save panel", lambda: child_by(app, pyatspi.ROLE_DIALOG, "Save"))
    name = [r.getTarget(0) for r in find(panel, pyatspi.ROLE_LABEL, "Name:").getRelationSet()
            if r.getRelationType() == pyatspi.RELATION_LABEL_FOR][0]
    client.wait("the panel's name field focused",
                lambda: name.getState().contains(pyatspi.STATE_FOCUSED))
    check(name.queryEditableText().setTextContents("/proc/kadu.html"), "naming the file")
    client.wait("the name set", lambda: name.queryText().getText(0, -1) == "/proc/kadu.html")
    save = find(panel, pyatspi.ROLE_PUSH_BUTTON, "Save")
    check(save.queryAction().doAction(0), "clicking Save was refused")
    alert = client.wait("the alert", lambda: child_by(app, pyatspi.ROLE_ALERT, None))
    client.event("the alert activated", "window:activate", lambda e: e.source == alert)
    # The main window waits for the alert, locked: it still says what it is,
    # and what needs its views fails rather than waits.
    role = raw_call(frame, "org.a11y.atspi.Accessible", "GetRole", "(u)")[0]
    title = raw_call(frame, "org.freedesktop.DBus.Properties", "Get", "(v)",
                     GLib.Variant("(ss)", ("org.a11y.atspi.Accessible", "Name")))[0]
    check((role, title) == (int(pyatspi.ROLE_FRAME), "Morvane"),
          "the waiting main window says %r %r" % (role, title))
    try:
        raw_call(frame, "org.a11y.atspi.Accessible", "GetChildren", "(a(so))")
        raise AssertionError("the waiting main window gave its children")
    except GLib.Error as e:
        check("busy" in e.message, "the waiting main window's children: " + e.message)
    message = find(alert, pyatspi.ROLE_LABEL)
    said = message.name if message else None
    check(said and said.startswith("Export failed: "), "the alert says %r" % said)
    ok = find(alert, pyatspi.ROLE_PUSH_BUTTON, "OK")
    check(alert.getState().contains(pyatspi.STATE_ACTIVE), "the alert is not active")
    check(ok.getState().contains(pyatspi.STATE_IS_DEFAULT), "OK is not the alert's default")
    check(ok.queryAction().doAction(0), "pressing OK was refused")
    client.wait("the alert gone", lambda: child_by(app, pyatspi.ROLE_ALERT, None) is None)
    # The keyboard is back where it was before the export.
    client.event("the focus back on the search text", "object:state-changed:focused",
                 lambda e: e.detail1 == 1 and e.source == entry)

    quit_button = find(frame, pyatspi.ROLE_PUSH_BUTTON, "Quit")
    client.wait("Quit pressed", lambda: quit_button.queryAction().doAction(0))
    status = program.wait(15)
    check(status == 0, "the program ended with status %s" % status)
    print("the alert said: " + said)


if __name__ == "__main__":
    try:
        main()
    except AssertionError as e:
        print("FAILED: %s" % e, file=sys.stderr)
        sys.exit(1)
