"""Drives the installed program on a private X server the way a person does.

Each test gets its own Xvfb (on a display number Xvfb picks itself) with the
openbox window manager, so windows have title bars and real close boxes. The
program is installed into a temporary prefix and started through a symbolic
link in another folder, from yet another working directory. Controls are found
by their place in the main window, whose position is read with xwininfo.
"""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

BUILD_DIR = os.environ.get("MORVANE_BUILD_DIR", "")
ARTEFACTS = os.environ.get("MORVANE_E2E_ARTEFACTS",
                           os.path.join(BUILD_DIR, "tests", "e2e", "artefacts"))
CMAKE = os.environ.get("MORVANE_CMAKE", "cmake")

# Places in the main window (its own coordinates), measured at its designed
# size, the size it starts with.
FIELD_MENU = (169, 25)
QUICK_MENU = (545, 25)
FIND_TEXT = (318, 51)
FIND_BUTTON = (548, 50)
FIRST_ROW = (300, 100)
FORMAT_MENU = (186, 276)
EXPORT_BUTTON = (548, 277)
ABOUT_BUTTON = (471, 331)
QUIT_BUTTON = (549, 331)
COUNT_LINE = (11, 320, 420, 20)  # x, y, width, height
# The close and maximise boxes of the window manager's title bar, from the
# window's top right.
CLOSE_BOX_FROM_RIGHT = (11, -11)
MAXIMISE_BOX_FROM_RIGHT = (27, -11)
# The window's designed size: the places above hold there, and the buttons
# below the list keep their distance to the bottom right at any size.
DESIGNED_SIZE = (601, 351)

# Menu items, in the window's coordinates, with the menu opened below its field.
FIELD_ITEMS = {"extension": (178, 47), "description": (178, 64), "mime": (178, 81),
               "application": (178, 105), "developer": (178, 122)}
QUICK_ITEMS = {"mime-application": 47, "mime-font": 64, "mime-audio": 81,
               "mime-image": 98, "mime-message": 115, "mime-text": 132,
               "mime-video": 149, "mime-undefined": 166, "duplicates": 190,
               "data-text": 214, "data-binary": 231}
QUICK_ITEM_X = 568
FORMAT_ITEMS = {"xml": 298, "csv": 315, "tab": 332, "sql": 349, "html": 366}
FORMAT_ITEM_X = 208

MIME_TYPES = {"html": "text/html", "csv": "text/csv", "tab": "text/tab-separated-values",
              "sql": "application/sql", "xml": "text/xml"}


def have(program):
    return shutil.which(program) is not None


def require_tools(test):
    for tool in ("Xvfb", "xdotool", "xwininfo", "import", "openbox"):
        if not have(tool):
            test.skipTest(tool + " is not installed")
    if not BUILD_DIR or not os.path.exists(os.path.join(BUILD_DIR, "bin", "morvane")):
        test.skipTest("no built program in MORVANE_BUILD_DIR")


def wait_for(predicate, timeout=10.0, step=0.05):
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            return value
        time.sleep(step)


