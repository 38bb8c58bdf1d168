// BNodeInfo::GetTrackerIcon, kept apart from the rest of BNodeInfo because it
// fills a BBitmap: the storage library does not link the interface classes.
#include "Bitmap.h"
#include "EntryRef.h"
#include "NodeInfo.h"
#include "Resources.h"

// The icon resource holds one byte a pixel in B_CMAP8 colours: 32 * 32 = 1024 bytes for the large
// icon, 16 * 16 = 256 for the mini one. The bitmap is written only once every check has passed.
status_t BNodeInfo::GetTrackerIcon(const entry_ref* ref, BBitmap* icon, icon_size which) {
  if (ref == nullptr || !ref->IsSet() || icon == nullptr || icon->InitCheck() != B_OK)
    return B_BAD_VALUE;
  int32 side;
  type_code type;
  const char* name;
  switch (which) {
    case B_LARGE_ICON:
      side = 32, type = 'ICON', name = "BEOS:L:STD_ICON";
      break;
    case B_MINI_ICON:
      side = 16, type = 'MICN', name = "BEOS:M:STD_ICON";
      break;
    default:
      return B_BAD_VALUE;
  }
  BRect bounds = icon->Bounds();
  // A BRect includes both its edges: bounds from 0 to 31 have an IntegerWidth of 31 but are 32
  // pixels wide.
  if (bounds.IntegerWidth() + 1 != side || bounds.IntegerHeight() + 1 != side)
    return B_BAD_VALUE;

  BResources resources;
  status_t status = resources.SetTo(ref->path.c_str());
  if (status != B_OK)
    return status;
  size_t size = 0;
  const void* data = resources.LoadResource(type, name, &size);
  if (data == nullptr)
    return B_NAME_NOT_FOUND;
  if (size != static_cast<size_t>(side * side))
    return B_BAD_DATA;
  // The data belongs to resources and goes away with it on return, so the pixels are copied here.
  icon->SetBits(data, static_cast<int32>(size), 0, B_CMAP8);
  return B_OK;
}
