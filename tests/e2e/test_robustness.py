"""The installed program under rough real use: a storm of mixed input, quitting
during a long export, a damaged catalogue, and a second launch."""

import os
import random
import subprocess
import time
import unittest

import harness
from harness import DesktopTest

# Every control of the main window except Quit, and the items of its menus.
STORM_PLACES = ([harness.FIELD_MENU, harness.QUICK_MENU, harness.FIND_TEXT, harness.FIND_BUTTON,
                 harness.FIRST_ROW, (300, 130), (300, 200), (796, 340), harness.FORMAT_MENU,
                 harness.EXPORT_BUTTON, harness.ABOUT_BUTTON, (330, 302)]
                + list(harness.FIELD_ITEMS.values())
                + [(harness.QUICK_ITEM_X, y) for y in harness.QUICK_ITEMS.values()]
                + [(harness.FORMAT_ITEM_X, y) for y in harness.FORMAT_ITEMS.values()])
# Characters typed, as key names, and other keys.
STORM_CHARACTERS = ["a", "b", "c", "j", "p", "g", "x", "m", "asterisk", "percent", "underscore",
                    "apostrophe", "quotedbl", "space", "0", "1", "2", "9"]
STORM_KEYS = ["Return", "Escape", "Tab", "BackSpace", "Down", "Up", "ctrl+a"]


def storm(count, origin, seed=7):
    """xdotool argument lists for `count` mixed inputs: clicks on controls and
    menu items, typing and keys. Each list is clicks and then at most one key
    command (which takes every argument after it), so one process sends many."""
    rng = random.Random(seed)
    x0, y0 = origin
    batches, batch = [], []
    for _ in range(count):
        kind = rng.random()
        if kind < 0.5:
            x, y = rng.choice(STORM_PLACES)
            batch += ["mousemove", str(x0 + x), str(y0 + y), "click", "1"]
            continue
        if kind < 0.8:
            keys = [rng.choice(STORM_CHARACTERS) for _ in range(rng.randint(1, 4))]
        else:
            keys = [rng.choice(STORM_KEYS)]
        batches.append(batch + ["key", "--delay", "2"] + keys)
        batch = []
    if batch:
        batches.append(batch)
    return batches


