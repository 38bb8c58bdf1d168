#!/usr/bin/env python3
"""Makes the README pictures from the real installed program on Xvfb with openbox.

    MORVANE_BUILD_DIR=build python3 tests/e2e/readme_screenshots.py doc/screenshots

main-window.png: the main window after a search of the descriptions, one row
selected. export.png: the alert at the end of an export of those records, over
the main window.
"""

import os
import sys
import time

import harness


def frame_box(desk, window_id):
    """The window with its title bar and border: x, y, width, height on the screen."""
    info = desk.run(["xwininfo", "-id", window_id]).stdout
    values = {}
    for line in info.splitlines():
        key, _, value = line.strip().partition(":")
        values[key] = value.strip()
    x, y = int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"])
    left, top = int(values["Relative upper-left X"]), int(values["Relative upper-left Y"])
    width, height = int(values["Width"]), int(values["Height"])
    return x - left, y - top, width + 2 * left, height + top + left


def union(a, b):
    x, y = min(a[0], b[0]), min(a[1], b[1])
    right, bottom = max(a[0] + a[2], b[0] + b[2]), max(a[1] + a[3], b[1] + b[3])
    return x, y, right - x, bottom - y


def save(desk, box, path):
    geometry = "%dx%d+%d+%d" % (box[2], box[3], box[0], box[1])
    desk.run(["import", "-window", "root", "-crop", geometry, "+repage", path])
    print(path)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    install = harness.Installation()
    desk = harness.Desktop("readme.screenshots")
    try:
        process = desk.start(install)
        window = desk.window("Morvane")
        if window is None or not desk.focused(window):
            sys.exit("no main window on the screen")
        desk.choose(window, harness.FIELD_MENU, harness.FIELD_ITEMS["description"])
        desk.key("ctrl+a")
        desk.type("image")
        desk.key("Return")
        desk.click(window, (300, 137))  # the second row
        time.sleep(1.0)  # a picture, not a check: let the window finish drawing
        save(desk, frame_box(desk, window), os.path.join(folder, "main-window.png"))

        desk.click(window, harness.EXPORT_BUTTON)
        panel = desk.window("Save")
        if panel is None or not desk.focused(panel):
            sys.exit("no save panel on the screen")
        desk.type(os.path.join(install.out, "image.html"))
        desk.key("Return")
        alert = desk.window("Export")
        if alert is None or not desk.focused(alert):
            sys.exit("no alert after the export")
        time.sleep(0.5)
        save(desk, union(frame_box(desk, window), frame_box(desk, alert)),
             os.path.join(folder, "export.png"))
        desk.key("Return")
        desk.gone("Export")
        desk.click(window, harness.QUIT_BUTTON)
        harness.wait_exit(process)
    finally:
        desk.stop()
        install.remove()


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "doc/screenshots")
