// The type information of a node: its MIME type, kept in the attribute
// "BEOS:TYPE" (type B_MIME_TYPE, the text with its NUL).
#ifndef KIT_STORAGE_NODEINFO_H
#define KIT_STORAGE_NODEINFO_H

#include "Node.h"

class BNodeInfo {
public:
  BNodeInfo() = default;
  // The node is not owned; it must stay open while this object is used.
  explicit BNodeInfo(BNode* node);

  status_t SetTo(BNode* node);
  status_t InitCheck() const { return fStatus; }

  // `type` holds at least B_MIME_TYPE_LENGTH bytes.
  status_t GetType(char* type) const;
  // A null type removes it.
  status_t SetType(const char* type);

private:
  BNode* fNode = nullptr;
  status_t fStatus = B_NO_INIT;
};

#endif
