#include "ResourceDefinition.h"

#include "GraphicsDefs.h"
#include "Message.h"

// The fields, in this order, of the archive a BBitmap is rebuilt from.
std::vector<uint8> ArchiveBitmap(const std::vector<uint8>& pixels, int side) {
  if (side <= 0 || pixels.size() != static_cast<size_t>(side) * static_cast<size_t>(side))
    return {};
  BMessage archive(0);
  if (archive.AddString("class", "BBitmap") != B_OK ||
      archive.AddRect("_frame", BRect(0, 0, side - 1, side - 1)) != B_OK ||
      archive.AddInt32("_cspace", B_CMAP8) != B_OK || archive.AddInt32("_bmflags", 1) != B_OK ||
      archive.AddInt32("_rowbytes", side) != B_OK ||
      archive.AddData("_data", B_RAW_TYPE, pixels.data(), static_cast<ssize_t>(pixels.size()),
                      false) != B_OK)
    return {};
  ssize_t size = archive.FlattenedSize();
  if (size <= 0)
    return {};
  std::vector<uint8> flat(static_cast<size_t>(size));
  if (archive.Flatten(reinterpret_cast<char*>(flat.data()), size) != B_OK)
    return {};
  return flat;
}
