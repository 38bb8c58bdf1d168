#include "PictureView.h"

#include "Bitmap.h"
#include "Point.h"

PictureView::PictureView(BBitmap* bitmap, BRect frame)
    : BView(frame, "pictureview", B_FOLLOW_NONE, B_WILL_DRAW), fBitmap(bitmap) {
  SetViewColor(216, 216, 216, 255);
}

PictureView::~PictureView() { delete fBitmap; }

void PictureView::Draw(BRect) {
  if (fBitmap != nullptr)
    DrawBitmap(fBitmap, BPoint(0, 0));
}

bool PictureView::GetAccessInfo(int32 part, access_info* info) const {
  if (!BView::GetAccessInfo(part, info))
    return false;
  info->role = B_ACCESS_IMAGE;
  return true;
}
