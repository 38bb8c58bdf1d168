// A view that draws one bitmap at its top-left corner, in its drawing mode,
// or, where it has one, the same picture with twice the pixels in its place.
//
// The 32 x 32 pictures are drawn for the light grey panel: their soft edges
// are blended towards its grey. So the picture with twice the pixels, whose
// edges are in its alpha, is drawn (blended by its alpha, into the same
// square) where the display has more than one pixel to a coordinate, for it
// is sharp there, and on a dark panel, where the grey edges would show.
#ifndef MORVANE_APP_PICTUREVIEW_H
#define MORVANE_APP_PICTUREVIEW_H

#include "Rect.h"
#include "View.h"

class BBitmap;

class PictureView : public BView {
 public:
  // Takes the bitmaps, either of which may be null; the view owns them from
  // here on.
  PictureView(BBitmap* bitmap, BRect frame, BBitmap* doubled = nullptr);
  ~PictureView() override;

  void Draw(BRect updateRect) override;
  // An image, with no name: the pictures only adorn.
  bool GetAccessInfo(int32 part, access_info* info) const override;

  const BBitmap* Bitmap() const { return fBitmap; }
  const BBitmap* Doubled() const { return fDoubled; }

 private:
  BBitmap* fBitmap = nullptr;   // owned
  BBitmap* fDoubled = nullptr;  // owned
};

#endif
