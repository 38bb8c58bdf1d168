/*
 * Builds a menu separator, disabled through BMenuItem::SetEnabled because its own override does
 * nothing.
 */
#include "SeparatorItem.h"

BSeparatorItem::BSeparatorItem() : BMenuItem("", nullptr) { BMenuItem::SetEnabled(false); }
