// A settings file of the user's: a key file (groups of "key=value" lines, the
// freedesktop format) at $XDG_CONFIG_HOME/FOLDER/NAME, ~/.config when that
// is unset, read and written through GLib's GKeyFile.
//
// A file that is missing, unreadable or malformed reads as empty, and a value
// of the wrong type as absent: settings are a convenience, never a reason to
// fail. Save writes a new file beside the old one and renames it over it, so a
// crash leaves one or the other whole.
#ifndef KIT_STORAGE_SETTINGSFILE_H
#define KIT_STORAGE_SETTINGSFILE_H

#include <memory>
#include <string>

#include "SupportDefs.h"

class SettingsFile {
 public:
  // Reads the file, if there is one.
  SettingsFile(const char* folder, const char* name);
  ~SettingsFile();
  SettingsFile(const SettingsFile&) = delete;
  SettingsFile& operator=(const SettingsFile&) = delete;

  const std::string& Path() const { return fPath; }

  bool GetInt32(const char* group, const char* key, int32* value) const;
  bool GetBool(const char* group, const char* key, bool* value) const;
  void SetInt32(const char* group, const char* key, int32 value);
  void SetBool(const char* group, const char* key, bool value);

  // Creates the folder (readable by the user alone) if need be; B_OK, or the
  // error of the first step that failed.
  status_t Save();

 private:
  struct Data;
  std::string fPath;
  std::unique_ptr<Data> fData;
};

#endif
