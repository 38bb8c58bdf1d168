/*
 * Paints the band and then one of two icon bitmaps over it, so the order in Draw matters. The
 * setters only change the bitmaps and invalidate the view; the next Draw picks which one to show.
 */
#include "AboutView.h"

#include "DisplayBackend.h"

AboutView::AboutView(BRect frame, const char* name, BBitmap* /*icon*/)
    : BView(frame, name, B_FOLLOW_ALL_SIDES, B_WILL_DRAW),
      fIcon(std::make_unique<BBitmap>(BRect(0, 0, 31, 31), B_CMAP8, false, false)) {}

AboutView::~AboutView() = default;

void AboutView::Draw(BRect updateRect) {
  float height = Bounds().Height();
  if (!updateRect.Intersects(BRect(0, 0, kDrawAreaRight, height)))
    return;
  SetDrawingMode(B_OP_OVER);
  SetHighColor(B_BANNER_COLOR);
  FillRect(BRect(0, 0, kBandRight, height), B_SOLID_HIGH);
  SetHighColor(B_PANEL_TEXT_COLOR);
  if (fDoubledIcon && DisplayBackend::Scale() > 1) {
    SetDrawingMode(B_OP_ALPHA);
    // The rectangle's edges are inclusive: 21 to 52 across is 32 coordinates, just inside the
    // redraw limit of 54.
    DrawBitmap(fDoubledIcon.get(),
               BRect(kIconPosition.x, kIconPosition.y, kIconPosition.x + 31, kIconPosition.y + 31));
    SetDrawingMode(B_OP_OVER);
  } else {
    DrawBitmap(fIcon.get(), kIconPosition);
  }
}

void AboutView::SetDoubledIcon(std::unique_ptr<BBitmap> icon) {
  fDoubledIcon = std::move(icon);
  Invalidate();
}

void AboutView::SetIcon(BBitmap* icon) {
  // A null or pixel-less icon leaves the previous pixels in place.
  if (icon != nullptr && icon->Bits() != nullptr)
    fIcon->SetBits(icon->Bits(), icon->BitsLength(), 0, icon->ColorSpace());
  Invalidate();
}
