// A row of one line of text in the owner's font, on the owner's view colour
// or, when selected, on the selection colour.
#ifndef KIT_INTERFACE_STRINGITEM_H
#define KIT_INTERFACE_STRINGITEM_H

#include <string>

#include "ListItem.h"

class BStringItem : public BListItem {
 public:
  explicit BStringItem(const char* text, uint32 outlineLevel = 0, bool expanded = true);

  void DrawItem(BView* owner, BRect frame, bool complete = false) override;
  // Height as BListItem's; width the text's plus its margins.
  void Update(BView* owner, const BFont* font) override;
  // The text, when the row is too narrow for it.
  bool ToolTipTextAt(BView* owner, BRect frame, BPoint where, BString* text) override;

  // A null text is the empty one.
  void SetText(const char* text);
  const char* Text() const { return fText.c_str(); }
  std::string AccessName() const override { return fText; }

 private:
  std::string fText;
};

#endif
