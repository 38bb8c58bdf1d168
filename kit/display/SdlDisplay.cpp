#include <cstdio>

#include "DisplayBackend.h"

DisplayBackend* CreateSdlDisplay() {
  std::fprintf(stderr, "the SDL display is not built yet\n");
  return nullptr;
}
