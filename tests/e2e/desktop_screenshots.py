#!/usr/bin/env python3
"""Pictures of every window and menu of the real installed program on Xvfb with
openbox, at scale 1 and at scale 2 (GDK_SCALE=2), in the light and the dark
scheme, to look at after a change to fonts, colours, layout or scale:

    MORVANE_BUILD_DIR=build python3 tests/e2e/desktop_screenshots.py FOLDER

FOLDER/scale-N-SCHEME/ gets: the main window at start, after an Extension
search for "raw", after a Description search for "spreadsheet", each of the
three menus open, the save panel, the alert at the end of an export, the About
box, and the window resized to 1200 x 800 and maximised.
"""

import os
import sys
import time

import harness
from readme_screenshots import frame_box, save, union


def shots(folder, scale, scheme):
    os.makedirs(folder, exist_ok=True)
    at = lambda place: (place[0] * scale, place[1] * scale)
    install = harness.Installation()
    desk = harness.Desktop("desktop.scale-%d-%s" % (scale, scheme),
                           screen="1600x1000" if scale == 1 else "2600x1600", scale=scale)
    desk.env["MORVANE_COLOR_SCHEME"] = scheme
    try:
        process = desk.start(install)
        window = desk.window("Morvane")
        if window is None or not desk.focused(window):
            sys.exit("no main window on the screen")

        def picture(name, *others):
            time.sleep(0.8)  # a picture, not a check: let the windows finish drawing
            box = frame_box(desk, window)
            for other in others:
                box = union(box, frame_box(desk, other) if isinstance(other, str) else other)
            save(desk, box, os.path.join(folder, name + ".png"))

        def menu_box(place, items):
            x, y, _, _ = desk.origin(window)
            return (x + place[0] * scale - 150 * scale, y, 300 * scale, (items + 40) * scale)

        picture("01-start")
        for number, (field, text) in enumerate((("extension", "raw"), ("description", "spreadsheet"))):
            desk.choose(window, at(harness.FIELD_MENU), at(harness.FIELD_ITEMS[field]))
            desk.key("ctrl+a")
            desk.type(text)
            desk.key("Return")
            picture("%02d-%s-%s" % (number + 2, field, text))

        for number, (name, place, bottom) in enumerate((
                ("where-to-find", harness.FIELD_MENU, 140),
                ("quick-find", harness.QUICK_MENU, 250),
                ("export-format", harness.FORMAT_MENU, 390))):
            desk.click(window, at(place))
            time.sleep(0.5)
            picture("%02d-menu-%s" % (number + 4, name), menu_box(place, bottom))
            desk.key("Escape")
            time.sleep(0.3)

        desk.click(window, at(harness.EXPORT_BUTTON))
        panel = desk.window("Save")
        if panel is None or not desk.focused(panel):
            sys.exit("no save panel on the screen")
        picture("07-save-panel", panel)
        desk.type(os.path.join(install.out, "spreadsheet.html"))
        desk.key("Return")
        alert = desk.window("Export")
        if alert is None or not desk.focused(alert):
            sys.exit("no alert after the export")
        picture("08-alert", alert)
        desk.key("Return")
        desk.gone("Export")

        desk.click(window, at(harness.ABOUT_BUTTON))
        about = desk.window("About")
        if about is None:
            sys.exit("no About box")
        picture("09-about", about)
        desk.key("Escape")
        desk.gone("About")

        desk.resize(window, 1200 * scale, 800 * scale)
        picture("10-resized")
        desk.click_maximise_box(window)
        harness.wait_for(lambda: desk.origin(window)[2] > 1200 * scale)
        picture("11-maximised")
        desk.key("ctrl+q")
        harness.wait_exit(process)
    finally:
        desk.stop()
        install.remove()


def main(folder):
    for scale in (1, 2):
        for scheme in ("light", "dark"):
            shots(os.path.join(folder, "scale-%d-%s" % (scale, scheme)), scale, scheme)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "screenshots")
