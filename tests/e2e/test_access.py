"""A screen reader's view of the installed program: the accessibility bus.

The program runs on the test's X server inside its own D-Bus session with the
accessibility bus of at-spi2-core, and access_client.py reads and drives it
through pyatspi (Debian's /usr/bin/python3). Skips when those are missing.
"""

import os
import shutil
import subprocess
import unittest

from harness import DesktopTest

DEBIAN_PYTHON = "/usr/bin/python3"
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
HERE = os.path.dirname(os.path.abspath(__file__))


def missing_accessibility():
    if not shutil.which("dbus-run-session"):
        return "dbus-run-session is not installed (Debian package dbus-daemon)"
    if not os.path.exists(BUS_LAUNCHER):
        return "the accessibility bus is not installed (Debian package at-spi2-core)"
    if not os.path.exists(DEBIAN_PYTHON) or subprocess.run(
            [DEBIAN_PYTHON, "-c", "import pyatspi"], stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL).returncode != 0:
        return "pyatspi is not installed (Debian package python3-pyatspi)"
    return None


class AccessibilityBusTest(DesktopTest):
    def setUp(self):
        reason = missing_accessibility()
        if reason:
            self.skipTest(reason)
        super().setUp()

    def test_a_screen_reader_finds_reads_and_drives_the_main_window_and_its_alert(self):
        env = dict(self.desk.env)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        env.pop("AT_SPI_BUS_ADDRESS", None)
        env.pop("NO_AT_BRIDGE", None)
        env.update({
            "HOME": self.install.home,
            "XDG_RUNTIME_DIR": self.install.runtime,
            "MORVANE_PROGRAM": self.install.link,
            "MORVANE_WORKDIR": self.install.workdir,
            "MORVANE_TOOL": self.install.tool,
            "MORVANE_CATALOGUE": self.install.catalogue,
            "MORVANE_PROGRAM_LOG": os.path.join(self.desk.shots, "program.log"),
            "MORVANE_ACCESS_TREE": os.path.join(self.desk.shots, "tree.txt"),
            "MORVANE_ACCESS_SHOT": os.path.join(self.desk.shots, "failed.png"),
        })
        client = subprocess.run(
            ["dbus-run-session", "--", DEBIAN_PYTHON, os.path.join(HERE, "access_client.py")],
            env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=240)
        said = client.stdout + client.stderr
        self.assertEqual(client.returncode, 0, said)
        self.assertIn("the alert said: Export failed: ", client.stdout)
        with open(env["MORVANE_PROGRAM_LOG"], encoding="utf-8", errors="replace") as log:
            self.assertEqual(log.read(), "", "the program wrote to standard error")


if __name__ == "__main__":
    unittest.main()
