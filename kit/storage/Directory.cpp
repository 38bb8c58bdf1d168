/*
 * Holds a folder open through two descriptors: the node's own in BNode, and a duplicate behind the
 * DIR stream that drives the walk. SetTo resolves the path first and keeps the result, from which
 * entries, counts and containment checks are built. GetNextEntry and GetNextRef advance the same
 * stream, so calls to either continue one walk until Rewind. They check InitCheck before calling
 * NextName, which uses the stream unchecked.
 */
#include "Directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Entry.h"
#include "PathUtil.h"

using namespace kit_storage;

BDirectory::BDirectory(const char* path) { SetTo(path); }
BDirectory::BDirectory(const entry_ref* ref) { SetTo(ref); }
BDirectory::BDirectory(const BEntry* entry) { SetTo(entry); }

BDirectory::~BDirectory() { BDirectory::Unset(); }

status_t BDirectory::SetTo(const char* path) {
  Unset();
  if (path == nullptr || *path == '\0')
    return Fail(B_BAD_VALUE);
  std::string absolute;
  status_t status = AbsolutePath(path, &absolute);
  if (status != B_OK)
    return Fail(status);
  // realpath removes links, "." and "..", and fails when the target does not exist. Contains
  // compares path prefixes as text, so it needs this form.
  char resolved[PATH_MAX];
  if (realpath(absolute.c_str(), resolved) == nullptr)
    return Fail(StatusFromErrno(errno));
  status = OpenNode(resolved, O_RDONLY | O_DIRECTORY);
  if (status != B_OK)
    return status;
  // closedir also closes the descriptor its stream was made from, so the stream gets a duplicate
  // and the node's own stays open. The two share one file offset: reading entries through the
  // node's descriptor would move the walk.
  int walker = dup(Descriptor());
  fDir = walker < 0 ? nullptr : fdopendir(walker);
  if (fDir == nullptr) {
    // errno is taken before close, which could overwrite it. When fdopendir fails, the duplicate
    // still belongs to this method.
    status = StatusFromErrno(errno);
    if (walker >= 0)
      close(walker);
    return Fail(status);
  }
  fPath = resolved;
  return B_OK;
}

status_t BDirectory::SetTo(const entry_ref* ref) {
  if (ref == nullptr || !ref->IsSet()) {
    return Fail(B_BAD_VALUE);
  }
  return SetTo(ref->path.c_str());
}

status_t BDirectory::SetTo(const BEntry* entry) {
  entry_ref ref;
  status_t status = entry == nullptr ? B_BAD_VALUE : entry->GetRef(&ref);
  if (status != B_OK) {
    return Fail(status);
  }
  return SetTo(&ref);
}

// Runs before each opening by path and again on destruction; clearing the pointer keeps the stream
// from being closed twice.
void BDirectory::Unset() {
  if (fDir != nullptr)
    closedir(fDir);
  fDir = nullptr;
  fPath.clear();
  BNode::Unset();
}

status_t BDirectory::GetEntry(BEntry* entry) const {
  if (entry == nullptr)
    return B_BAD_VALUE;
  if (InitCheck() != B_OK)
    return InitCheck();
  return entry->SetTo(fPath.c_str());
}

bool BDirectory::NextName(std::string* name) {
  for (;;) {
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // cleared before each read, and callers must look at it before calling anything else that may
    // set it.
    errno = 0;
    struct dirent* d = readdir(fDir);
    if (d == nullptr)
      return false;
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0)
      continue;
    *name = d->d_name;
    return true;
  }
}

status_t BDirectory::GetNextEntry(BEntry* entry, bool traverse) {
  if (entry == nullptr)
    return B_BAD_VALUE;
  if (InitCheck() != B_OK)
    return InitCheck();
  std::string name;
  if (!NextName(&name))
    return errno != 0 ? StatusFromErrno(errno) : B_ENTRY_NOT_FOUND;
  std::string path = JoinPath(fPath, name);
  // Any failure while following is retried on the link itself. The name has already been consumed,
  // so after an error the next call moves on to the following entry.
  status_t status = entry->SetTo(path.c_str(), traverse);
  if (status != B_OK && traverse)
    status = entry->SetTo(path.c_str(), false);
  return status;
}

status_t BDirectory::GetNextRef(entry_ref* ref) {
  if (ref == nullptr)
    return B_BAD_VALUE;
  if (InitCheck() != B_OK)
    return InitCheck();
  std::string name;
  if (!NextName(&name))
    return errno != 0 ? StatusFromErrno(errno) : B_ENTRY_NOT_FOUND;
  *ref = entry_ref(JoinPath(fPath, name));
  return B_OK;
}

status_t BDirectory::Rewind() {
  if (InitCheck() != B_OK)
    return InitCheck();
  rewinddir(fDir);
  return B_OK;
}

int32 BDirectory::CountEntries() const {
  if (InitCheck() != B_OK)
    return InitCheck();
  // A separate stream, because counting through fDir would move the walk. A failure returns its
  // error code in place of the count.
  DIR* dir = opendir(fPath.c_str());
  if (dir == nullptr)
    return StatusFromErrno(errno);
  int32 count = 0;
  while (struct dirent* d = readdir(dir)) {
    if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0)
      count++;
  }
  closedir(dir);
  return count;
}

// Sockets, pipes and devices have no flag of their own here, so they match only when the caller
// asks for exactly B_ANY_NODE.
static bool OfFlavour(const struct stat& st, int32 nodeFlags) {
  if (S_ISREG(st.st_mode))
    return nodeFlags & B_FILE_NODE;
  if (S_ISDIR(st.st_mode))
    return nodeFlags & B_DIRECTORY_NODE;
  if (S_ISLNK(st.st_mode))
    return nodeFlags & B_SYMLINK_NODE;
  return nodeFlags == B_ANY_NODE;
}

bool BDirectory::Contains(const char* path, int32 nodeFlags) const {
  if (InitCheck() != B_OK || path == nullptr || *path == '\0')
    return false;
  BEntry entry(path[0] == '/' ? std::string(path).c_str() : JoinPath(fPath, path).c_str());
  return Contains(&entry, nodeFlags);
}

bool BDirectory::Contains(const BEntry* entry, int32 nodeFlags) const {
  if (InitCheck() != B_OK || entry == nullptr || entry->InitCheck() != B_OK)
    return false;
  entry_ref ref;
  entry->GetRef(&ref);
  // The closing slash keeps siblings out: "/home/a/" matches "/home/a/x" but not "/home/ab". The
  // root already ends in one, and "//" would match nothing. A path equal to the prefix is the root
  // itself, which is not inside itself.
  std::string prefix = fPath == "/" ? "/" : fPath + "/";
  if (ref.path.compare(0, prefix.size(), prefix) != 0 || ref.path.size() == prefix.size())
    return false;
  struct stat st;
  // lstat judges a link as a link, so one whose target is missing still counts as an existing
  // entry.
  return lstat(ref.path.c_str(), &st) == 0 && OfFlavour(st, nodeFlags);
}
