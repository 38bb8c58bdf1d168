// An address for messages: a looper (and optionally one of its handlers),
// named by its id in the process's looper registry, never by pointer, so a
// messenger outlives its target safely: sending to a looper that has quit
// fails with B_BAD_PORT_ID.
#ifndef KIT_APP_MESSENGER_H
#define KIT_APP_MESSENGER_H

#include "SupportDefs.h"

class BHandler;
class BLooper;
class BMessage;

class BMessenger {
 public:
  BMessenger() = default;
  // A messenger to handler (in its looper), or to looper when handler is null.
  BMessenger(const BHandler* handler, const BLooper* looper = nullptr, status_t* result = nullptr);

  bool IsValid() const;
  bool IsTargetLocal() const;
  // The target, when it still exists: the handler, or the looper itself.
  BHandler* Target(BLooper** looper) const;
  bool LockTarget() const;
  // B_OK with the target's looper locked; B_TIMED_OUT when it stayed busy,
  // B_BAD_PORT_ID when it has quit.
  status_t LockTargetWithTimeout(bigtime_t timeout) const;

  // Queues a copy of the message; replies are not supported, replyTo is ignored.
  status_t SendMessage(uint32 command, BHandler* replyTo = nullptr) const;
  status_t SendMessage(BMessage* message, BHandler* replyTo = nullptr,
                       bigtime_t timeout = B_INFINITE_TIMEOUT) const;

  bool operator==(const BMessenger& o) const {
    return fTeam == o.fTeam && fLooper == o.fLooper && fHandler == o.fHandler;
  }
  bool operator!=(const BMessenger& o) const { return !(*this == o); }

 private:
  friend class BMessage;

  int32 fTeam = -1;     // process id
  int32 fLooper = -1;   // looper id in the registry
  int32 fHandler = -1;  // handler token, or -1 for the looper itself
};

#endif
