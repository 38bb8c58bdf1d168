/*
 * Keeps a string and a status in step: a setter first resets both, then either stores an absolute
 * path with B_OK or leaves the string empty with the error. The directory, entry and ref overloads
 * check their argument and pass a plain string on, so joining and normalising happen in one SetTo.
 * The accessors test the status before they touch the string.
 */
#include "Path.h"

#include <cstring>

#include "Directory.h"
#include "Entry.h"
#include "PathUtil.h"

using namespace kit_storage;

BPath::BPath(const char* path, const char* leaf, bool normalize) { SetTo(path, leaf, normalize); }
BPath::BPath(const BDirectory* dir, const char* leaf, bool normalize) {
  SetTo(dir, leaf, normalize);
}
BPath::BPath(const BEntry* entry) { SetTo(entry); }
BPath::BPath(const entry_ref* ref) { SetTo(ref); }

status_t BPath::SetTo(const char* path, const char* leaf, bool normalize) {
  Unset();
  if (path == nullptr || *path == '\0')
    return fStatus = B_BAD_VALUE;
  // JoinPath would strip the leading slash and quietly put "/etc" below the folder, so an absolute
  // leaf is refused here.
  if (leaf != nullptr && leaf[0] == '/')
    return fStatus = B_BAD_VALUE;
  std::string full;
  status_t status = AbsolutePath(path, &full);
  if (status != B_OK)
    return fStatus = status;
  if (leaf != nullptr)
    full = JoinPath(full, leaf);
  if (normalize) {
    std::string normalized;
    status = NormalizePath(full, &normalized);
    if (status != B_OK)
      return fStatus = status;
    full = normalized;
  }
  fPath = full;
  return fStatus = B_OK;
}

status_t BPath::SetTo(const BDirectory* dir, const char* leaf, bool normalize) {
  Unset();
  if (dir == nullptr || dir->InitCheck() != B_OK)
    return fStatus = B_BAD_VALUE;
  return SetTo(dir->PathName().c_str(), leaf, normalize);
}

status_t BPath::SetTo(const BEntry* entry) {
  Unset();
  if (entry == nullptr)
    return fStatus = B_BAD_VALUE;
  entry_ref ref;
  status_t status = entry->GetRef(&ref);
  if (status != B_OK)
    return fStatus = status;
  return SetTo(&ref);
}

status_t BPath::SetTo(const entry_ref* ref) {
  Unset();
  // A relative ref is an error here; the string overload would resolve it against the working
  // directory.
  if (ref == nullptr || !ref->IsSet() || ref->path.front() != '/')
    return fStatus = B_BAD_VALUE;
  return SetTo(ref->path.c_str());
}

status_t BPath::Append(const char* leaf, bool normalize) {
  if (fStatus != B_OK)
    return fStatus;
  // SetTo clears fPath before it reads its argument, so it needs a copy. If the append fails, the
  // old path is gone and the object holds the error.
  std::string base = fPath;
  return SetTo(base.c_str(), leaf, normalize);
}

void BPath::Unset() {
  fPath.clear();
  fStatus = B_NO_INIT;
}

const char* BPath::Path() const { return fStatus == B_OK ? fPath.c_str() : nullptr; }

const char* BPath::Leaf() const {
  if (fStatus != B_OK)
    return nullptr;
  // The path begins with a slash, so one is found: "/a/b" gives index 2 and a pointer to "b",
  // while "/" gives a pointer to the final NUL.
  return fPath.c_str() + fPath.find_last_of('/') + 1;
}

status_t BPath::GetParent(BPath* parent) const {
  if (parent == nullptr)
    return B_BAD_VALUE;
  if (fStatus != B_OK)
    return fStatus;
  std::string up = ParentOf(fPath);
  if (up.empty()) {
    parent->Unset();
    return B_ENTRY_NOT_FOUND;
  }
  return parent->SetTo(up.c_str());
}

status_t BPath::GetRef(entry_ref* ref) const {
  if (ref == nullptr)
    return B_BAD_VALUE;
  if (fStatus != B_OK)
    return fStatus;
  *ref = entry_ref(fPath);
  return B_OK;
}

bool BPath::operator==(const BPath& other) const {
  // Two unset paths are equal when they carry the same error; a set path never equals an unset
  // one.
  if (fStatus != B_OK || other.fStatus != B_OK)
    return fStatus == other.fStatus;
  return fPath == other.fPath;
}

bool BPath::operator==(const char* path) const {
  if (fStatus != B_OK)
    return path == nullptr;
  return path != nullptr && fPath == path;
}
