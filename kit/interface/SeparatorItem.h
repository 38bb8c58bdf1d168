// A thin etched line between groups of menu items; it cannot be picked,
// marked or enabled.
#ifndef KIT_INTERFACE_SEPARATORITEM_H
#define KIT_INTERFACE_SEPARATORITEM_H

#include "MenuItem.h"

class BSeparatorItem : public BMenuItem {
 public:
  BSeparatorItem();

  void SetMarked(bool) override {}
  void SetEnabled(bool) override {}
  bool IsSeparator() const override { return true; }
};

#endif
