// A named entry of the file system: a folder that exists and a leaf name in
// it. The leaf need not exist (a file about to be written). The folder part
// is kept in canonical form; without traversal a link is the entry itself,
// with it the entry is the link's final target, which must exist.
#ifndef KIT_STORAGE_ENTRY_H
#define KIT_STORAGE_ENTRY_H

#include <string>

#include "EntryRef.h"
#include "StorageDefs.h"
#include "SupportDefs.h"

class BDirectory;
class BPath;

class BEntry {
 public:
  BEntry() = default;
  explicit BEntry(const char* path, bool traverse = false);
  explicit BEntry(const entry_ref* ref, bool traverse = false);
  BEntry(const BDirectory* dir, const char* path, bool traverse = false);

  status_t SetTo(const char* path, bool traverse = false);
  status_t SetTo(const entry_ref* ref, bool traverse = false);
  // A relative `path` is taken from `dir`.
  status_t SetTo(const BDirectory* dir, const char* path, bool traverse = false);
  void Unset();
  status_t InitCheck() const { return fStatus; }

  bool Exists() const;
  // Neither follows a link: an entry that is a link is neither.
  bool IsDirectory() const;
  bool IsFile() const;
  bool IsSymLink() const;

  status_t GetPath(BPath* path) const;
  status_t GetRef(entry_ref* ref) const;
  // `buffer` holds at least B_FILE_NAME_LENGTH bytes.
  status_t GetName(char* buffer) const;
  // B_ENTRY_NOT_FOUND for the root.
  status_t GetParent(BEntry* parent) const;
  status_t GetParent(BDirectory* parent) const;

  bool operator==(const BEntry& other) const;
  bool operator!=(const BEntry& other) const { return !(*this == other); }

 private:
  std::string fPath;
  status_t fStatus = B_NO_INIT;
};

#endif
