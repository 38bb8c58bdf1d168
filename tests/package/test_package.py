"""The Debian package as a user gets it.

The test package_build (a CTest fixture) runs cpack into MORVANE_PACKAGE_DIR;
these tests unpack what it wrote with dpkg-deb into a scratch root, run the
programs from there and check the package's metadata, and ask lintian.
"""

import gzip
import os
import re
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

PACKAGE_DIR = os.environ.get("MORVANE_PACKAGE_DIR", "")
VERSION = os.environ.get("MORVANE_VERSION", "")


def run(*argv, **options):
    return subprocess.run(argv, capture_output=True, text=True, timeout=120, **options)


def package_file():
    arch = run("dpkg", "--print-architecture").stdout.strip()
    return os.path.join(PACKAGE_DIR, "morvane_%s_%s.deb" % (VERSION, arch))


class Contents(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.deb = package_file()
        cls.scratch = tempfile.mkdtemp(prefix="morvane-package-")
        cls.root = os.path.join(cls.scratch, "root")
        unpacked = run("dpkg-deb", "-x", cls.deb, cls.root)
        assert unpacked.returncode == 0, unpacked.stderr
        cls.usr = os.path.join(cls.root, "usr")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def field(self, name):
        return run("dpkg-deb", "-f", self.deb, name).stdout.strip()

    def test_the_installed_programs_answer_without_a_display(self):
        environment = {k: v for k, v in os.environ.items()
                       if k not in ("DISPLAY", "WAYLAND_DISPLAY", "MORVANE_DISPLAY")}
        for program in ("morvane", "morvane-catalogue"):
            with self.subTest(program):
                answer = run(os.path.join(self.usr, "bin", program), "--version",
                             env=environment, cwd=self.scratch)
                self.assertEqual((answer.returncode, answer.stdout, answer.stderr),
                                 (0, "%s %s\n" % (program, VERSION), ""))
        # The tool reads the catalogue beside it, through the link in bin/.
        count = run(os.path.join(self.usr, "bin", "morvane-catalogue"), "query",
                    os.path.join(self.usr, "lib", "morvane", "kadu.sdb"),
                    "SELECT COUNT(*) FROM FILE_EXTENSIONS;", cwd=self.scratch)
        self.assertEqual(count.returncode, 0, count.stderr)
        self.assertGreater(int(count.stdout), 0)

    def test_the_control_fields_name_the_package_its_version_and_libraries(self):
        self.assertEqual(self.field("Package"), "morvane")
        self.assertEqual(self.field("Version"), VERSION)
        depends = self.field("Depends")
        for library in ("libc6", "libsdl2-2.0-0", "libfreetype6", "libsqlite3-0", "libglib2.0-0",
                        "libmagic1"):
            self.assertRegex(depends, r"(^|, )%s \(>= " % re.escape(library))
        # The look-up's types come from the shared MIME database.
        self.assertRegex(depends, r"(^|, )shared-mime-info(,|$)")
        self.assertTrue(self.field("Section") and self.field("Priority")
                        and self.field("Maintainer"))

    def test_the_metadata_names_the_desktop_entry_and_validates(self):
        folder = os.path.join(self.usr, "share", "metainfo")
        [name] = os.listdir(folder)
        component = ElementTree.parse(os.path.join(folder, name)).getroot()
        app_id = component.findtext("id")
        self.assertEqual(name, app_id + ".metainfo.xml")
        self.assertEqual(component.findtext("launchable"), app_id + ".desktop")
        self.assertTrue(os.path.isfile(
            os.path.join(self.usr, "share", "applications", app_id + ".desktop")))
        self.assertEqual(component.find("releases/release").get("version"), VERSION)
        for binary in component.findall("provides/binary"):
            self.assertTrue(os.access(os.path.join(self.usr, "bin", binary.text), os.X_OK))
        if not shutil.which("appstreamcli"):
            self.skipTest("appstreamcli is not installed (Debian package appstream)")
        valid = run("appstreamcli", "validate", "--no-net", "--pedantic",
                    os.path.join(folder, name))
        self.assertEqual(valid.returncode, 0, valid.stdout + valid.stderr)

    def test_the_documentation_is_debians_compressed_manuals_changelog_and_copyright(self):
        manuals = os.path.join(self.usr, "share", "man", "man1")
        self.assertEqual(sorted(os.listdir(manuals)),
                         ["morvane-catalogue.1.gz", "morvane.1.gz"])
        doc = os.path.join(self.usr, "share", "doc", "morvane")
        with gzip.open(os.path.join(doc, "changelog.Debian.gz"), "rt") as changelog:
            self.assertTrue(changelog.readline().startswith("morvane (%s) " % VERSION))
        with open(os.path.join(doc, "copyright")) as copyright_file:
            self.assertIn("License: GPL-2+", copyright_file.read())


class Lintian(unittest.TestCase):

    def test_lintian_reports_no_error(self):
        if not shutil.which("lintian"):
            self.skipTest("lintian is not installed")
        # Fails as well when lintian cannot read the package at all.
        report = run("lintian", "--fail-on", "error", package_file())
        errors = [line for line in report.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual((report.returncode, errors), (0, []), report.stdout + report.stderr)


if __name__ == "__main__":
    unittest.main()
