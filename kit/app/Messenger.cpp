/*
 * Turns a handler or looper into three numbers (process, looper id, handler token) and turns them
 * back into a live target on each use. Every operation on the target first checks the process,
 * then looks the looper up in the registry and holds its core by shared_ptr for the length of the
 * call. Nothing found is cached, so a looper that leaves the registry between two calls is noticed
 * by the second.
 */
#include "Messenger.h"

#include <unistd.h>

#include "Handler.h"
#include "Looper.h"
#include "LooperCore.h"
#include "Message.h"

// A handler decides the looper; a looper passed along with it serves only as a cross-check. On any
// failure the three fields keep their -1 defaults, so the object equals a default-constructed
// messenger and its process check fails.
BMessenger::BMessenger(const BHandler* handler, const BLooper* looper, status_t* result) {
  status_t status = B_OK;
  const BLooper* target = looper;
  if (handler != nullptr) {
    target = handler->Looper();
    if (target == nullptr || (looper != nullptr && looper != target))
      status = B_MISMATCHED_VALUES;
  } else if (looper == nullptr) {
    status = B_BAD_VALUE;
  }
  if (status == B_OK) {
    std::shared_ptr<kit::LooperCore> core = kit::FindLooper(target);
    if (core == nullptr) {
      status = B_BAD_HANDLER;
    } else {
      fTeam = static_cast<int32>(getpid());
      fLooper = core->id;
      fHandler = handler != nullptr ? handler->Token() : -1;
    }
  }
  if (result != nullptr)
    *result = status;
}

bool BMessenger::IsValid() const {
  if (fTeam != static_cast<int32>(getpid()))
    return false;
  std::shared_ptr<kit::LooperCore> core = kit::FindLooper(fLooper);
  if (core == nullptr)
    return false;
  std::lock_guard<std::mutex> l(core->mutex);
  return !core->closed;
}

bool BMessenger::IsTargetLocal() const { return fTeam == static_cast<int32>(getpid()); }

BHandler* BMessenger::Target(BLooper** looper) const {
  if (looper != nullptr)
    *looper = nullptr;
  if (!IsTargetLocal())
    return nullptr;
  std::shared_ptr<kit::LooperCore> core = kit::FindLooper(fLooper);
  // The looper stays locked while its handler list is walked by index, so the list can't shift
  // between CountHandlers and HandlerAt.
  if (core == nullptr || !core->Lock())
    return nullptr;
  BLooper* target = core->looper;
  BHandler* handler = nullptr;
  for (int32 i = 0; target != nullptr && i < target->CountHandlers(); i++)
    if (target->HandlerAt(i)->Token() == fHandler)
      handler = target->HandlerAt(i);
  core->Unlock();
  if (looper != nullptr)
    *looper = target;
  return handler;
}

// On true the looper remains locked after the return, and the caller has to unlock it.
bool BMessenger::LockTarget() const {
  if (!IsTargetLocal())
    return false;
  std::shared_ptr<kit::LooperCore> core = kit::FindLooper(fLooper);
  return core != nullptr && core->Lock();
}

status_t BMessenger::LockTargetWithTimeout(bigtime_t timeout) const {
  std::shared_ptr<kit::LooperCore> core = IsTargetLocal() ? kit::FindLooper(fLooper) : nullptr;
  if (core == nullptr)
    return B_BAD_PORT_ID;
  if (core->Lock(timeout))
    return B_OK;
  // A failed lock has two causes; the dead flag, read under the core's mutex, tells a looper that
  // has quit from one that stayed busy.
  std::lock_guard<std::mutex> l(core->mutex);
  return core->dead ? B_BAD_PORT_ID : B_TIMED_OUT;
}

status_t BMessenger::SendMessage(uint32 command, BHandler* replyTo) const {
  BMessage message(command);
  return SendMessage(&message, replyTo);
}

status_t BMessenger::SendMessage(BMessage* message, BHandler*, bigtime_t) const {
  if (message == nullptr)
    return B_BAD_VALUE;
  if (!IsTargetLocal())
    return B_BAD_PORT_ID;
  std::shared_ptr<kit::LooperCore> core = kit::FindLooper(fLooper);
  if (core == nullptr)
    return B_BAD_PORT_ID;
  // The queue gets its own heap copy, so the caller keeps its message and may destroy it at once,
  // as the command overload does with its local one.
  return core->Post(std::make_unique<BMessage>(*message), fHandler);
}
