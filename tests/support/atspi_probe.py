#!/usr/bin/python3
"""AT-SPI view of a running test process, as a screen reader sees it.

    atspi_probe.py tree PID             prints role|name|description per object
    atspi_probe.py listen PID SECONDS   prints READY, then every name and
                                        description change for SECONDS
"""
import sys
import threading

import pyatspi


def find_app(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            pass
    return None


def walk(node, depth=0):
    try:
        role = node.getRoleName()
        name = node.name or ""
        desc = node.description or ""
    except Exception:
        return
    print(f"{role}|{name}|{desc}".replace("\n", "\\n"), flush=True)
    if depth > 30:
        return
    for child in node:
        if child is not None:
            walk(child, depth + 1)


def main():
    mode, pid = sys.argv[1], int(sys.argv[2])
    app = None
    for _ in range(50):
        app = find_app(pid)
        if app is not None:
            break
        threading.Event().wait(0.1)
    if app is None:
        print("NOAPP", flush=True)
        return 1
    if mode == "tree":
        walk(app)
        return 0

    def on_event(ev):
        try:
            if ev.source.get_process_id() != pid:
                return
            role = ev.source.getRoleName()
        except Exception:
            role = "?"
        kind = "name" if ev.type.endswith("accessible-name") else "description"
        print(f"{kind}|{role}|{ev.any_data}".replace("\n", "\\n"), flush=True)

    pyatspi.Registry.registerEventListener(on_event, "object:property-change:accessible-name",
                                           "object:property-change:accessible-description")
    threading.Timer(float(sys.argv[3]), pyatspi.Registry.stop).start()
    print("READY", flush=True)
    pyatspi.Registry.start()
    return 0


if __name__ == "__main__":
    sys.exit(main())
