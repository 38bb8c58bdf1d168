// Key codes, modifier keys and mouse buttons, as the display reports input
// and the views read it.
#ifndef KIT_SUPPORT_INPUTDEFS_H
#define KIT_SUPPORT_INPUTDEFS_H

#include "SupportDefs.h"

// The first byte of a key-down's text for keys that type no character.
enum {
  B_BACKSPACE = 0x08,
  B_RETURN = 0x0a,
  B_ENTER = 0x0a,
  B_SPACE = 0x20,
  B_TAB = 0x09,
  B_ESCAPE = 0x1b,
  B_LEFT_ARROW = 0x1c,
  B_RIGHT_ARROW = 0x1d,
  B_UP_ARROW = 0x1e,
  B_DOWN_ARROW = 0x1f,
  B_INSERT = 0x05,
  B_DELETE = 0x7f,
  B_HOME = 0x01,
  B_END = 0x04,
  B_PAGE_UP = 0x0b,
  B_PAGE_DOWN = 0x0c,
  B_FUNCTION_KEY = 0x10,
};

// A function key's key-down has B_FUNCTION_KEY alone as its text and one of
// these as its "key".
enum : uint32 {
  B_F1_KEY = 0x0101,
  B_F2_KEY,
  B_F3_KEY,
  B_F4_KEY,
  B_F5_KEY,
  B_F6_KEY,
  B_F7_KEY,
  B_F8_KEY,
  B_F9_KEY,
  B_F10_KEY,
  B_F11_KEY,
  B_F12_KEY,
};

// Modifier keys. On a PC keyboard Control is both B_CONTROL_KEY and
// B_COMMAND_KEY (the shortcut key); Alt is B_OPTION_KEY.
enum : uint32 {
  B_SHIFT_KEY = 0x00000001,
  B_COMMAND_KEY = 0x00000002,
  B_CONTROL_KEY = 0x00000004,
  B_CAPS_LOCK = 0x00000008,
  B_OPTION_KEY = 0x00000040,
};

enum : uint32 {
  B_PRIMARY_MOUSE_BUTTON = 0x01,
  B_SECONDARY_MOUSE_BUTTON = 0x02,
  B_TERTIARY_MOUSE_BUTTON = 0x04,
};

#endif
