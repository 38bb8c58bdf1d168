// Rows for the list tests.
#ifndef TESTS_KIT_LISTS_LISTTESTSUPPORT_H
#define TESTS_KIT_LISTS_LISTTESTSUPPORT_H

#include "Font.h"
#include "ListItem.h"
#include "View.h"

// A row of a fixed height that counts its layouts and drawings, and can tell
// when it is deleted.
class CountingItem : public BListItem {
 public:
  explicit CountingItem(float height = 10, bool* deleted = nullptr)
      : fRowHeight(height), fDeleted(deleted) {}
  ~CountingItem() override {
    if (fDeleted)
      *fDeleted = true;
  }
  void Update(BView*, const BFont* font) override {
    updates++;
    if (font)
      lastFontSize = font->Size();
    SetHeight(fRowHeight);
  }
  // Changes the owner's font while drawing and puts it back, as rows that
  // draw in several faces do.
  void DrawItem(BView* owner, BRect frame, bool) override {
    draws++;
    lastFrame = frame;
    drawnSelected = IsSelected();
    BFont font;
    owner->GetFont(&font);
    BFont bold(font);
    bold.SetFace(B_BOLD_FACE);
    owner->SetFont(&bold);
    owner->SetFont(&font);
  }

  int updates = 0;
  int draws = 0;
  float lastFontSize = 0;
  BRect lastFrame;
  bool drawnSelected = false;

 private:
  float fRowHeight;
  bool* fDeleted;
};

#endif
