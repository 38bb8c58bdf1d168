/*
 * Gives each handler its token, takes it off its looper on destruction and passes unhandled
 * messages down the chain of next handlers.
 */
#include "Handler.h"

#include <atomic>

#include "Looper.h"

namespace {
std::atomic<int32> sNextToken{1};
}

BHandler::BHandler(const char* name)
    : fName(name != nullptr ? name : ""), fToken(sNextToken.fetch_add(1)) {}

BHandler::~BHandler() {
  // A looper is its own handler and clears this link itself.
  if (fLooper != nullptr && fLooper != this)
    fLooper->RemoveHandler(this);
}

void BHandler::MessageReceived(BMessage* message) {
  if (fNextHandler != nullptr && fNextHandler != this)
    fNextHandler->MessageReceived(message);
}

void BHandler::SetName(const char* name) { fName = name != nullptr ? name : ""; }
