// Limits, open modes and node flavours of the storage classes.
#ifndef KIT_STORAGE_STORAGEDEFS_H
#define KIT_STORAGE_STORAGEDEFS_H

#include <fcntl.h>
#include <sys/types.h>

#include "SupportDefs.h"

enum : size_t {
  B_FILE_NAME_LENGTH = 256,  // a leaf name and its NUL
  B_PATH_NAME_LENGTH = 1024,
  B_ATTR_NAME_LENGTH = 256,
  B_MIME_TYPE_LENGTH = 256,
};

// Open modes of BFile: an access mode in the low two bits, then flags.
enum : uint32 {
  B_READ_ONLY = 0x0000,
  B_WRITE_ONLY = 0x0001,
  B_READ_WRITE = 0x0002,
  B_FAIL_IF_EXISTS = 0x0100,
  B_CREATE_FILE = 0x0200,
  B_ERASE_FILE = 0x0400,
  B_OPEN_AT_END = 0x0800,
};

// Node flavours, as accepted by BDirectory::Contains and the file panel.
enum : uint32 {
  B_FILE_NODE = 0x01,
  B_SYMLINK_NODE = 0x02,
  B_DIRECTORY_NODE = 0x04,
  B_ANY_NODE = 0x07,
};

struct attr_info {
  type_code type = 0;
  off_t size = 0;
};

#endif
