/*
 * Owns one descriptor and keeps typed values in the extended attributes of the open file. The
 * SetTo overloads lead to OpenNode, which closes the old descriptor before opening the new one,
 * and the public calls on the node look at fStatus before they use fFd. ReadValue fetches a whole
 * stored value, type code and data together, for WriteAttr, ReadAttr and GetAttrInfo, which then
 * skip or decode the first four bytes.
 */
#include "Node.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "Entry.h"
#include "TypeConstants.h"

namespace {

constexpr size_t kTypeSize = 4;
constexpr size_t kMaxValue = 64 * 1024;  // the kernel's limit for one value
const char kTypeAttr[] = "BEOS:TYPE";
const char kMimeAttr[] = "user.mime_type";

std::string SystemName(const char* name) { return std::string("user.") + name; }

bool ValidName(const char* name) {
  return name != nullptr && *name != '\0' && std::strlen(name) < B_ATTR_NAME_LENGTH;
}

// A missing attribute gets a status of its own, because WriteAttr and BNodeInfo::SetType treat it
// as a normal case.
status_t AttrError(int err) { return err == ENODATA ? B_ENTRY_NOT_FOUND : StatusFromErrno(err); }

}  // namespace

BNode::BNode(const char* path) { SetTo(path); }
BNode::BNode(const entry_ref* ref) { SetTo(ref); }
BNode::BNode(const BEntry* entry) { SetTo(entry); }

BNode::~BNode() { BNode::Unset(); }

