/*
 * Reads and writes a node's MIME type through the node's attribute calls. SetTo takes the node's
 * status once and keeps the pointer only if the node is open, so fNode is valid to use whenever
 * fStatus is B_OK.
 */
#include "NodeInfo.h"

#include <cstring>

#include "TypeConstants.h"

namespace {
const char kTypeAttr[] = "BEOS:TYPE";
}

BNodeInfo::BNodeInfo(BNode* node) { SetTo(node); }

status_t BNodeInfo::SetTo(BNode* node) {
  fNode = nullptr;
  if (node == nullptr)
    return fStatus = B_BAD_VALUE;
  if (node->InitCheck() != B_OK)
    return fStatus = node->InitCheck();
  fNode = node;
  return fStatus = B_OK;
}

status_t BNodeInfo::GetType(char* type) const {
  if (fStatus != B_OK)
    return fStatus;
  if (type == nullptr)
    return B_BAD_VALUE;
  attr_info info;
  status_t status = fNode->GetAttrInfo(kTypeAttr, &info);
  if (status != B_OK)
    return status;
  if (info.type != B_MIME_TYPE && info.type != B_MIME_STRING_TYPE && info.type != B_STRING_TYPE)
    return B_BAD_TYPE;
  if (info.size <= 0 || info.size > static_cast<off_t>(B_MIME_TYPE_LENGTH))
    return B_BAD_DATA;
  ssize_t got = fNode->ReadAttr(kTypeAttr, info.type, 0, type, B_MIME_TYPE_LENGTH);
  if (got < 0)
    return static_cast<status_t>(got);
  // The attribute may have changed since its size was read, so an empty result is checked again.
  if (got == 0)
    return B_BAD_DATA;
  // Ends the text even if it was stored without a NUL; when the buffer is full, the last byte
  // gives way.
  type[got < static_cast<ssize_t>(B_MIME_TYPE_LENGTH) ? got : got - 1] = '\0';
  return B_OK;
}

status_t BNodeInfo::SetType(const char* type) {
  if (fStatus != B_OK)
    return fStatus;
  if (type == nullptr) {
    status_t status = fNode->RemoveAttr(kTypeAttr);
    // Removing a type that is not there counts as success.
    return status == B_ENTRY_NOT_FOUND ? B_OK : status;
  }
  // The NUL is counted and stored.
  size_t length = std::strlen(type) + 1;
  if (length > B_MIME_TYPE_LENGTH)
    return B_BAD_VALUE;
  ssize_t written = fNode->WriteAttr(kTypeAttr, B_MIME_TYPE, 0, type, length);
  return written < 0 ? static_cast<status_t>(written) : B_OK;
}
