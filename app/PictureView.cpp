#include "PictureView.h"

#include "Bitmap.h"
#include "Point.h"

PictureView::PictureView(BBitmap* bitmap, BRect frame)
    : BView(frame, "pictureview", B_FOLLOW_NONE, B_WILL_DRAW), fBitmap(bitmap) {
  SetViewColor(B_PANEL_BACKGROUND_COLOR);
}

PictureView::~PictureView() { delete fBitmap; }

void PictureView::Draw(BRect) {
  if (fBitmap != nullptr)
    DrawBitmap(fBitmap, BPoint(0, 0));
}
