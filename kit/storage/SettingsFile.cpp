/*
 * Holds the settings in a GKeyFile in memory: the constructor loads it once, getters and setters
 * work on that copy, and only Save writes to disk. Changes not saved are lost with the object.
 */
#include "SettingsFile.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>

#include "Errors.h"

// Ties the key file's lifetime to the object, so the constructor must put a new one in place
// whenever it frees the old.
struct SettingsFile::Data {
  GKeyFile* file = g_key_file_new();
  ~Data() { g_key_file_free(file); }
};

SettingsFile::SettingsFile(const char* folder, const char* name) : fData(std::make_unique<Data>()) {
  gchar* path = g_build_filename(g_get_user_config_dir(), folder, name, nullptr);
  fPath = path;
  g_free(path);
  // Keeping comments lets Save write back those found in the user's file.
  if (!g_key_file_load_from_file(fData->file, fPath.c_str(), G_KEY_FILE_KEEP_COMMENTS, nullptr)) {
    // Whatever was read of a malformed file is dropped.
    g_key_file_free(fData->file);
    fData->file = g_key_file_new();
  }
}

// Defined where Data is complete, as unique_ptr needs the full type to delete it.
SettingsFile::~SettingsFile() = default;

bool SettingsFile::GetInt32(const char* group, const char* key, int32* value) const {
  GError* error = nullptr;
  // Zero is a valid setting, so the error, not the result, shows failure. Reading 64 bits lets the
  // range test reject 3000000000 instead of truncating it.
  gint64 read = g_key_file_get_int64(fData->file, group, key, &error);
  if (error) {
    g_error_free(error);
    return false;
  }
  if (read < INT32_MIN || read > INT32_MAX)
    return false;
  *value = static_cast<int32>(read);
  return true;
}

bool SettingsFile::GetBool(const char* group, const char* key, bool* value) const {
  GError* error = nullptr;
  gboolean read = g_key_file_get_boolean(fData->file, group, key, &error);
  if (error) {
    g_error_free(error);
    return false;
  }
  *value = read != FALSE;
  return true;
}

void SettingsFile::SetInt32(const char* group, const char* key, int32 value) {
  g_key_file_set_int64(fData->file, group, key, value);
}

void SettingsFile::SetBool(const char* group, const char* key, bool value) {
  g_key_file_set_boolean(fData->file, group, key, value ? TRUE : FALSE);
}

status_t SettingsFile::Save() {
  gchar* folder = g_path_get_dirname(fPath.c_str());
  int made = g_mkdir_with_parents(folder, 0700);
  // Saved at once, because g_free could change errno.
  int madeErrno = errno;
  g_free(folder);
  if (made != 0)
    return StatusFromErrno(madeErrno);
  GError* error = nullptr;
  // Through a temporary file and a rename.
  if (!g_key_file_save_to_file(fData->file, fPath.c_str(), &error)) {
    status_t status = error && error->domain == G_FILE_ERROR ? B_IO_ERROR : B_ERROR;
    if (error)
      g_error_free(error);
    return status;
  }
  return B_OK;
}