class Installation:
    """The program installed into a temporary prefix, with a link elsewhere."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="morvane-e2e-")
        self.prefix = os.path.join(self.root, "prefix")
        subprocess.run([CMAKE, "--install", BUILD_DIR, "--prefix", self.prefix],
                       check=True, stdout=subprocess.DEVNULL)
        self.appdir = os.path.join(self.prefix, "lib", "morvane")
        self.catalogue = os.path.join(self.appdir, "kadu.sdb")
        self.tool = os.path.join(self.prefix, "bin", "morvane-catalogue")
        links = os.path.join(self.root, "links")
        os.mkdir(links)
        self.link = os.path.join(links, "morvane")
        os.symlink(os.path.join(self.prefix, "bin", "morvane"), self.link)
        self.workdir = os.path.join(self.root, "elsewhere")
        self.home = os.path.join(self.root, "home")
        self.out = os.path.join(self.root, "out")
        # A private runtime folder: the single-launch lock of this copy lives
        # there, apart from any other run of the program.
        self.runtime = os.path.join(self.root, "runtime")
        for folder in (self.workdir, self.home, self.out, self.runtime):
            os.mkdir(folder)
        os.chmod(self.runtime, 0o700)

    def expected_export(self, fmt, field=None, text=None, filter_name=None):
        command = [self.tool, "export", "--format", fmt]
        if field:
            command += ["--field", field, "--text", text]
        if filter_name:
            command += ["--filter", filter_name]
        command += [self.catalogue, "-"]
        return subprocess.run(command, check=True, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL).stdout

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class Desktop:
    """Xvfb with openbox on a free display; the program started on it."""

    def __init__(self, test_id, screen="1024x768", scale=None):
        self.shots = os.path.join(ARTEFACTS, test_id.split(".")[-2] + "." + test_id.split(".")[-1])
        shutil.rmtree(self.shots, ignore_errors=True)  # the pictures of this run only
        os.makedirs(self.shots)
        self.step = 0
        self.launches = 0
        read_end, write_end = os.pipe()
        # -noreset: a server resets when its last client leaves (the probes
        # below are such clients) and refuses connections while it does.
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-noreset", "-screen", "0", screen + "x24",
             "-nolisten", "tcp"], pass_fds=(write_end,),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        self.env = dict(os.environ)
        # The desktop of the person running the tests stays out of them: no
        # session bus (and so no portal), no theme, no colour scheme.
        for name in ("DBUS_SESSION_BUS_ADDRESS", "GTK_THEME", "MORVANE_COLOR_SCHEME",
                     "XDG_CONFIG_HOME"):
            self.env.pop(name, None)
        self.env["DISPLAY"] = ":" + number.decode().strip()
        self.env["MORVANE_DISPLAY"] = "sdl"
        self.env["SDL_RENDER_DRIVER"] = "software"
        if scale:
            self.env["GDK_SCALE"] = str(scale)
        self.wm = None
        self.programs = []
        if not wait_for(lambda: self.run(["xdotool", "getdisplaygeometry"]).returncode == 0):
            raise RuntimeError("Xvfb did not start")
        wm_log = os.path.join(self.shots, "openbox.log")
        with open(wm_log, "wb") as log:
            self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                       stdout=log, stderr=log)
        # openbox names its check window on the root once it manages the
        # screen; until then xprop says the property is missing.
        if not wait_for(lambda: "window id #" in self.run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]).stdout, 30):
            with open(wm_log, encoding="utf-8", errors="replace") as log:
                said = log.read().strip()
            self.stop()
            raise RuntimeError("openbox did not manage the screen (exit status %s): %s"
                               % (self.wm.poll(), said))

    # --- processes -------------------------------------------------------
    def run(self, command, **kwargs):
        return subprocess.run(command, env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True, **kwargs)

    def start(self, install, args=(), env_extra=None):
        """The program through its link, from the work folder, given `args`."""
        env = dict(self.env)
        env["HOME"] = install.home
        env["XDG_RUNTIME_DIR"] = install.runtime
        # Where the program keeps the window's place between its runs.
        env["XDG_CONFIG_HOME"] = os.path.join(install.home, ".config")
        env.update(env_extra or {})
        self.launches += 1
        log = os.path.join(self.shots, "program-%d.log" % self.launches)
        with open(log, "wb") as err:
            process = subprocess.Popen([install.link] + list(args), cwd=install.workdir,
                                       env=env, stdout=subprocess.DEVNULL, stderr=err)
        process.log = log
        self.programs.append(process)
        return process

    def stop(self):
        for process in self.programs + [self.wm, self.xvfb]:
            if process is not None and process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()

    # --- windows ---------------------------------------------------------
    def windows(self, title):
        out = self.run(["xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"]).stdout
        return out.split()

    def window(self, title, timeout=10.0):
        found = wait_for(lambda: self.windows(title), timeout)
        return found[0] if found else None

    def gone(self, title, timeout=10.0):
        return wait_for(lambda: not self.windows(title), timeout)

    def focused(self, window_id, timeout=10.0):
        return wait_for(lambda: self.run(["xdotool", "getwindowfocus"]).stdout.strip()
                        == window_id, timeout)

    def origin(self, window_id):
        """The absolute position of the window's content, and its size."""
        info = self.run(["xwininfo", "-id", window_id]).stdout
        values = {}
        for line in info.splitlines():
            line = line.strip()
            for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
                if line.startswith(key + ":"):
                    values[key] = int(line.split(":")[1])
        return (values["Absolute upper-left X"], values["Absolute upper-left Y"],
                values["Width"], values["Height"])

    def dialog_hints(self, window_id):
        """What the window tells the window manager: its type, the window it
        belongs to (as a number), its states and the actions openbox allows."""
        out = self.run(["xprop", "-id", window_id, "_NET_WM_WINDOW_TYPE", "WM_TRANSIENT_FOR",
                        "_NET_WM_STATE", "_NET_WM_ALLOWED_ACTIONS", "_MOTIF_WM_HINTS"]).stdout
        hints = {}
        for line in out.splitlines():
            # NAME(TYPE) = a, b  or, for a window, NAME(WINDOW): window id # 0x...
            name = line.split("(")[0].strip()
            if "#" in line:
                hints[name] = int(line.split("#")[-1].strip(), 16)
            elif "=" in line:
                hints[name] = [v.strip() for v in line.partition("=")[2].split(",")]
        return hints

    # --- input -----------------------------------------------------------
    def click(self, window_id, place):
        x, y, _, _ = self.origin(window_id)
        self.run(["xdotool", "mousemove", str(x + place[0]), str(y + place[1]), "click", "1"])

    def click_close_box(self, window_id):
        x, y, width, _ = self.origin(window_id)
        dx, dy = CLOSE_BOX_FROM_RIGHT
        self.run(["xdotool", "mousemove", str(x + width - dx), str(y + dy), "click", "1"])

    def click_maximise_box(self, window_id):
        """The title bar's maximise button, which also gives the size back."""
        x, y, width, _ = self.origin(window_id)
        dx, dy = MAXIMISE_BOX_FROM_RIGHT
        self.run(["xdotool", "mousemove", str(x + width - dx), str(y + dy), "click", "1"])

    def resize(self, window_id, width, height):
        """Resizes the window as its frame's edge would (the content's size)."""
        self.run(["xdotool", "windowsize", window_id, str(width), str(height)])
        return wait_for(lambda: self.origin(window_id)[2:] == (width, height))

    def key(self, *keys):
        self.run(["xdotool", "key", "--delay", "20"] + list(keys))

    def type(self, text):
        self.run(["xdotool", "type", "--delay", "15", text])

    def choose(self, window_id, menu, item):
        """Opens a pop-up menu by its field and clicks one of its items."""
        before = set(self.run(["xdotool", "search", "--onlyvisible", "--name", ""]).stdout.split())
        self.click(window_id, menu)
        opened = wait_for(lambda: set(self.run(
            ["xdotool", "search", "--onlyvisible", "--name", ""]).stdout.split()) - before, 5)
        if not opened:
            self.screenshot("menu-did-not-open")
            raise AssertionError("the menu did not open")
        time.sleep(0.1)
        self.click(window_id, item)
        if not wait_for(lambda: not (set(self.run(
                ["xdotool", "search", "--onlyvisible", "--name", ""]).stdout.split()) - before), 5):
            self.screenshot("menu-did-not-close")
            raise AssertionError("the menu did not close")

    # --- pictures --------------------------------------------------------
    def screenshot(self, name):
        self.step += 1
        path = os.path.join(self.shots, "%02d-%s.png" % (self.step, name))
        self.run(["import", "-window", "root", path])
        return path

    def wait_still(self, window_id, box, timeout=30.0):
        """Waits until a rectangle of the window looks the same twice in a row."""
        end = time.monotonic() + timeout
        before = self.region(window_id, box)
        while time.monotonic() < end:
            time.sleep(0.15)
            now = self.region(window_id, box)
            if now == before:
                return True
            before = now
        return False

    def region(self, window_id, box):
        """The raw pixels of a rectangle of the window (x, y, width, height)."""
        x, y, _, _ = self.origin(window_id)
        geometry = "%dx%d+%d+%d" % (box[2], box[3], x + box[0], y + box[1])
        return subprocess.run(["import", "-window", "root", "-crop", geometry, "rgb:-"],
                              env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL).stdout


