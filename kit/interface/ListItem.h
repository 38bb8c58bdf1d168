// One row of a BListView. The list lays rows out one below the other, each
// as high as its Height(), and has the row draw itself through DrawItem.
//
// Update is called when the row is added to a list and whenever the list's
// font changes; the row sets its height (and width) there. A height changed
// at another time takes effect at the list's next layout.
#ifndef KIT_INTERFACE_LISTITEM_H
#define KIT_INTERFACE_LISTITEM_H

#include <string>

#include "Rect.h"
#include "SupportDefs.h"

class BFont;
class BString;
class BView;

class BListItem {
 public:
  explicit BListItem(uint32 outlineLevel = 0, bool expanded = true)
      : fOutlineLevel(outlineLevel), fExpanded(expanded) {}
  virtual ~BListItem();

  // Paints the row into `owner` (the list) within `frame`, in the owner's
  // coordinates. `complete` asks for the background too; a selected row
  // paints its background in any case.
  virtual void DrawItem(BView* owner, BRect frame, bool complete = false) = 0;
  // The default takes one line of `font` plus a small margin as the height
  // and the owner's width as the width.
  virtual void Update(BView* owner, const BFont* font);
  // The text for a tool tip at `where` in the row drawn into `owner` within
  // `frame` (the owner's coordinates): the whole of a text the row had to cut
  // there. False, the default, for none.
  virtual bool ToolTipTextAt(BView* owner, BRect frame, BPoint where, BString* text);
  // What the row says to assistive technology; the default says nothing.
  virtual std::string AccessName() const;
  virtual void SetEnabled(bool enabled) { fEnabled = enabled; }
  bool IsEnabled() const { return fEnabled; }

  float Height() const { return fHeight; }
  void SetHeight(float height) { fHeight = height; }
  float Width() const { return fWidth; }
  void SetWidth(float width) { fWidth = width; }

  // The list selects and deselects its rows; a row shows what it is told.
  bool IsSelected() const { return fSelected; }
  void Select() { fSelected = true; }
  void Deselect() { fSelected = false; }

  uint32 OutlineLevel() const { return fOutlineLevel; }
  bool IsExpanded() const { return fExpanded; }
  void SetExpanded(bool expanded) { fExpanded = expanded; }

 private:
  uint32 fOutlineLevel = 0;
  bool fExpanded = true;
  bool fEnabled = true;
  bool fSelected = false;
  float fHeight = 0;
  float fWidth = 0;
};

#endif
