// A menu shown from a menu field; by default in radio mode with the field
// showing the marked item's label.
#ifndef KIT_INTERFACE_POPUPMENU_H
#define KIT_INTERFACE_POPUPMENU_H

#include "Menu.h"

class BPopUpMenu : public BMenu {
 public:
  explicit BPopUpMenu(const char* name, bool radioMode = true, bool labelFromMarked = true,
                      menu_layout layout = B_ITEMS_IN_COLUMN);
};

#endif
