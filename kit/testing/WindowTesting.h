// Driving windows in tests, on the in-memory display: input at window
// coordinates, waiting for the loopers, reading and saving pixels.
//
// Input is given at window coordinates; pixels are read in display pixels,
// DisplayBackend::Scale() times as many each way.
//
// Input calls queue the events and return; call WaitForIdle() to let the
// windows handle them. Call UseMemoryDisplay() before the first window is
// created (it chooses the backend, which is chosen once per process).
#ifndef KIT_TESTING_WINDOWTESTING_H
#define KIT_TESTING_WINDOWTESTING_H

#include <functional>
#include <string>
#include <vector>

#include "GraphicsDefs.h"
#include "InterfaceDefs.h"
#include "MemoryDisplay.h"
#include "Painter.h"
#include "Point.h"

class BWindow;

namespace kit::testing {

// The in-memory display, chosen if no backend was chosen yet; null when
// another backend is already in use. It also points XDG_CONFIG_HOME at an
// empty folder of the process's own, so that the tests neither read nor
// change the user's settings, nor each other's.
MemoryDisplay* UseMemoryDisplay();

// Chooses the SDL display (on the X server DISPLAY names) for this process;
// false when it could not open and another backend serves instead.
bool UseSdlDisplay();

// Waits until every looper is idle; false after timeoutMs.
bool WaitForIdle(int timeoutMs = 10000);

// Shows the window and waits until it has drawn and appeared.
bool ShowAndWait(BWindow* window);

// Evaluates done with the window locked, every 50 ms, until it holds; false
// after timeoutMs. For windows on a real display, whose input arrives on its own.
bool WaitUntil(BWindow* window, const std::function<bool()>& done, int timeoutMs = 5000);

void Click(BWindow* window, BPoint where, uint32 buttons = B_PRIMARY_MOUSE_BUTTON, int32 clicks = 1,
           uint32 modifiers = 0);
void DoubleClick(BWindow* window, BPoint where);
// Pressed at `from`, moved in `steps` steps, released at `to`.
void Drag(BWindow* window, BPoint from, BPoint to, int32 steps = 4);
void MoveMouse(BWindow* window, BPoint where, uint32 buttons = 0);
void Wheel(BWindow* window, BPoint where, float deltaY);
// A key down and up for every UTF-8 character.
void TypeText(BWindow* window, const char* text, uint32 modifiers = 0);
// One key: a character or a code such as B_RETURN, B_TAB, B_DOWN_ARROW.
void PressKey(BWindow* window, uint32 key, uint32 modifiers = 0);
// The close box.
void RequestClose(BWindow* window);
// The user drags the window's edge to that size (as Frame() measures it), or
// maximises the window, or gives it back its size.
void UserResize(BWindow* window, float width, float height);
void UserMaximize(BWindow* window, bool maximized);
// Files let go over the window at `where`, as a file manager drops them.
void DropFiles(BWindow* window, const std::vector<std::string>& paths, BPoint where);

// The window's pixels as last presented: 0xAARRGGBB words, rows packed.
std::vector<uint32> Pixels(BWindow* window, int32* width = nullptr, int32* height = nullptr);
rgb_color PixelAt(BWindow* window, int32 x, int32 y);
status_t SavePng(BWindow* window, const char* path);

// Redraws the whole window and answers every string drawn meanwhile, with the
// display pixels its glyphs covered; for windows on the memory display, while
// no other window draws.
std::vector<DrawnText> DrawnTexts(BWindow* window);

}  // namespace kit::testing

#endif