def wait_exit(process, timeout=15.0):
    try:
        return process.wait(timeout)
    except subprocess.TimeoutExpired:
        return None


def wait_file(path, size=None, timeout=15.0):
    return wait_for(lambda: os.path.exists(path) and
                    (size is None or os.path.getsize(path) >= size), timeout)


def mime_attribute(path):
    try:
        return os.getxattr(path, "user.mime_type").decode()
    except OSError:
        return None


class DesktopTest(unittest.TestCase):
    """A fresh installation and X server for every test."""

    def setUp(self):
        require_tools(self)
        self.install = Installation()
        self.addCleanup(self.install.remove)
        self.desk = Desktop(self.id())
        self.addCleanup(self.desk.stop)

    def start_main(self):
        process = self.desk.start(self.install)
        main = self.desk.window("Morvane")
        self.assertIsNotNone(main, "no main window on the screen")
        self.assertTrue(self.desk.focused(main), "the main window did not get the focus")
        # The window shows first and the listing fills it after.
        self.desk.wait_still(main, COUNT_LINE)
        return process, main

    def search(self, main, field, text, by_button=False):
        self.desk.choose(main, FIELD_MENU, FIELD_ITEMS[field])
        # Choosing a field puts "*" in the text, focused; replace it.
        self.desk.key("ctrl+a")
        self.desk.type(text)
        if by_button:
            self.desk.click(main, FIND_BUTTON)
        else:
            self.desk.key("Return")
        # The search runs in the background; the count line says how many
        # records it shows, and stops changing at its end.
        self.desk.wait_still(main, COUNT_LINE)

    def export(self, main, path, shot=None):
        """Export button, the path typed in the save panel, Enter, Enter on the alert."""
        self.desk.click(main, EXPORT_BUTTON)
        panel = self.desk.window("Save")
        self.assertIsNotNone(panel, "no save panel")
        self.assertTrue(self.desk.focused(panel), "the save panel did not get the focus")
        self.desk.type(path)
        if shot:
            self.desk.screenshot(shot + "-panel")
        self.desk.key("Return")
        alert = self.desk.window("Export", 60)
        self.assertIsNotNone(alert, "no alert after the export")
        self.assertTrue(self.desk.focused(alert), "the alert did not get the focus")
        if shot:
            self.desk.screenshot(shot + "-alert")
        self.desk.key("Return")
        self.assertTrue(self.desk.gone("Export"), "the alert stayed")
        if shot:
            self.desk.screenshot(shot + "-done")
        with open(path, "rb") as f:
            return f.read()
