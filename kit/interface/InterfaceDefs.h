// Key codes, modifier keys, mouse buttons, font faces and masks, screens and
// the system colour map.
#ifndef KIT_INTERFACE_INTERFACEDEFS_H
#define KIT_INTERFACE_INTERFACEDEFS_H

#include "GraphicsDefs.h"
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

// Font faces; B_REGULAR_FACE stands alone, the others combine.
enum : uint16 {
  B_ITALIC_FACE = 0x0001,
  B_UNDERSCORE_FACE = 0x0002,
  B_NEGATIVE_FACE = 0x0004,
  B_OUTLINED_FACE = 0x0008,
  B_STRIKEOUT_FACE = 0x0010,
  B_BOLD_FACE = 0x0020,
  B_REGULAR_FACE = 0x0040,
};

// Which attributes of a font BView::SetFont takes over.
enum : uint32 {
  B_FONT_FAMILY_AND_STYLE = 0x00000001,
  B_FONT_SIZE = 0x00000002,
  B_FONT_SHEAR = 0x00000004,
  B_FONT_ROTATION = 0x00000008,
  B_FONT_SPACING = 0x00000010,
  B_FONT_ENCODING = 0x00000020,
  B_FONT_FACE = 0x00000040,
  B_FONT_FLAGS = 0x00000080,
  B_FONT_ALL = 0x000000FF,
};

enum orientation { B_HORIZONTAL, B_VERTICAL };

struct screen_id {
  int32 id = 0;
  constexpr bool operator==(const screen_id& o) const { return id == o.id; }
};

constexpr screen_id B_MAIN_SCREEN_ID = {0};

// Horizontal placement of a text in its view.
enum alignment {
  B_ALIGN_LEFT = 0,
  B_ALIGN_RIGHT = 1,
  B_ALIGN_CENTER = 2,
};

// The border a box or a scroll view draws around itself.
enum border_style {
  B_PLAIN_BORDER = 0,
  B_FANCY_BORDER = 1,
  B_NO_BORDER = 2,
};

// The system colour map (see ColorMap.h for its layout); never null.
const color_map* system_colors();

#endif
