// An open folder: its entries can be walked one by one (in the file system's
// order, without "." and "..") and its attributes read like any node's.
#ifndef KIT_STORAGE_DIRECTORY_H
#define KIT_STORAGE_DIRECTORY_H

#include <dirent.h>
#include <string>

#include "Node.h"

class BEntry;

class BDirectory : public BNode {
 public:
  BDirectory() = default;
  explicit BDirectory(const char* path);
  explicit BDirectory(const entry_ref* ref);
  explicit BDirectory(const BEntry* entry);
  ~BDirectory() override;

  // Links are followed; the target must be a folder (B_NOT_A_DIRECTORY).
  status_t SetTo(const char* path);
  status_t SetTo(const entry_ref* ref);
  status_t SetTo(const BEntry* entry);
  void Unset() override;

  status_t GetEntry(BEntry* entry) const;
  // B_ENTRY_NOT_FOUND after the last entry. With `traverse`, a link whose
  // target is missing is given as the link itself.
  status_t GetNextEntry(BEntry* entry, bool traverse = false);
  status_t GetNextRef(entry_ref* ref);
  status_t Rewind();
  // The number of entries, independent of where the walk stands.
  int32 CountEntries() const;

  // Whether `path` (relative to this folder, or absolute) names an existing
  // entry inside this folder or below it, of one of the given flavours.
  bool Contains(const char* path, int32 nodeFlags = B_ANY_NODE) const;
  bool Contains(const BEntry* entry, int32 nodeFlags = B_ANY_NODE) const;

  // The folder's canonical absolute path ("" when not set).
  const std::string& PathName() const { return fPath; }

 private:
  bool NextName(std::string* name);

  std::string fPath;
  DIR* fDir = nullptr;
};

#endif
