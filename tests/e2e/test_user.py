"""The installed program used as a person uses it: searches, quick filters,
exports in every format, About, and both ways of quitting."""

import os
import unittest

import harness
from harness import DesktopTest

# A text for each search field that finds some records of the shipped catalogue,
# and whether the search is started with the Find button rather than Enter.
SEARCHES = [("extension", "htm", False), ("description", "image", True), ("mime", "audio", False),
            ("application", "Adobe", True), ("developer", "Microsoft", False)]


class SearchAndExport(DesktopTest):

    def test_each_field_search_exports_what_the_tool_exports_and_quit_ends_with_0(self):
        process, main = self.start_main()
        self.desk.screenshot("start")
        for field, text, by_button in SEARCHES:
            with self.subTest(field=field):
                self.search(main, field, text, by_button)
                expected = self.install.expected_export("csv", field=field, text=text)
                self.assertGreater(expected.count(b"\n"), 1, "the search finds nothing")
                if field == "extension":
                    self.desk.choose(main, harness.FORMAT_MENU,
                                     (harness.FORMAT_ITEM_X, harness.FORMAT_ITEMS["csv"]))
                path = os.path.join(self.install.out, field + ".csv")
                self.assertEqual(self.export(main, path, shot="search-" + field), expected)
        self.desk.click(main, harness.QUIT_BUTTON)
        self.assertEqual(harness.wait_exit(process), 0)
        self.assertTrue(self.desk.gone("Morvane"))

    def test_each_quick_filter_exports_what_the_tool_exports(self):
        process, main = self.start_main()
        for name, y in harness.QUICK_ITEMS.items():
            with self.subTest(filter=name):
                self.desk.choose(main, harness.QUICK_MENU, (harness.QUICK_ITEM_X, y))
                expected = self.install.expected_export("html", filter_name=name)
                path = os.path.join(self.install.out, name + ".html")
                if b"<b>" not in expected:
                    # Nothing matches: the list holds the placeholder and
                    # Export is disabled; About still answers afterwards.
                    self.desk.click(main, harness.EXPORT_BUTTON)
                    self.desk.click(main, harness.ABOUT_BUTTON)
                    self.assertIsNotNone(self.desk.window("About"))
                    self.assertEqual(self.desk.windows("Save"), [])
                    self.desk.key("Escape")
                    continue
                self.assertEqual(self.export(main, path, shot="filter-" + name), expected)
        self.desk.click_close_box(main)
        self.assertEqual(harness.wait_exit(process), 0)

    def test_each_format_written_through_the_save_panel_with_its_mime_type(self):
        process, main = self.start_main()
        self.search(main, "extension", "j")
        for fmt, y in harness.FORMAT_ITEMS.items():
            with self.subTest(format=fmt):
                self.desk.choose(main, harness.FORMAT_MENU, (harness.FORMAT_ITEM_X, y))
                path = os.path.join(self.install.out, "found." + fmt)
                written = self.export(main, path, shot="format-" + fmt)
                self.assertEqual(written, self.install.expected_export(
                    fmt, field="extension", text="j"))
                mime = harness.mime_attribute(path)
                if mime is not None:
                    self.assertEqual(mime, harness.MIME_TYPES[fmt])
        self.desk.click_close_box(main)
        self.assertEqual(harness.wait_exit(process), 0)


class AboutAndQuit(DesktopTest):

    def test_about_opens_and_closes_and_the_close_box_ends_with_0(self):
        process, main = self.start_main()
        self.desk.click(main, harness.ABOUT_BUTTON)
        about = self.desk.window("About")
        self.assertIsNotNone(about, "no About box")
        self.desk.screenshot("about-open")
        self.desk.click_close_box(about)
        self.assertTrue(self.desk.gone("About"), "the About box stayed")
        self.desk.screenshot("about-closed")
        self.assertIsNone(process.poll(), "closing About ended the program")
        self.desk.click_close_box(main)
        self.assertEqual(harness.wait_exit(process), 0)
        self.assertTrue(self.desk.gone("Morvane"))


class Dialogs(DesktopTest):

    def assert_dialog_of(self, window_id, main):
        hints = self.desk.dialog_hints(window_id)
        self.assertEqual(hints.get("_NET_WM_WINDOW_TYPE"), ["_NET_WM_WINDOW_TYPE_DIALOG"])
        self.assertEqual(hints.get("WM_TRANSIENT_FOR"), int(main))
        self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", hints.get("_NET_WM_STATE", []))
        # Motif hints: flags, functions, decorations; the functions name
        # move and close, not minimise (8) or maximise (16).
        flags, functions = (int(v, 16) for v in hints.get("_MOTIF_WM_HINTS", ["0", "0"])[:2])
        self.assertTrue(flags & 1, "no functions in the Motif hints")
        self.assertEqual(functions & (8 | 16), 0)
        # openbox itself keeps minimising open to every window.
        allowed = hints.get("_NET_WM_ALLOWED_ACTIONS", [])
        self.assertIn("_NET_WM_ACTION_CLOSE", allowed)
        for action in ("_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"):
            self.assertNotIn(action, allowed)

    def test_about_panel_and_alert_are_dialogs_of_the_main_window_about_closes_by_key(self):
        process, main = self.start_main()
        self.assertEqual(self.desk.dialog_hints(main).get("_NET_WM_WINDOW_TYPE"),
                         ["_NET_WM_WINDOW_TYPE_NORMAL"])
        for keys in (["Escape"], ["Return"], ["ctrl+w"]):
            with self.subTest(keys=keys):
                self.desk.click(main, harness.ABOUT_BUTTON)
                about = self.desk.window("About")
                self.assertIsNotNone(about, "no About box")
                self.assertTrue(self.desk.focused(about), "the About box did not get the focus")
                self.assert_dialog_of(about, main)
                self.desk.key(*keys)
                self.assertTrue(self.desk.gone("About"), "the About box stayed")

        self.desk.click(main, harness.EXPORT_BUTTON)
        panel = self.desk.window("Save")
        self.assertIsNotNone(panel, "no save panel")
        self.assert_dialog_of(panel, main)
        self.assertTrue(self.desk.focused(panel), "the save panel did not get the focus")
        self.desk.type(os.path.join(self.install.out, "all.html"))
        self.desk.key("Return")
        alert = self.desk.window("Export", 60)
        self.assertIsNotNone(alert, "no alert after the export")
        self.assert_dialog_of(alert, main)
        self.desk.key("Return")
        self.assertTrue(self.desk.gone("Export"), "the alert stayed")
        self.desk.click_close_box(main)
        self.assertEqual(harness.wait_exit(process), 0)


if __name__ == "__main__":
    unittest.main()
