// The yardstick of the first-frame benchmark: a bare SDL2 program that opens
// a window of the given size, fills it, presents it once and writes that frame
// as a PNG into the given folder with the writer the program's memory display
// uses, so that both are timed to the same mark. Then it waits to be stopped.
// Usage: bench-bare-frame WIDTH HEIGHT FOLDER
#include <SDL.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "PngWriter.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s WIDTH HEIGHT FOLDER\n", argv[0]);
    return 2;
  }
  const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        width, height, 0);
  SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
  if (!surface) {
    std::fprintf(stderr, "no window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 216, 216, 216));
  SDL_UpdateWindowSurface(window);
  SDL_LockSurface(surface);
  const std::string path = std::string(argv[3]) + "/frame.png";
  PngWriter::Write(path.c_str(), static_cast<const uint32*>(surface->pixels), surface->w,
                   surface->h, surface->pitch);
  SDL_UnlockSurface(surface);
  pause();
  SDL_Quit();
  return 0;
}
