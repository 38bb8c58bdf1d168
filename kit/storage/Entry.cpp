/*
 * Turns a path, a reference or a directory with a relative path into one absolute path, kept with
 * a status. Every SetTo that accepts its arguments ends in the one taking a path, which stores
 * fPath only after all checks have passed. No descriptor is held: the questions about existence
 * and kind ask the file system anew at each call, so their answers can change while the entry
 * stays the same.
 */
#include "Entry.h"

#include <sys/stat.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Directory.h"
#include "Path.h"
#include "PathUtil.h"

using namespace kit_storage;

BEntry::BEntry(const char* path, bool traverse) { SetTo(path, traverse); }
BEntry::BEntry(const entry_ref* ref, bool traverse) { SetTo(ref, traverse); }
BEntry::BEntry(const BDirectory* dir, const char* path, bool traverse) {
  SetTo(dir, path, traverse);
}

status_t BEntry::SetTo(const char* path, bool traverse) {
  Unset();
  if (path == nullptr || *path == '\0')
    return fStatus = B_BAD_VALUE;
  std::string absolute, normalized;
  status_t status = AbsolutePath(path, &absolute);
  if (status == B_OK)
    status = NormalizePath(absolute, &normalized);
  if (status != B_OK)
    return fStatus = status;
  // Checked here so that GetName can copy the leaf into the caller's buffer without a length of
  // its own.
  if (LeafOf(normalized).size() >= B_FILE_NAME_LENGTH)
    return fStatus = B_NAME_TOO_LONG;
  struct stat st;
  // A failing lstat is no error: the leaf may not exist yet, and the path is then kept as it is.
  // For a link whose target is missing, realpath fails and the entry stays unset with that error.
  if (traverse && lstat(normalized.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char target[PATH_MAX];
    if (realpath(normalized.c_str(), target) == nullptr)
      return fStatus = StatusFromErrno(errno);
    normalized = target;
  }
  fPath = normalized;
  return fStatus = B_OK;
}

status_t BEntry::SetTo(const entry_ref* ref, bool traverse) {
  if (ref == nullptr || !ref->IsSet()) {
    Unset();
    return fStatus = B_BAD_VALUE;
  }
  return SetTo(ref->path.c_str(), traverse);
}

status_t BEntry::SetTo(const BDirectory* dir, const char* path, bool traverse) {
  // An absolute path makes the directory irrelevant, so dir may even be null here.
  if (path != nullptr && path[0] == '/')
    return SetTo(path, traverse);
  if (dir == nullptr || dir->InitCheck() != B_OK || path == nullptr) {
    Unset();
    return fStatus = B_BAD_VALUE;
  }
  // The joined string is a temporary that lives until the end of this statement, long enough for
  // the call.
  return SetTo(JoinPath(dir->PathName(), path).c_str(), traverse);
}

void BEntry::Unset() {
  fPath.clear();
  fStatus = B_NO_INIT;
}

// Uses lstat, so a link is reported as itself, and a dangling link still exists.
static bool LStat(const std::string& path, struct stat* st) {
  return !path.empty() && lstat(path.c_str(), st) == 0;
}

bool BEntry::Exists() const {
  struct stat st;
  return fStatus == B_OK && LStat(fPath, &st);
}

bool BEntry::IsDirectory() const {
  struct stat st;
  return fStatus == B_OK && LStat(fPath, &st) && S_ISDIR(st.st_mode);
}

bool BEntry::IsFile() const {
  struct stat st;
  return fStatus == B_OK && LStat(fPath, &st) && S_ISREG(st.st_mode);
}

bool BEntry::IsSymLink() const {
  struct stat st;
  return fStatus == B_OK && LStat(fPath, &st) && S_ISLNK(st.st_mode);
}

status_t BEntry::GetPath(BPath* path) const {
  if (path == nullptr)
    return B_BAD_VALUE;
  if (fStatus != B_OK)
    return fStatus;
  return path->SetTo(fPath.c_str());
}

status_t BEntry::GetRef(entry_ref* ref) const {
  if (ref == nullptr)
    return B_BAD_VALUE;
  if (fStatus != B_OK)
    return fStatus;
  *ref = entry_ref(fPath);
  return B_OK;
}

status_t BEntry::GetName(char* buffer) const {
  if (buffer == nullptr)
    return B_BAD_VALUE;
  if (fStatus != B_OK)
    return fStatus;
  std::string leaf = LeafOf(fPath);
  std::memcpy(buffer, leaf.c_str(), leaf.size() + 1);  // shorter than B_FILE_NAME_LENGTH
  return B_OK;
}

status_t BEntry::GetParent(BEntry* parent) const {
  if (parent == nullptr)
    return B_BAD_VALUE;
  if (fStatus != B_OK)
    return fStatus;
  std::string up = ParentOf(fPath);
  if (up.empty())
    return B_ENTRY_NOT_FOUND;
  // ParentOf returned a separate string, so parent may be this very entry, although SetTo clears
  // it first.
  return parent->SetTo(up.c_str());
}

status_t BEntry::GetParent(BDirectory* parent) const {
  if (parent == nullptr)
    return B_BAD_VALUE;
  if (fStatus != B_OK)
    return fStatus;
  std::string up = ParentOf(fPath);
  if (up.empty())
    return B_ENTRY_NOT_FOUND;
  return parent->SetTo(up.c_str());
}

// Unusable entries are equal when they failed with the same status. Usable ones compare by path
// text, so two hard links to one file differ.
bool BEntry::operator==(const BEntry& other) const {
  if (fStatus != B_OK || other.fStatus != B_OK)
    return fStatus == other.fStatus;
  return fPath == other.fPath;
}
