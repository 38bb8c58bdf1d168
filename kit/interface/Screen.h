// The main screen.
#ifndef KIT_INTERFACE_SCREEN_H
#define KIT_INTERFACE_SCREEN_H

#include "GraphicsDefs.h"
#include "InterfaceDefs.h"
#include "Rect.h"

class BScreen {
 public:
  explicit BScreen(screen_id id = B_MAIN_SCREEN_ID) : fValid(id == B_MAIN_SCREEN_ID) {}

  bool IsValid() const { return fValid; }
  // Inclusive: a 1024 x 768 screen is (0, 0, 1023, 767). Invalid screens
  // have an invalid frame.
  BRect Frame() const;
  color_space ColorSpace() const { return fValid ? B_RGB32 : B_NO_COLOR_SPACE; }

 private:
  bool fValid;
};

#endif
