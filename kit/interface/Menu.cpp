/*
 * Holds an ordered list of owned items and keeps each item's fMenu pointer in step with its
 * membership: set on adding, cleared on removal and before deletion. Changes to the items, modes
 * or font end in Changed, which passes word to the menu field if there is one. Radio mode works
 * through ItemMarked, which clears the other marks.
 */
#include "Menu.h"

#include <cstring>

#include "MenuField.h"
#include "MenuItem.h"
#include "SeparatorItem.h"

BMenu::BMenu(const char* name, menu_layout layout) : fName(name ? name : ""), fLayout(layout) {}

BMenu::~BMenu() {
  // The list is emptied and fMenu cleared before each delete, so an item's destructor cannot reach
  // the dying menu through that pointer.
  std::vector<BMenuItem*> items;
  items.swap(fItems);
  for (BMenuItem* item : items) {
    item->fMenu = nullptr;
    delete item;
  }
}

bool BMenu::AddItem(BMenuItem* item) { return AddItem(item, CountItems()); }

bool BMenu::AddItem(BMenuItem* item, int32 index) {
  // An item that has a menu is refused, since two owners would both delete it.
  if (!item || item->fMenu || index < 0 || index > CountItems())
    return false;
  fItems.insert(fItems.begin() + index, item);
  item->fMenu = this;
  // In radio mode an item that arrives marked takes the mark from the others.
  if (item->fMarked)
    ItemMarked(item);
  Changed();
  return true;
}

bool BMenu::AddSeparatorItem() { return AddItem(new BSeparatorItem); }

BMenuItem* BMenu::RemoveItem(int32 index) {
  if (index < 0 || index >= CountItems())
    return nullptr;
  BMenuItem* item = fItems[static_cast<size_t>(index)];
  fItems.erase(fItems.begin() + index);
  item->fMenu = nullptr;
  Changed();
  return item;
}

bool BMenu::RemoveItem(BMenuItem* item) { return RemoveItem(IndexOf(item)) != nullptr; }

BMenuItem* BMenu::ItemAt(int32 index) const {
  return index >= 0 && index < CountItems() ? fItems[static_cast<size_t>(index)] : nullptr;
}

int32 BMenu::IndexOf(const BMenuItem* item) const {
  for (size_t i = 0; i < fItems.size(); i++)
    if (fItems[i] == item)
      return static_cast<int32>(i);
  return -1;
}

BMenuItem* BMenu::FindMarked() const { return ItemAt(FindMarkedIndex()); }

int32 BMenu::FindMarkedIndex() const {
  for (size_t i = 0; i < fItems.size(); i++)
    if (fItems[i]->IsMarked())
      return static_cast<int32>(i);
  return -1;
}

BMenuItem* BMenu::FindItem(const char* label) const {
  if (!label)
    return nullptr;
  for (BMenuItem* item : fItems)
    if (!item->IsSeparator() && std::strcmp(item->Label(), label) == 0)
      return item;
  return nullptr;
}

BMenuItem* BMenu::FindItem(uint32 command) const {
  // Items without a message are passed over, whatever code is searched for.
  for (BMenuItem* item : fItems)
    if (item->Message() && item->Command() == command)
      return item;
  return nullptr;
}

void BMenu::SetRadioMode(bool on) {
  fRadioMode = on;
  if (on) {
    // fRadioMode must be set by now, because ItemMarked does nothing while it is off.
    if (BMenuItem* first = FindMarked())
      ItemMarked(first);
  }
  Changed();
}

void BMenu::SetLabelFromMarked(bool on) {
  fLabelFromMarked = on;
  Changed();
}

void BMenu::SetFont(const BFont* font, uint32 mask) {
  if (!font)
    return;
  if (mask == B_FONT_ALL) {
    fFont = *font;
  } else {
    if (mask & B_FONT_FAMILY_AND_STYLE) {
      font_family family;
      font_style style;
      font->GetFamilyAndStyle(&family, &style);
      fFont.SetFamilyAndStyle(family, style);
    }
    if (mask & B_FONT_FACE)
      fFont.SetFace(font->Face());
    if (mask & B_FONT_SIZE)
      fFont.SetSize(font->Size());
  }
  Changed();
}

void BMenu::GetFont(BFont* font) const {
  if (font)
    *font = fFont;
}

void BMenu::ItemMarked(BMenuItem* item) {
  if (!fRadioMode)
    return;
  // Writes fMarked directly, without notifying the field for each item; AddItem and SetRadioMode
  // call Changed once afterwards.
  for (BMenuItem* other : fItems)
    if (other != item)
      other->fMarked = false;
}

void BMenu::Changed() {
  if (fField)
    fField->MenuChanged();
}
