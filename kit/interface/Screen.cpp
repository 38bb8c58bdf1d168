#include "Screen.h"

#include <cmath>

#include "DisplayBackend.h"

// In window coordinates: the display's pixels divided by the scale.
BRect BScreen::Frame() const {
  if (!fValid)
    return BRect();
  BRect r = DisplayBackend::Default()->ScreenFrame();
  const float s = static_cast<float>(DisplayBackend::Scale());
  return BRect(std::floor(r.left / s), std::floor(r.top / s), std::floor((r.right + 1) / s) - 1,
               std::floor((r.bottom + 1) / s) - 1);
}
