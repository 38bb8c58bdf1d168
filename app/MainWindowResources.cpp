// The main window's pictures, archived bitmaps among the executable's resources.
#include <memory>

#include "Application.h"
#include "Bitmap.h"
#include "MainWindow.h"
#include "MemoryIO.h"
#include "Message.h"
#include "Resources.h"

BBitmap* MainWindow::GetBitmapResource(unsigned long type, const char* name) {
  BResources* resources = BApplication::AppResources();
  if (resources == nullptr)
    return nullptr;
  size_t size = 0;
  // The bytes stay with the resources object.
  const void* data = resources->LoadResource(static_cast<type_code>(type), name, &size);
  if (data == nullptr)
    return nullptr;

  BMemoryIO stream(data, size);
  stream.Seek(0, SEEK_SET);
  BMessage archive;
  if (archive.Unflatten(&stream) != B_OK)
    return nullptr;

  auto bitmap = std::make_unique<BBitmap>(&archive);
  if (bitmap->InitCheck() != B_OK)
    return nullptr;
  return bitmap.release();
}
