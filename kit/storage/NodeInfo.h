// The type information of a node: its MIME type, kept in the attribute
// "BEOS:TYPE" (type B_MIME_TYPE, the text with its NUL).
#ifndef KIT_STORAGE_NODEINFO_H
#define KIT_STORAGE_NODEINFO_H

#include "Node.h"

class BBitmap;
struct entry_ref;

// The sides of the two icon sizes, in pixels.
enum icon_size {
  B_LARGE_ICON = 32,
  B_MINI_ICON = 16,
};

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

  // The icon an executable carries in its resources: B_LARGE_ICON is the
  // 32 x 32 'ICON' "BEOS:L:STD_ICON", B_MINI_ICON the 16 x 16 'MICN'
  // "BEOS:M:STD_ICON", both B_CMAP8 pixels, copied into `icon` with SetBits.
  // The bitmap must have the icon's size. B_BAD_VALUE for bad arguments,
  // the file's error when it cannot be read, B_NAME_NOT_FOUND when it has no
  // such icon and B_BAD_DATA when the resource has the wrong size.
  // Defined in the kit_tracker library, which links both the storage and
  // the interface classes.
  static status_t GetTrackerIcon(const entry_ref* ref, BBitmap* icon,
                                 icon_size which = B_LARGE_ICON);

 private:
  BNode* fNode = nullptr;
  status_t fStatus = B_NO_INIT;
};

#endif
