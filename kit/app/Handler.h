// Something that receives messages; it belongs to at most one looper, which
// calls MessageReceived on its own thread with the looper locked.
#ifndef KIT_APP_HANDLER_H
#define KIT_APP_HANDLER_H

#include <string>

#include "SupportDefs.h"

class BLooper;
class BMessage;

class BHandler {
 public:
  explicit BHandler(const char* name = nullptr);
  virtual ~BHandler();
  BHandler(const BHandler&) = delete;
  BHandler& operator=(const BHandler&) = delete;

  // The default passes the message on to the next handler, if there is one.
  virtual void MessageReceived(BMessage* message);

  BLooper* Looper() const { return fLooper; }
  const char* Name() const { return fName.c_str(); }
  void SetName(const char* name);
  BHandler* NextHandler() const { return fNextHandler; }
  void SetNextHandler(BHandler* handler) { fNextHandler = handler; }

  // A process-unique number naming this handler in messengers.
  int32 Token() const { return fToken; }

 private:
  friend class BLooper;

  std::string fName;
  BLooper* fLooper = nullptr;
  BHandler* fNextHandler = nullptr;
  int32 fToken = 0;
};

#endif