class RoughUse(DesktopTest):

    def settle(self, main):
        """Closes whatever the storm left open: menus, About, save panels, alerts."""
        for _ in range(40):
            self.desk.key("Escape")
            open_windows = {title: self.desk.windows(title) for title in ("About", "Save", "Export")}
            if not any(open_windows.values()):
                return True
            for title in ("Export", "About", "Save"):
                for window_id in open_windows[title]:
                    self.desk.run(["xdotool", "windowactivate", "--sync", window_id])
                    if title == "Export":
                        self.desk.key("Return")
                    else:
                        self.desk.click_close_box(window_id)
            time.sleep(0.2)
        return False

    def test_a_thousand_mixed_inputs_leave_it_answering_with_its_state_whole(self):
        process, main = self.start_main()
        count_line = self.desk.region(main, harness.COUNT_LINE)
        self.desk.screenshot("before-storm")
        x, y, _, _ = self.desk.origin(main)
        for batch in storm(1000, (x, y)):
            self.desk.run(["xdotool"] + batch)
        self.desk.screenshot("after-storm")
        self.assertIsNone(process.poll(), "the program ended during the storm")
        self.assertTrue(self.settle(main), "windows stayed open after the storm")
        self.desk.screenshot("settled")
        # Listing everything again shows every record of the same total.
        self.search(main, "extension", "*")
        self.assertEqual(self.desk.region(main, harness.COUNT_LINE), count_line,
                         "the count line changed")

        # It still answers: a search and an export write the expected file.
        # The format menu is enabled only while the list holds records.
        self.search(main, "extension", "htm")
        self.desk.choose(main, harness.FORMAT_MENU,
                         (harness.FORMAT_ITEM_X, harness.FORMAT_ITEMS["csv"]))
        path = os.path.join(self.install.out, "after-storm.csv")
        self.assertEqual(self.export(main, path, shot="final"),
                         self.install.expected_export("csv", field="extension", text="htm"))
        # The export controls follow the list: with nothing found Export does
        # nothing, and About, clicked after it, shows that the click was handled.
        self.search(main, "extension", "no-such-extension")
        self.desk.click(main, harness.EXPORT_BUTTON)
        self.desk.click(main, harness.ABOUT_BUTTON)
        about = self.desk.window("About")
        self.assertIsNotNone(about)
        self.assertEqual(self.desk.windows("Save"), [], "Export worked on an empty list")
        self.desk.screenshot("nothing-found")
        self.desk.click_close_box(about)
        self.assertTrue(self.desk.gone("About"))
        self.assertNotEqual(self.desk.region(main, harness.COUNT_LINE), count_line,
                            "the count line says that none is shown")
        self.search(main, "extension", "*")
        self.assertEqual(self.desk.region(main, harness.COUNT_LINE), count_line)
        self.desk.click(main, harness.QUIT_BUTTON)
        self.assertEqual(harness.wait_exit(process), 0)

    def test_closing_the_window_during_a_long_export_waits_for_a_complete_file(self):
        script = os.path.join(self.install.root, "big.sql")
        with open(script, "w") as f:
            f.write("CREATE TABLE FILE_EXTENSIONS (EXTENSION VARCHAR(10), DESCRIPTION VARCHAR(230), "
                    "MIME_TYPE VARCHAR(254), DATA_TYPE VARCHAR(2), APPLICATION VARCHAR(100), "
                    "DEVELOPER VARCHAR(100), WEBSITE VARCHAR(230));\n")
            for n in range(100000):
                f.write("INSERT INTO FILE_EXTENSIONS VALUES ('e%d', 'Record number %d', "
                        "'application/x-n%d', '%s', 'App %d', 'Dev %d', 'www.example.org/%d');\n"
                        % (n, n, n % 97, "BT"[n % 2], n % 13, n % 7, n))
        subprocess.run([self.install.tool, "build", script, self.install.catalogue, "--force"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        process, main = self.start_main()
        self.desk.screenshot("big-catalogue")
        self.desk.click(main, harness.EXPORT_BUTTON)
        panel = self.desk.window("Save")
        self.assertIsNotNone(panel)
        self.assertTrue(self.desk.focused(panel))
        path = os.path.join(self.install.out, "big.html")
        self.desk.type(path)
        self.desk.key("Return")
        # Close the main window while the file is being written: the export
        # goes to a file without a name in the target's folder, which the
        # program holds open and which takes the target's name at the end.
        def writing():
            descriptors = "/proc/%d/fd" % process.pid
            for fd in os.listdir(descriptors):
                try:
                    opened = os.readlink(os.path.join(descriptors, fd))
                    if (opened.startswith(self.install.out + "/")
                            and os.stat(os.path.join(descriptors, fd)).st_size > 0):
                        return True
                except OSError:
                    pass
            return False
        self.assertTrue(harness.wait_for(writing, 20), "the export did not start")
        self.assertFalse(os.path.exists(path), "the target appeared before the end")
        self.assertEqual(os.listdir(self.install.out), [], "a name appeared before the end")
        self.desk.click_close_box(main)
        self.desk.screenshot("closed-during-export")
        alert = self.desk.window("Export", 120)
        self.assertIsNotNone(alert, "no alert after the export")
        self.assertIsNone(process.poll(), "the program ended before the export was done")
        self.assertTrue(self.desk.focused(alert))
        self.desk.key("Return")
        self.assertEqual(harness.wait_exit(process, 60), 0)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), self.install.expected_export("html"))
        self.assertEqual(os.listdir(self.install.out), ["big.html"])

    def test_a_damaged_catalogue_is_told_at_the_next_start_which_then_ends_with_1(self):
        with open(self.install.catalogue, "rb") as f:
            good = f.read()
        damages = {"cut inside its first page": good[:700],
                   "cut to a third": good[:len(good) // 3],
                   "first page overwritten": b"\xa5" * 1024 + good[1024:],
                   "replaced by text": b"not a catalogue\n" * 200}
        process, main = self.start_main()
        _, _, main_width, main_height = self.desk.origin(main)
        self.desk.click(main, harness.QUIT_BUTTON)
        self.assertEqual(harness.wait_exit(process), 0)
        for name, damaged in damages.items():
            with self.subTest(damage=name):
                with open(self.install.catalogue, "wb") as f:
                    f.write(damaged)
                process = self.desk.start(self.install)
                # The alert that names the file, alone: the main window never shows.
                alert = self.desk.window("Morvane")
                self.assertIsNotNone(alert, "no alert")
                _, _, width, height = self.desk.origin(alert)
                self.assertLess(width * height, main_width * main_height, "not the alert")
                self.assertTrue(self.desk.focused(alert), "the alert did not get the focus")
                self.desk.screenshot("damaged-" + name.replace(" ", "-"))
                self.desk.key("Return")
                status = harness.wait_exit(process, 15)
                if status is None:
                    process.kill()
                    process.wait()
                with open(process.log, errors="replace") as log:
                    stderr = log.read()
                self.assertEqual(status, 1, stderr)
                self.assertEqual(self.desk.windows("Morvane"), [])

    def test_a_second_launch_exits_0_and_opens_no_second_window(self):
        process, main = self.start_main()
        second = self.desk.start(self.install)
        self.assertEqual(harness.wait_exit(second, 15), 0)
        self.assertEqual(self.desk.windows("Morvane"), [main])
        self.assertTrue(self.desk.focused(main), "the first window was not brought forward")
        self.desk.screenshot("after-second-launch")
        self.assertIsNone(process.poll(), "the first program ended")
        self.desk.click(main, harness.QUIT_BUTTON)
        self.assertEqual(harness.wait_exit(process), 0)


if __name__ == "__main__":
    unittest.main()
