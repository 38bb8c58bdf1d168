#include "Screen.h"

#include "DisplayBackend.h"

BRect BScreen::Frame() const {
  return fValid ? DisplayBackend::Default()->ScreenFrame() : BRect();
}
