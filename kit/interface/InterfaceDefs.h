// Font faces and masks, orientations, screens, alignments and borders, with
// the key codes and colours they go with (InputDefs.h, GraphicsDefs.h).
#ifndef KIT_INTERFACE_INTERFACEDEFS_H
#define KIT_INTERFACE_INTERFACEDEFS_H

#include "GraphicsDefs.h"
#include "InputDefs.h"
#include "SupportDefs.h"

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

#endif
