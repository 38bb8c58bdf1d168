// A list of menu items shown in a pop-up window by the menu field that owns
// the menu. The menu owns its items and deletes them with itself.
//
// Radio mode: at most one item is marked; marking one unmarks the others,
// and picking an item marks it. Label from marked: the menu field shows the
// marked item's label instead of the menu's name.
//
// A menu is touched on the thread of the window whose menu field holds it
// (or before it is added to one); while it is shown, the pop-up window draws
// a copy of its items that the field keeps up to date.
#ifndef KIT_INTERFACE_MENU_H
#define KIT_INTERFACE_MENU_H

#include <string>
#include <vector>

#include "Font.h"
#include "SupportDefs.h"

class BMenuField;
class BMenuItem;

enum menu_layout {
  B_ITEMS_IN_ROW = 0,
  B_ITEMS_IN_COLUMN = 1,
  B_ITEMS_IN_MATRIX = 2,
};

class BMenu {
 public:
  // Only B_ITEMS_IN_COLUMN is drawn; the other layouts are kept and shown as
  // a column.
  explicit BMenu(const char* name, menu_layout layout = B_ITEMS_IN_COLUMN);
  virtual ~BMenu();
  BMenu(const BMenu&) = delete;
  BMenu& operator=(const BMenu&) = delete;

  const char* Name() const { return fName.c_str(); }
  menu_layout Layout() const { return fLayout; }

  // The menu takes ownership of the item; false (and the caller keeps it)
  // for a null item, an item already in a menu, or an index past the end.
  bool AddItem(BMenuItem* item);
  bool AddItem(BMenuItem* item, int32 index);
  bool AddSeparatorItem();
  // Take the item out; the caller owns it again.
  BMenuItem* RemoveItem(int32 index);
  bool RemoveItem(BMenuItem* item);

  BMenuItem* ItemAt(int32 index) const;
  int32 CountItems() const { return static_cast<int32>(fItems.size()); }
  // -1 when the item is not in this menu.
  int32 IndexOf(const BMenuItem* item) const;
  BMenuItem* FindMarked() const;
  int32 FindMarkedIndex() const;
  // The first item with this label, or carrying a message with this code.
  BMenuItem* FindItem(const char* label) const;
  BMenuItem* FindItem(uint32 command) const;

  // Switching radio mode on keeps only the first marked item marked.
  void SetRadioMode(bool on);
  bool IsRadioMode() const { return fRadioMode; }
  void SetLabelFromMarked(bool on);
  bool IsLabelFromMarked() const { return fLabelFromMarked; }

  // The font the items are drawn in; takes over the attributes in `mask`.
  void SetFont(const BFont* font, uint32 mask = B_FONT_ALL);
  void GetFont(BFont* font) const;

  // The menu field showing the menu, or null.
  BMenuField* Field() const { return fField; }

 private:
  friend class BMenuItem;
  friend class BMenuField;

  void ItemMarked(BMenuItem* item);
  // Tells the field that what it shows may have changed.
  void Changed();

  std::string fName;
  menu_layout fLayout = B_ITEMS_IN_COLUMN;
  std::vector<BMenuItem*> fItems;  // owned
  bool fRadioMode = false;
  bool fLabelFromMarked = false;
  BFont fFont;
  BMenuField* fField = nullptr;
};

#endif
