// The resources of a file: either an executable carrying them in its
// ".morvane.rsrc" section, or a file holding the resource data alone (the
// layout is in ResourceData.h). Reading only. A file without resources has
// an empty set; damaged resource data leaves InitCheck at B_BAD_DATA and
// every lookup failing.
#ifndef KIT_STORAGE_RESOURCES_H
#define KIT_STORAGE_RESOURCES_H

#include <vector>

#include "ResourceData.h"
#include "SupportDefs.h"

class BFile;

class BResources {
 public:
  BResources() = default;
  explicit BResources(BFile* file);
  BResources(const BResources&) = delete;
  BResources& operator=(const BResources&) = delete;

  // The file is read at once and not kept. `clobber` (which would start an
  // empty set for writing) is not supported and gives B_UNSUPPORTED.
  status_t SetTo(BFile* file, bool clobber = false);
  status_t SetTo(const char* path);
  // The executable of the running process.
  status_t SetToRunningExecutable();
  void Unset();
  status_t InitCheck() const { return fStatus; }

  // Both lookups give a pointer to bytes owned by this object, valid until
  // it is set again or destroyed, or null. By name, the type must match too;
  // the first resource of that type and name in the file's order is taken.
  const void* LoadResource(type_code type, int32 id, size_t* outSize);
  const void* LoadResource(type_code type, const char* name, size_t* outSize);
  bool HasResource(type_code type, int32 id) const;
  bool HasResource(type_code type, const char* name) const;

  int32 CountResources() const { return static_cast<int32>(fEntries.size()); }
  // The index-th resource of the whole set; false past the end.
  bool GetResourceInfo(int32 index, type_code* type, int32* id, const char** name,
                       size_t* size) const;
  // The index-th resource of one type.
  bool GetResourceInfo(type_code type, int32 index, int32* id, const char** name,
                       size_t* size) const;

 private:
  const kit_storage::ResourceEntry* Find(type_code type, int32 id) const;
  const kit_storage::ResourceEntry* Find(type_code type, const char* name) const;

  std::vector<uint8> fBlob;
  std::vector<kit_storage::ResourceEntry> fEntries;  // point into fBlob
  status_t fStatus = B_NO_INIT;
};

#endif
