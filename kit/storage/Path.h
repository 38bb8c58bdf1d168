// An absolute path name. Without normalisation a folder and a leaf are joined
// with exactly one slash and nothing is looked up, so the path may name an
// entry that does not exist; with it, "." and "..", repeated slashes and
// links in the folders are resolved (those folders must exist).
#ifndef KIT_STORAGE_PATH_H
#define KIT_STORAGE_PATH_H

#include <string>

#include "EntryRef.h"
#include "SupportDefs.h"

class BDirectory;
class BEntry;

class BPath {
 public:
  BPath() = default;
  BPath(const char* path, const char* leaf = nullptr, bool normalize = false);
  BPath(const BDirectory* dir, const char* leaf, bool normalize = false);
  BPath(const BEntry* entry);
  BPath(const entry_ref* ref);

  // A relative `path` is taken from the working directory. A leaf must be a
  // relative path; an absolute one is B_BAD_VALUE.
  status_t SetTo(const char* path, const char* leaf = nullptr, bool normalize = false);
  status_t SetTo(const BDirectory* dir, const char* leaf = nullptr, bool normalize = false);
  status_t SetTo(const BEntry* entry);
  status_t SetTo(const entry_ref* ref);
  status_t Append(const char* leaf, bool normalize = false);
  void Unset();

  status_t InitCheck() const { return fStatus; }
  // Null while the path is not set.
  const char* Path() const;
  // The last component ("" for the root); null while the path is not set.
  const char* Leaf() const;
  status_t GetParent(BPath* parent) const;
  status_t GetRef(entry_ref* ref) const;

  bool operator==(const BPath& other) const;
  bool operator==(const char* path) const;
  bool operator!=(const BPath& other) const { return !(*this == other); }

 private:
  std::string fPath;
  status_t fStatus = B_NO_INIT;
};

#endif
