"""The installed program on screens of every kind: resized and maximised at
scale 1 and 2, its place kept between runs, dark and light as a desktop
portal says, and the keyboard shortcuts desktop users try first."""

import os
import subprocess
import time
import unittest

import harness
from harness import DesktopTest

PORTAL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "stand_in_portal.py")


def anchored(place, size, scale=1):
    """The place (in designed coordinates) of a button that keeps to the
    bottom right edge, in pixels of a window of that size (in pixels)."""
    width, height = harness.DESIGNED_SIZE
    return ((place[0] + size[0] // scale - width) * scale,
            (place[1] + size[1] // scale - height) * scale)


def ink(pixels):
    """How many pixels of a raw RGB region are dark, as text is."""
    return sum(1 for i in range(0, len(pixels) - 2, 3)
               if pixels[i] + pixels[i + 1] + pixels[i + 2] < 200)


def mean(pixels):
    return sum(pixels) / max(1, len(pixels))


class ResizeAndMaximise(unittest.TestCase):

    def check(self, scale):
        harness.require_tools(self)
        install = harness.Installation()
        self.addCleanup(install.remove)
        desk = harness.Desktop(self.id() + ".scale-%d" % scale,
                               screen="1600x1000" if scale == 1 else "2600x1600",
                               scale=scale if scale > 1 else None)
        self.addCleanup(desk.stop)
        process = desk.start(install)
        main = desk.window("Morvane")
        self.assertIsNotNone(main)
        self.assertTrue(desk.focused(main))
        designed = (601 * scale, 351 * scale)
        self.assertEqual(desk.origin(main)[2:], designed)
        # Smaller than designed is refused: the designed size is the least.
        desk.resize(main, 400 * scale, 200 * scale)
        time.sleep(0.5)
        self.assertEqual(desk.origin(main)[2:], designed)

        size = (1200 * scale, 800 * scale)
        self.assertTrue(desk.resize(main, *size), "the window was not resized")
        time.sleep(0.8)
        desk.screenshot("resized-1200x800")
        # The list takes the height: rows are drawn far below its old bottom.
        list_strip = (20 * scale, 600 * scale, 500 * scale, 60 * scale)
        self.assertGreater(ink(desk.region(main, list_strip)), 20, "no rows where the list grew")
        # The buttons keep to the bottom right: About answers at its new place.
        desk.click(main, anchored(harness.ABOUT_BUTTON, size, scale))
        self.assertIsNotNone(desk.window("About"), "About did not move with the edge")
        desk.key("Escape")
        self.assertTrue(desk.gone("About"))

        desk.click_maximise_box(main)
        maximised = wait_for_size(desk, main, lambda w, h: w > size[0])
        self.assertIsNotNone(maximised, "the window was not maximised")
        time.sleep(0.8)
        desk.screenshot("maximised")
        desk.click(main, anchored(harness.ABOUT_BUTTON, maximised, scale))
        self.assertIsNotNone(desk.window("About"), "About did not follow the maximised edge")
        desk.key("Escape")
        self.assertTrue(desk.gone("About"))
        desk.key("ctrl+q")
        self.assertEqual(harness.wait_exit(process), 0)

        # The next start is maximised again, and gives back the size from before.
        process = desk.start(install)
        main = desk.window("Morvane")
        self.assertIsNotNone(main)
        self.assertTrue(desk.focused(main))
        self.assertIsNotNone(wait_for_size(desk, main, lambda w, h: (w, h) == maximised),
                             "not maximised at the next start")
        desk.click_maximise_box(main)
        self.assertIsNotNone(wait_for_size(desk, main, lambda w, h: (w, h) == size),
                             "the size from before did not come back")
        desk.key("ctrl+q")
        self.assertEqual(harness.wait_exit(process), 0)

        process = desk.start(install)
        main = desk.window("Morvane")
        self.assertIsNotNone(main)
        self.assertTrue(desk.focused(main))
        self.assertIsNotNone(wait_for_size(desk, main, lambda w, h: (w, h) == size),
                             "the size did not come back at the next start")
        desk.screenshot("restarted")
        desk.key("ctrl+q")
        self.assertEqual(harness.wait_exit(process), 0)

    def test_resized_and_maximised_at_scale_1(self):
        self.check(1)

    def test_resized_and_maximised_at_scale_2(self):
        self.check(2)


def wait_for_size(desk, window_id, accept, timeout=10.0):
    def size():
        _, _, width, height = desk.origin(window_id)
        return (width, height) if accept(width, height) else None
    return harness.wait_for(size, timeout)


class DarkAndLight(DesktopTest):

    def test_a_portal_that_prefers_dark_then_light_is_followed(self):
        if not (os.path.exists("/usr/bin/dbus-run-session") and subprocess.run(
                ["/usr/bin/python3", "-c", "from gi.repository import Gio"],
                stderr=subprocess.DEVNULL).returncode == 0):
            self.skipTest("needs dbus-run-session and Debian's python3-gi")
        # A private session bus that ends with the stand-in portal.
        portal = subprocess.Popen(["/usr/bin/dbus-run-session", "--", "/usr/bin/python3", PORTAL,
                                   "1"], env=self.desk.env, stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(lambda: (portal.stdin.close(), portal.wait()))
        ready = portal.stdout.readline().split()
        self.assertEqual(ready[:1], ["ready"])
        self.desk.env["DBUS_SESSION_BUS_ADDRESS"] = ready[1]

        process, main = self.start_main()
        # The panel beside the record count, and the list's empty right edge.
        panel = (300, 335, 100, 10)
        time.sleep(0.5)
        self.assertLess(mean(self.desk.region(main, panel)), 90, "not dark at start")
        self.desk.screenshot("dark")
        portal.stdin.write("2\n")
        portal.stdin.flush()
        self.assertTrue(harness.wait_for(lambda: mean(self.desk.region(main, panel)) > 180),
                        "not light after the setting changed")
        self.desk.screenshot("light")
        self.desk.key("ctrl+q")
        self.assertEqual(harness.wait_exit(process), 0)


class Shortcuts(DesktopTest):

    def export_shown(self, main, name):
        """Ctrl+E, a path in the save panel, Enter, and the alert's Enter."""
        self.desk.key("ctrl+e")
        panel = self.desk.window("Save")
        self.assertIsNotNone(panel, "Ctrl+E opened no save panel")
        self.assertTrue(self.desk.focused(panel))
        path = os.path.join(self.install.out, name)
        self.desk.type(path)
        self.desk.key("Return")
        self.assertIsNotNone(self.desk.window("Export", 60), "no alert after the export")
        self.desk.key("Return")
        self.assertTrue(self.desk.gone("Export"))
        with open(path, "rb") as f:
            return f.read()

    def test_each_shortcut_does_what_it_says(self):
        process, main = self.start_main()
        self.desk.click(main, harness.FIRST_ROW)  # the list has the focus

        # Ctrl+F: the search text, its text selected, so typing replaces it.
        self.desk.key("ctrl+f")
        self.desk.type("nothing-is-called-this")
        self.desk.key("Return")
        # Nothing found: Export cannot be pressed, nor can Ctrl+E press it.
        time.sleep(0.5)
        self.desk.key("ctrl+e")
        time.sleep(1.0)
        self.assertEqual(self.desk.windows("Save"), [])

        # Ctrl+L, from the list too; the export is of exactly what was typed.
        self.desk.click(main, harness.FIRST_ROW)
        self.desk.key("ctrl+l")
        self.desk.type("csv")
        self.desk.key("Return")
        self.assertEqual(self.export_shown(main, "csv.html"),
                         self.install.expected_export("html", field="extension", text="csv"))

        # Escape in the search text clears it.
        self.desk.key("ctrl+f")
        self.desk.type("abc")
        self.desk.key("Escape")
        self.desk.type("tab")
        self.desk.key("Return")
        self.assertEqual(self.export_shown(main, "tab.html"),
                         self.install.expected_export("html", field="extension", text="tab"))

        # F1: the About box.
        self.desk.key("F1")
        self.assertIsNotNone(self.desk.window("About"), "F1 opened no About box")
        self.desk.key("Escape")
        self.assertTrue(self.desk.gone("About"))

        # Ctrl+Q quits.
        self.desk.key("ctrl+q")
        self.assertEqual(harness.wait_exit(process), 0)
        self.assertTrue(self.desk.gone("Morvane"))


if __name__ == "__main__":
    unittest.main()