status_t BNode::OpenNode(const char* path, int flags) {
  // The call is virtual: for a BFile it also clears the open mode.
  Unset();
  if (path == nullptr || *path == '\0')
    return fStatus = B_BAD_VALUE;
  int fd;
  do {
    // O_CLOEXEC keeps the descriptor out of programs started with exec. The permissions count only
    // when the flags create a file.
    fd = open(path, flags | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0)
    return fStatus = StatusFromErrno(errno);
  fFd = fd;
  return fStatus = B_OK;
}

status_t BNode::SetTo(const char* path) { return OpenNode(path, O_RDONLY); }

status_t BNode::SetTo(const entry_ref* ref) {
  if (ref == nullptr || !ref->IsSet()) {
    Unset();
    return fStatus = B_BAD_VALUE;
  }
  return SetTo(ref->path.c_str());
}

status_t BNode::SetTo(const BEntry* entry) {
  entry_ref ref;
  status_t status = entry == nullptr ? B_BAD_VALUE : entry->GetRef(&ref);
  if (status != B_OK) {
    Unset();
    return fStatus = status;
  }
  return SetTo(&ref);
}

void BNode::Unset() {
  if (fFd >= 0)
    close(fFd);
  // Marks the descriptor as closed, so that a second Unset cannot close a number the system has
  // since given to another file.
  fFd = -1;
  fStatus = B_NO_INIT;
}

status_t BNode::GetStat(struct stat* st) const {
  if (fStatus != B_OK)
    return fStatus;
  if (st == nullptr)
    return B_BAD_VALUE;
  return fstat(fFd, st) == 0 ? B_OK : StatusFromErrno(errno);
}

status_t BNode::Sync() {
  if (fStatus != B_OK)
    return fStatus;
  return fsync(fFd) == 0 ? B_OK : StatusFromErrno(errno);
}

status_t BNode::SetPermissions(mode_t permissions) {
  if (fStatus != B_OK)
    return fStatus;
  return fchmod(fFd, permissions & 07777) == 0 ? B_OK : StatusFromErrno(errno);
}

// Asks for the size, then reads that many bytes. Since the value can change in between, a shorter
// result trims the string and a longer value starts the loop again. On B_OK the string holds at
// least the four bytes of the type code, which callers rely on when they subtract kTypeSize.
status_t BNode::ReadValue(const char* name, std::string* value) const {
  std::string key = SystemName(name);
  for (;;) {
    ssize_t size = fgetxattr(fFd, key.c_str(), nullptr, 0);
    if (size < 0)
      return AttrError(errno);
    value->resize(static_cast<size_t>(size));
    ssize_t got = fgetxattr(fFd, key.c_str(), value->data(), value->size());
    if (got >= 0) {
      value->resize(static_cast<size_t>(got));
      break;
    }
    if (errno != ERANGE)
      return AttrError(errno);  // ERANGE: it grew meanwhile
  }
  return value->size() < kTypeSize ? B_BAD_DATA : B_OK;
}

ssize_t BNode::WriteAttr(const char* name, type_code type, off_t offset, const void* buffer,
                         size_t length) {
  if (fStatus != B_OK)
    return fStatus;
  if (!ValidName(name) || offset < 0 || (buffer == nullptr && length > 0))
    return B_BAD_VALUE;
  if (static_cast<uint64>(offset) + length > kMaxValue)
    return B_BAD_VALUE;

  std::string value;
  // An extended attribute can only be set whole, so a write further in must fetch the old value
  // first. A missing or too short one counts as empty data.
  if (offset > 0) {
    status_t status = ReadValue(name, &value);
    if (status == B_ENTRY_NOT_FOUND || status == B_BAD_DATA)
      value.assign(kTypeSize, '\0');
    else if (status != B_OK)
      return status;
  } else {
    value.assign(kTypeSize, '\0');
  }
  // The value only grows: with 3 bytes of data, 2 bytes written at offset 5 give an end of 4 + 5 +
  // 2 = 11, and data bytes 3 and 4 become zeros. With 10 bytes of data, 3 bytes at offset 2 leave
  // the last 5 as they were.
  size_t end = kTypeSize + static_cast<size_t>(offset) + length;
  if (value.size() < end)
    value.resize(end, '\0');
  // Shifts by 24, 16, 8 and 0 put the highest byte first on any machine. The new type replaces the
  // old one even in a partial write.
  for (size_t i = 0; i < kTypeSize; i++)
    value[i] = static_cast<char>(type >> (24 - 8 * i));
  if (length > 0)
    std::memcpy(value.data() + kTypeSize + offset, buffer, length);

  std::string key = SystemName(name);
  if (fsetxattr(fFd, key.c_str(), value.data(), value.size(), 0) != 0)
    return AttrError(errno);
  if (type == B_MIME_TYPE && std::strcmp(name, kTypeAttr) == 0) {
    std::string mime = value.substr(kTypeSize);
    // Without a NUL, find returns npos and the whole text is kept.
    mime = mime.substr(0, mime.find('\0'));
    if (fsetxattr(fFd, kMimeAttr, mime.data(), mime.size(), 0) != 0)
      return AttrError(errno);
  }
  return static_cast<ssize_t>(length);
}

ssize_t BNode::ReadAttr(const char* name, type_code, off_t offset, void* buffer,
                        size_t length) const {
  if (fStatus != B_OK)
    return fStatus;
  if (!ValidName(name) || offset < 0 || (buffer == nullptr && length > 0))
    return B_BAD_VALUE;
  std::string value;
  status_t status = ReadValue(name, &value);
  if (status != B_OK)
    return status;
  size_t dataSize = value.size() - kTypeSize;
  // Reading at or past the end gives 0 bytes, not an error; the test also keeps the subtraction
  // below from wrapping around. With 10 bytes of data, offset 8 and length 16 give 2.
  if (static_cast<uint64>(offset) >= dataSize)
    return 0;
  size_t count = std::min(length, dataSize - static_cast<size_t>(offset));
  std::memcpy(buffer, value.data() + kTypeSize + offset, count);
  return static_cast<ssize_t>(count);
}

status_t BNode::GetAttrInfo(const char* name, attr_info* info) const {
  if (fStatus != B_OK)
    return fStatus;
  if (!ValidName(name) || info == nullptr)
    return B_BAD_VALUE;
  std::string value;
  status_t status = ReadValue(name, &value);
  if (status != B_OK)
    return status;
  // Unsigned bytes, since a plain char of 0x80 or more could be negative and would spoil the
  // higher bits of the type code.
  const auto* bytes = reinterpret_cast<const unsigned char*>(value.data());
  info->type = static_cast<type_code>(bytes[0]) << 24 | static_cast<type_code>(bytes[1]) << 16 |
               static_cast<type_code>(bytes[2]) << 8 | bytes[3];
  info->size = static_cast<off_t>(value.size() - kTypeSize);
  return B_OK;
}

status_t BNode::RemoveAttr(const char* name) {
  if (fStatus != B_OK)
    return fStatus;
  if (!ValidName(name))
    return B_BAD_VALUE;
  if (fremovexattr(fFd, SystemName(name).c_str()) != 0)
    return AttrError(errno);
  // The result is ignored, because the copy exists only if the type was written as B_MIME_TYPE.
  if (std::strcmp(name, kTypeAttr) == 0)
    fremovexattr(fFd, kMimeAttr);
  return B_OK;
}
