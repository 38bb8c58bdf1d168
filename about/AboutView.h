// The About box's background: a coloured band down the left side (the colour
// table's banner colour) and the application's icon across the band's right
// edge.
#ifndef MORVANE_ABOUT_ABOUTVIEW_H
#define MORVANE_ABOUT_ABOUTVIEW_H

#include <memory>

#include "Bitmap.h"
#include "View.h"

class AboutView : public BView {
 public:
  // The bitmap argument is accepted and ignored: the view always starts with
  // its own 32 x 32 B_CMAP8 icon bitmap, fully transparent.
  AboutView(BRect frame, const char* name, BBitmap* icon);
  ~AboutView() override;

  // Draws the band and the icon when the update touches (0, 0, 54, H).
  void Draw(BRect updateRect) override;

  // Copies the icon's pixels into the view's bitmap, converting from the
  // icon's colour space, and redraws. The caller keeps the icon.
  void SetIcon(BBitmap* icon);

  // The view's own icon bitmap (owned by the view).
  const BBitmap* Icon() const { return fIcon.get(); }
  // The same icon with twice the pixels, drawn instead (blended by its alpha
  // into the same square) where the display has two pixels to a coordinate.
  void SetDoubledIcon(std::unique_ptr<BBitmap> icon);

  // Band (0, 0, 33, H); icon top-left; the part of the view that redraws them.
  static constexpr float kBandRight = 33;
  static constexpr BPoint kIconPosition = BPoint(21, 10);
  static constexpr float kDrawAreaRight = 54;

 private:
  std::unique_ptr<BBitmap> fIcon;
  std::unique_ptr<BBitmap> fDoubledIcon;
};

#endif
