// Internal to the kit: the application's window list, kept for the window
// layer. A window adds itself when it is constructed and removes itself when it
// is destroyed; the list keeps creation order. All calls are thread-safe.
// A window whose looper is gone is dropped from the list even if it did not
// remove itself.
#ifndef KIT_APP_APPWINDOWS_H
#define KIT_APP_APPWINDOWS_H

#include "SupportDefs.h"

class BLooper;
class BWindow;

namespace kit {

// looper is the window itself, seen as the looper it is.
void AddWindow(BWindow* window, BLooper* looper);
void RemoveWindow(BWindow* window);
int32 CountWindows();
BWindow* WindowAt(int32 index);
BLooper* WindowLooperAt(int32 index);
// Posts a message with the command to every window in the list; from any thread.
void PostToWindows(uint32 what);

// Called on the application's thread, once per window, when a second launch of
// a single-launch application asks this instance to come to the front.
void SetWindowActivator(void (*activate)(BWindow* window));

// Launch flags used instead of the executable's "BEOS:APP_FLAGS" resource by the
// next BApplication constructed (tests force single launch with it).
void OverrideAppFlags(uint32 flags);

}  // namespace kit

#endif
