// A desktop of a test's own: XDG data and config folders that add to this
// machine's shared MIME database a made-up type, application/x-morvane-test
// (files *.mvtest, described in English and in German), with two desktop
// entries for it: "Morvane Test Viewer" (morvane-test-viewer.desktop) and
// "Morvane Test Editor" (morvane-test-editor.desktop), which mimeapps.list
// makes the default. Each entry, when started, writes the path it was given
// to viewer.opened or editor.opened in the folder. A second made-up type,
// application/x-morvane-orphan (*.mvorphan), has no application.
#ifndef MORVANE_TESTS_SUPPORT_SCRATCHDESKTOP_H
#define MORVANE_TESTS_SUPPORT_SCRATCHDESKTOP_H

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "TempDir.h"

class ScratchDesktop {
 public:
  static constexpr const char* kType = "application/x-morvane-test";
  static constexpr const char* kOrphanType = "application/x-morvane-orphan";
  static constexpr const char* kEnglish = "Morvane test file";
  static constexpr const char* kGerman = "Morvane-Testdatei";
  static constexpr const char* kViewer = "morvane-test-viewer.desktop";
  static constexpr const char* kEditor = "morvane-test-editor.desktop";

  ScratchDesktop() {
    namespace fs = std::filesystem;
    fs::create_directories(fDir / "data/mime/packages");
    fs::create_directories(fDir / "data/applications");
    fs::create_directories(fDir / "config");
    fDir.WriteFile("data/mime/packages/morvane-test.xml",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                   "  <mime-type type=\"application/x-morvane-test\">\n"
                   "    <comment>Morvane test file</comment>\n"
                   "    <comment xml:lang=\"de\">Morvane-Testdatei</comment>\n"
                   "    <glob pattern=\"*.mvtest\"/>\n"
                   "  </mime-type>\n"
                   "  <mime-type type=\"application/x-morvane-orphan\">\n"
                   "    <comment>Morvane file nothing opens</comment>\n"
                   "    <glob pattern=\"*.mvorphan\"/>\n"
                   "  </mime-type>\n"
                   "</mime-info>\n");
    for (const char* which : {"viewer", "editor"}) {
      const std::string script = fDir / (std::string(which) + ".sh");
      fDir.WriteFile(
          std::string(which) + ".sh",
          "#!/bin/sh\nprintf '%s' \"$1\" > '" + (fDir / (std::string(which) + ".opened")) + "'\n");
      chmod(script.c_str(), 0755);
      const std::string name = which == std::string("viewer") ? "Viewer" : "Editor";
      fDir.WriteFile("data/applications/morvane-test-" + std::string(which) + ".desktop",
                     "[Desktop Entry]\nType=Application\nName=Morvane Test " + name +
                         "\nExec=" + script + " %f\nMimeType=application/x-morvane-test;\n");
    }
    fDir.WriteFile(
        "config/mimeapps.list",
        "[Default Applications]\napplication/x-morvane-test=morvane-test-editor.desktop\n");
    // What desktops make when a package installs types or entries: the
    // database, and the index of the entries by type that GIO reads.
    const std::string update = "update-mime-database '" + (fDir / "data/mime") +
                               "' >/dev/null 2>&1 && update-desktop-database '" +
                               (fDir / "data/applications") + "' >/dev/null 2>&1";
    fReady = std::system(update.c_str()) == 0;
  }

  // False when the database or the index could not be made
  // (update-mime-database and update-desktop-database, Debian's
  // shared-mime-info and desktop-file-utils).
  bool Ready() const { return fReady; }
  const TempDir& Folder() const { return fDir; }

  // The variables, as assignments to put before a shell command.
  std::string Environment() const {
    return "XDG_DATA_HOME='" + (fDir / "data") + "' XDG_CONFIG_HOME='" + (fDir / "config") +
           "' XDG_CURRENT_DESKTOP= ";
  }
  // One for the whole process, its variables set and the user's language
  // German; made at the latest by a static initializer, before anything has
  // asked GLib for a folder or the language.
  static const ScratchDesktop& ForThisProcess() {
    static const ScratchDesktop desktop;
    static const bool exported = [] {
      desktop.Export();
      setenv("LANGUAGE", "de", 1);
      return true;
    }();
    (void)exported;
    return desktop;
  }

  // Sets them in this process; before anything has asked GLib for a folder.
  void Export() const {
    setenv("XDG_DATA_HOME", (fDir / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (fDir / "config").c_str(), 1);
    unsetenv("XDG_CURRENT_DESKTOP");
  }

  // What the entry ("viewer" or "editor") was asked to open; "" until then.
  std::string Opened(const char* which) const {
    return fDir.ReadFile(std::string(which) + ".opened");
  }

 private:
  TempDir fDir;
  bool fReady = false;
};

#endif
