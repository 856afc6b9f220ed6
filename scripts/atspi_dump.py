#!/usr/bin/python3
"""Prints what a screen reader finds of the running program through AT-SPI: one line per accessible
object, indented by depth, with role, name, description, states and value.

Run the program with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 on a display with an accessibility bus, for
example:

    Xvfb :57 & export DISPLAY=:57
    dbus-run-session -- bash -c '/usr/libexec/at-spi-bus-launcher --launch-immediately &
        sleep 1; QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 build/app/zentavo & sleep 4;
        /usr/bin/python3 scripts/atspi_dump.py'

Needs Debian's python3-pyatspi and at-spi2-core. Options: --app NAME (default Zentavo), --depth N,
--action press:NAME (press the first object with that name through its action) or type:NAME=TEXT (set
the text of the first editable text with that name), in the order given, before the dump; --events
counts the value changes of progress bars and lists the name changes seen while the actions run;
--extents adds each object's place on the screen, extents=(x, y, width, height) in screen pixels, as a
magnifier or a tool that clicks by accessibility reads it.
"""

import argparse
import sys
import time

import pyatspi

INTERESTING = (
    pyatspi.STATE_CHECKED,
    pyatspi.STATE_FOCUSABLE,
    pyatspi.STATE_FOCUSED,
    pyatspi.STATE_SHOWING,
    pyatspi.STATE_ENABLED,
    pyatspi.STATE_EDITABLE,
)


def states(acc):
    st = acc.getState()
    return ",".join(pyatspi.stateToString(s) for s in INTERESTING if st.contains(s))


def value(acc):
    try:
        v = acc.queryValue()
        return "value=%g [%g..%g]" % (v.currentValue, v.minimumValue, v.maximumValue)
    except NotImplementedError:
        return ""
    except Exception:  # noqa: BLE001 - an object may vanish while it is read
        return ""


def text(acc):
    try:
        t = acc.queryText()
        return "text=%r" % t.getText(0, -1)
    except NotImplementedError:
        return ""
    except Exception:  # noqa: BLE001
        return ""


def extents(acc):
    try:
        e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return "extents=(%d, %d, %d, %d)" % (e.x, e.y, e.width, e.height)
    except NotImplementedError:
        return ""
    except Exception:  # noqa: BLE001
        return ""


def dump(acc, depth, limit, out, with_extents=False):
    if acc is None or depth > limit:
        return
    role = acc.getRoleName()
    parts = ["%s%s" % ("  " * depth, role), "name=%r" % acc.name]
    if acc.description:
        parts.append("desc=%r" % acc.description)
    extra = value(acc) if role in ("progress bar", "spin button", "slider") else ""
    if role in ("text", "entry"):
        extra = text(acc)
    if extra:
        parts.append(extra)
    parts.append("[%s]" % states(acc))
    if with_extents:
        e = extents(acc)
        if e:
            parts.append(e)
    out.write(" ".join(parts) + "\n")
    for i in range(acc.childCount):
        try:
            dump(acc.getChildAtIndex(i), depth + 1, limit, out, with_extents)
        except Exception as e:  # noqa: BLE001
            out.write("%s<child %d unreadable: %s>\n" % ("  " * (depth + 1), i, e))


def find(acc, name, depth=0):
    if acc is None or depth > 40:
        return None
    if acc.name == name:
        return acc
    for i in range(acc.childCount):
        found = find(acc.getChildAtIndex(i), name, depth + 1)
        if found is not None:
            return found
    return None


def press(acc):
    act = acc.queryAction()
    for i in range(act.nActions):
        if act.getName(i) in ("press", "click", "Press", "toggle"):
            act.doAction(i)
            return act.getName(i)
    if act.nActions:
        act.doAction(0)
        return act.getName(0)
    return None


def run_action(app, action):
    kind, _, rest = action.partition(":")
    if kind == "press":
        target = find(app, rest)
        if target is None:
            return "nothing named %r" % rest
        return "pressed %r with %r" % (rest, press(target))
    if kind == "type":
        name, _, value = rest.partition("=")
        target = find(app, name)
        if target is None:
            return "nothing named %r" % name
        target.queryEditableText().setTextContents(value)
        return "typed %r into %r" % (value, name)
    return "unknown action %r" % action


def find_app(name, wait):
    desktop = pyatspi.Registry.getDesktop(0)
    end = time.monotonic() + wait
    while True:
        for i in range(desktop.childCount):
            a = desktop.getChildAtIndex(i)
            if a is not None and a.name == name:
                return a
        if time.monotonic() > end:
            names = [desktop.getChildAtIndex(i).name for i in range(desktop.childCount)]
            sys.exit("no application %r on the accessibility bus (found %r)" % (name, names))
        time.sleep(0.2)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--app", default="Zentavo")
    ap.add_argument("--depth", type=int, default=30)
    ap.add_argument("--action", action="append", default=[])
    ap.add_argument("--events", action="store_true")
    ap.add_argument("--extents", action="store_true", help="each object's place on the screen, in pixels")
    ap.add_argument("--wait", type=float, default=10.0, help="seconds to wait for the program to appear")
    args = ap.parse_args()

    app = find_app(args.app, args.wait)

    if args.events:
        from gi.repository import GLib

        seen = []

        def on_event(event):
            try:
                role = event.source.getRoleName()
                if event.type.startswith("object:property-change:accessible-value") and role == "progress bar":
                    # Qt's event carries no value, and a load keeps the program busy until it ends: only
                    # the number of announcements says anything here.
                    seen.append(("value", event.source.name, None))
                elif event.type.startswith("object:property-change:accessible-name"):
                    seen.append(("name", role, event.source.name))
            except Exception:  # noqa: BLE001
                pass

        pyatspi.Registry.registerEventListener(
            on_event, "object:property-change:accessible-value", "object:property-change:accessible-name")

        def act():
            for a in args.action:
                print("# " + run_action(app, a))
            GLib.timeout_add(3000, stop)
            return False

        def stop():
            pyatspi.Registry.stop()
            return False

        GLib.timeout_add(500, act)
        pyatspi.Registry.start()
        values = {}
        for kind, who, what in seen:
            if kind == "value":
                values.setdefault(who, []).append(what)
            else:
                print("# name change: %s %r" % (who, what))
        for who, vals in values.items():
            print("# progress bar %r: %d value changes" % (who, len(vals)))
    else:
        for a in args.action:
            print("# " + run_action(app, a))
            time.sleep(0.5)

    dump(app, 0, args.depth, sys.stdout, args.extents)


if __name__ == "__main__":
    main()
