"""Files opened with the installed program, as from a file manager's "Open With":
`morvane FILE` shows the list and the dialog "What is NAME?", a second
`morvane FILE2` while it runs updates the same window, the dialog opens the
file with the desktop's default application, and the Extension search takes a
real file name."""

import os
import re
import subprocess
import unittest

import harness
from harness import DesktopTest

JPEG = b"\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00"
ZIP = b"PK\x03\x04\x14\x00\x00\x00\x00\x00" + bytes(40)


def what_is(name):
    return re.escape("What is %s?" % name)


class OpenWithMorvane(DesktopTest):

    def write(self, leaf, data):
        path = os.path.join(self.install.workdir, leaf)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def desktop(self):
        """A desktop of the test's own: the type *.mvtest, an entry for it that
        writes the path it is given to a marker file, made its default."""
        for tool in ("update-mime-database", "update-desktop-database"):
            if not harness.have(tool):
                self.skipTest(tool + " is not installed")
        data = os.path.join(self.install.root, "data")
        config = os.path.join(self.install.root, "config")
        os.makedirs(os.path.join(data, "mime", "packages"))
        os.makedirs(os.path.join(data, "applications"))
        os.makedirs(config)
        with open(os.path.join(data, "mime", "packages", "e2e.xml"), "w") as f:
            f.write('<?xml version="1.0"?>\n'
                    '<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">'
                    '<mime-type type="application/x-morvane-e2e"><comment>Morvane test file'
                    '</comment><glob pattern="*.mvtest"/></mime-type></mime-info>\n')
        marker = os.path.join(self.install.root, "opened")
        script = os.path.join(self.install.root, "open.sh")
        with open(script, "w") as f:
            f.write("#!/bin/sh\nprintf '%%s' \"$1\" > '%s'\n" % marker)
        os.chmod(script, 0o755)
        with open(os.path.join(data, "applications", "morvane-e2e.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Morvane Test Opener\n"
                    "Exec=%s %%f\nMimeType=application/x-morvane-e2e;\n" % script)
        with open(os.path.join(config, "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\napplication/x-morvane-e2e=morvane-e2e.desktop\n")
        subprocess.run(["update-mime-database", os.path.join(data, "mime")], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["update-desktop-database", os.path.join(data, "applications")],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return {"XDG_DATA_HOME": data, "XDG_CONFIG_HOME": config, "XDG_CURRENT_DESKTOP": ""}, \
            marker

    def exported(self, main, name):
        path = os.path.join(self.install.out, name)
        return self.export(main, path)

    def test_a_file_opened_shows_its_records_and_the_dialog_and_a_second_one_the_same_window(self):
        photo = self.write("IMG_1234.JPG", JPEG)
        process = self.desk.start(self.install, [photo])
        main = self.desk.window("Morvane")
        self.assertIsNotNone(main, "no main window on the screen")
        dialog = self.desk.window(what_is("IMG_1234.JPG"))
        self.assertIsNotNone(dialog, "no dialog about the file")
        self.assertTrue(self.desk.focused(dialog), "the dialog did not get the focus")
        self.assertEqual(self.desk.dialog_hints(dialog).get("WM_TRANSIENT_FOR"), int(main),
                         "not a dialog of the main window")
        self.desk.screenshot("opened-photo")
        self.desk.key("Escape")
        self.assertTrue(self.desk.gone(what_is("IMG_1234.JPG")), "Escape left the dialog")
        # The list is the Extension search for the name, jpg's record first;
        # the window exports HTML unless told otherwise.
        rows = self.install.expected_export("csv", field="extension", text="IMG_1234.JPG")
        self.assertTrue(rows.splitlines()[1].startswith(b'"jpg",'), rows)
        expected = self.install.expected_export("html", field="extension", text="IMG_1234.JPG")
        self.assertEqual(self.exported(main, "opened.html"), expected)

        # A second launch hands its file to the running program and ends.
        looks = self.write("looks.pdf", ZIP)
        second = self.desk.start(self.install, ["looks.pdf"])
        self.assertEqual(harness.wait_exit(second), 0)
        dialog = self.desk.window(what_is("looks.pdf"))
        self.assertIsNotNone(dialog, "the running program did not look the file up")
        self.assertEqual(len(self.desk.windows("Morvane")), 1, "a second main window")
        self.desk.screenshot("second-launch")
        self.desk.key("Escape")
        self.assertTrue(self.desk.gone(what_is("looks.pdf")))
        self.assertEqual(self.exported(main, "second.html"), self.install.expected_export(
            "html", field="extension", text="looks.pdf"))
        self.assertTrue(os.path.exists(looks))

        # Typed, a real name finds its extension's records first.
        self.search(main, "extension", "IMG_1234.JPG")
        self.desk.screenshot("typed-name")
        self.assertEqual(self.exported(main, "typed.html"), expected)
        self.desk.click(main, harness.QUIT_BUTTON)
        self.assertEqual(harness.wait_exit(process), 0)

    def test_enter_in_the_dialog_opens_the_file_with_the_default_application(self):
        env, marker = self.desktop()
        notes = self.write("notes.mvtest", b"notes\n")
        process = self.desk.start(self.install, ["notes.mvtest"], env)
        dialog = self.desk.window(what_is("notes.mvtest"))
        self.assertIsNotNone(dialog, "no dialog about the file")
        self.assertTrue(self.desk.focused(dialog), "the dialog did not get the focus")
        self.desk.screenshot("dialog-with-application")
        self.desk.key("Return")
        self.assertTrue(harness.wait_file(marker), "the default application was not started")
        with open(marker) as f:
            self.assertEqual(f.read(), notes)
        self.assertTrue(self.desk.gone(what_is("notes.mvtest")), "the dialog stayed")
        main = self.desk.window("Morvane")
        self.desk.click_close_box(main)
        self.assertEqual(harness.wait_exit(process), 0)


if __name__ == "__main__":
    unittest.main()
