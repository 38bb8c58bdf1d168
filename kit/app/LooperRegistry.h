// The process's loopers, by id. Messengers and the looper calls that may meet
// a looper which has already quit (Lock, PostMessage) go through here, so they
// fail cleanly instead of touching freed memory.
#ifndef KIT_APP_LOOPERREGISTRY_H
#define KIT_APP_LOOPERREGISTRY_H

#include "SupportDefs.h"

namespace kit {

// Waits until no looper has a message queued or in hand (a message that posts
// another keeps the process busy until that one is handled too). Returns false
// when timeoutMs passes first, for instance because a looper that was never run
// has messages waiting.
bool WaitForIdle(int timeoutMs = 10000);

// Work outside the loopers that WaitForIdle must wait for as well, such as an
// event a display thread has taken in but not yet posted. Every BeginWork is
// matched by one EndWork.
void BeginWork();
void EndWork();

}  // namespace kit

#endif
