// A view that draws one bitmap at its top-left corner, in its drawing mode.
#ifndef MORVANE_APP_PICTUREVIEW_H
#define MORVANE_APP_PICTUREVIEW_H

#include "Rect.h"
#include "View.h"

class BBitmap;

class PictureView : public BView {
 public:
  // Takes the bitmap, which may be null; the view owns it from here on.
  PictureView(BBitmap* bitmap, BRect frame);
  ~PictureView() override;

  void Draw(BRect updateRect) override;
  // An image, with no name: the pictures only adorn.
  bool GetAccessInfo(int32 part, access_info* info) const override;

  const BBitmap* Bitmap() const { return fBitmap; }

 private:
  BBitmap* fBitmap = nullptr;  // owned
};

#endif
