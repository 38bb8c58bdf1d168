// The yardstick for the program's start on a real display: a bare SDL2 window
// of the main window's size (601 x 351), shown and filled with the window grey
// the way the kit's display does it, then left open until it is killed.
#include <SDL.h>

int main(int, char**) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0)
    return 1;
  SDL_Window* window = SDL_CreateWindow("Bare SDL2 window", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, 601, 351, SDL_WINDOW_HIDDEN);
  if (!window)
    return 1;
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  if (!renderer)
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer)
    return 1;
  SDL_ShowWindow(window);
  SDL_SetRenderDrawColor(renderer, 216, 216, 216, 255);
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);
  for (SDL_Event event;;) {
    if (SDL_WaitEventTimeout(&event, 100) && event.type == SDL_QUIT)
      break;
    if (event.type == SDL_WINDOWEVENT) {
      SDL_RenderClear(renderer);
      SDL_RenderPresent(renderer);
    }
  }
  SDL_Quit();
  return 0;
}
