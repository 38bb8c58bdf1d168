/*
 * Loads a file's resource data into memory and answers lookups from that copy. The first four
 * bytes decide whether the whole file is the blob or an ELF section must be extracted; either way
 * ParseResources then checks it and lists the entries. Lookups scan that list in table order and
 * hand out pointers into fBlob, so setting or unsetting the object invalidates them. After a
 * failure the list is empty, which is why lookups need not test the status.
 */
#include "Resources.h"

#include <cstring>

#include "ElfSection.h"
#include "File.h"

using namespace kit_storage;

BResources::BResources(BFile* file) { SetTo(file); }

void BResources::Unset() {
  fEntries.clear();
  fBlob.clear();
  fStatus = B_NO_INIT;
}

status_t BResources::SetTo(BFile* file, bool clobber) {
  Unset();
  if (clobber)
    return fStatus = B_UNSUPPORTED;
  if (file == nullptr)
    return fStatus = B_BAD_VALUE;
  if (file->InitCheck() != B_OK)
    return fStatus = file->InitCheck();
  off_t size = 0;
  status_t status = file->GetSize(&size);
  if (status != B_OK)
    return fStatus = status;

  uint8 magic[4] = {};
  ssize_t got = file->ReadAt(0, magic, sizeof magic);
  // Errors must leave before got is cast to size_t below, where a negative value would become a
  // huge length.
  if (got < 0)
    return fStatus = static_cast<status_t>(got);
  std::vector<uint8> blob;
  if (got == 4 && std::memcmp(magic, kResourceMagic, 4) == 0) {
    // The limit is tested before the resize, so an oversized file causes no allocation.
    if (static_cast<uint64>(size) > kMaxResourceBlob)
      return fStatus = B_BAD_DATA;
    blob.resize(static_cast<size_t>(size));
    if (file->ReadAt(0, blob.data(), blob.size()) != static_cast<ssize_t>(blob.size()))
      return fStatus = B_BAD_DATA;
  } else if (LooksLikeElf(magic, static_cast<size_t>(got))) {
    auto readAt = [file](off_t at, void* buffer, size_t n) { return file->ReadAt(at, buffer, n); };
    status = ReadElfSection(readAt, size, kResourceSection, kMaxResourceBlob, &blob);
    if (status == B_NAME_NOT_FOUND)
      return fStatus = B_OK;  // no resources
    if (status != B_OK)
      return fStatus = status;
  } else {
    return fStatus = B_BAD_DATA;
  }
  std::vector<ResourceEntry> entries;
  fBlob = std::move(blob);  // the entries point into the blob where it now lives
  status = ParseResources(fBlob, &entries);
  if (status != B_OK) {
    // Parsing filled only the local list, so dropping the blob leaves the object empty apart from
    // its error.
    fBlob.clear();
    return fStatus = status;
  }
  fEntries = std::move(entries);
  return fStatus = B_OK;
}

status_t BResources::SetTo(const char* path) {
  // The file can be local because SetTo copies what it needs before returning.
  BFile file(path, B_READ_ONLY);
  if (file.InitCheck() != B_OK) {
    // A failed open also discards the previous resources, so old data never stands beside a new
    // error.
    Unset();
    return fStatus = file.InitCheck();
  }
  return SetTo(&file);
}

// On Linux this link leads to the running program's file, so its path need not be searched for.
status_t BResources::SetToRunningExecutable() { return SetTo("/proc/self/exe"); }

const ResourceEntry* BResources::Find(type_code type, int32 id) const {
  for (const ResourceEntry& e : fEntries)
    if (e.type == type && e.id == id)
      return &e;
  return nullptr;
}

const ResourceEntry* BResources::Find(type_code type, const char* name) const {
  if (name == nullptr)
    return nullptr;
  for (const ResourceEntry& e : fEntries)
    if (e.type == type && std::strcmp(e.name, name) == 0)
      return &e;
  return nullptr;
}

// When nothing matches, outSize is left as it was. An empty resource still gives a non-null
// pointer with size 0, so null means absent.
const void* BResources::LoadResource(type_code type, int32 id, size_t* outSize) {
  const ResourceEntry* e = Find(type, id);
  if (e != nullptr && outSize != nullptr)
    *outSize = e->size;
  return e != nullptr ? e->data : nullptr;
}

const void* BResources::LoadResource(type_code type, const char* name, size_t* outSize) {
  const ResourceEntry* e = Find(type, name);
  if (e != nullptr && outSize != nullptr)
    *outSize = e->size;
  return e != nullptr ? e->data : nullptr;
}

bool BResources::HasResource(type_code type, int32 id) const { return Find(type, id) != nullptr; }

bool BResources::HasResource(type_code type, const char* name) const {
  return Find(type, name) != nullptr;
}

static void Report(const ResourceEntry& e, type_code* type, int32* id, const char** name,
                   size_t* size) {
  if (type != nullptr)
    *type = e.type;
  if (id != nullptr)
    *id = e.id;
  if (name != nullptr)
    *name = e.name;
  if (size != nullptr)
    *size = e.size;
}

bool BResources::GetResourceInfo(int32 index, type_code* type, int32* id, const char** name,
                                 size_t* size) const {
  if (index < 0 || static_cast<size_t>(index) >= fEntries.size())
    return false;
  Report(fEntries[static_cast<size_t>(index)], type, id, name, size);
  return true;
}

bool BResources::GetResourceInfo(type_code type, int32 index, int32* id, const char** name,
                                 size_t* size) const {
  if (index < 0)
    return false;
  for (const ResourceEntry& e : fEntries) {
    if (e.type != type)
      continue;
    // The index counts down on matching entries only: for types A, B, A and index 1 of A, the
    // first A lowers it to 0, B is skipped and the second A is reported.
    if (index-- == 0) {
      Report(e, nullptr, id, name, size);
      return true;
    }
  }
  return false;
}
