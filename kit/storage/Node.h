// An open file-system node and its attributes.
//
// Attributes are extended attributes of the "user." namespace: the attribute
// "BEOS:TYPE" is stored as "user.BEOS:TYPE". The value keeps its type code:
//
//   offset  size  meaning
//   0       4     type code, most significant byte first ('MIME' reads "MIME")
//   4       n     the attribute's data, byte for byte
//
// A value shorter than 4 bytes was not written by the kit and reads as
// B_BAD_DATA. Writing "BEOS:TYPE" with type B_MIME_TYPE also sets
// "user.mime_type" to the data up to its first NUL, where Linux file managers
// look for a file's type; removing "BEOS:TYPE" removes it too. On a file
// system without user extended attributes every attribute call fails with the
// system's error and nothing else changes.
#ifndef KIT_STORAGE_NODE_H
#define KIT_STORAGE_NODE_H

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "EntryRef.h"
#include "StorageDefs.h"
#include "SupportDefs.h"

class BEntry;

class BNode {
 public:
  BNode() = default;
  explicit BNode(const char* path);
  explicit BNode(const entry_ref* ref);
  explicit BNode(const BEntry* entry);
  virtual ~BNode();
  BNode(const BNode&) = delete;
  BNode& operator=(const BNode&) = delete;

  // Links are followed: the node is the one a link points to.
  status_t SetTo(const char* path);
  status_t SetTo(const entry_ref* ref);
  status_t SetTo(const BEntry* entry);
  // Closes the node.
  virtual void Unset();
  status_t InitCheck() const { return fStatus; }
  status_t GetStat(struct stat* st) const;
  // Writes what the node holds through to the disk.
  status_t Sync();
  // The permission bits (07777) of the node.
  status_t SetPermissions(mode_t permissions);

  // Both return the number of bytes moved, or an error status. Writing at
  // offset 0 replaces the value; writing further in keeps the bytes before
  // the offset (a gap reads as zeros). The type given to ReadAttr is not
  // checked; GetAttrInfo tells the stored one.
  ssize_t WriteAttr(const char* name, type_code type, off_t offset, const void* buffer,
                    size_t length);
  ssize_t ReadAttr(const char* name, type_code type, off_t offset, void* buffer,
                   size_t length) const;
  status_t GetAttrInfo(const char* name, attr_info* info) const;
  status_t RemoveAttr(const char* name);

 protected:
  // Opens `path` with the given open(2) flags; used by the subclasses.
  status_t OpenNode(const char* path, int flags);
  int Descriptor() const { return fFd; }
  // Records a failure of a subclass's SetTo; returns it.
  status_t Fail(status_t status) {
    Unset();
    return fStatus = status;
  }

 private:
  status_t ReadValue(const char* name, std::string* value) const;

  int fFd = -1;
  status_t fStatus = B_NO_INIT;
};

#endif
