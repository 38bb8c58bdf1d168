/*
 * Picks one of two owned bitmaps afresh at each draw, from the display's scale and the colour
 * scheme, and reports itself to assistive tools as an image.
 */
#include "PictureView.h"

#include "Bitmap.h"
#include "Colors.h"
#include "DisplayBackend.h"
#include "Point.h"

PictureView::PictureView(BBitmap* bitmap, BRect frame, BBitmap* doubled)
    : BView(frame, "pictureview", B_FOLLOW_NONE, B_WILL_DRAW), fBitmap(bitmap), fDoubled(doubled) {
  SetViewColor(B_PANEL_BACKGROUND_COLOR);
}

PictureView::~PictureView() {
  delete fBitmap;
  delete fDoubled;
}

void PictureView::Draw(BRect) {
  const bool doubled = fDoubled != nullptr &&
                       (DisplayBackend::Scale() > 1 || ui_color_scheme() == B_DARK_COLOR_SCHEME);
  if (doubled) {
    const drawing_mode mode = DrawingMode();
    // Without the plain bitmap to give the size, the doubled one fills the view.
    const BRect square = fBitmap ? fBitmap->Bounds() : Bounds();
    SetDrawingMode(B_OP_ALPHA);
    DrawBitmap(fDoubled, square);
    // The plain bitmap relies on the view's own mode, so alpha must not linger.
    SetDrawingMode(mode);
  } else if (fBitmap != nullptr) {
    DrawBitmap(fBitmap, BPoint(0, 0));
  }
}

bool PictureView::GetAccessInfo(int32 part, access_info* info) const {
  if (!BView::GetAccessInfo(part, info))
    return false;
  info->role = B_ACCESS_IMAGE;
  return true;
}
