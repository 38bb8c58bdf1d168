/*
 * Keeps the process's one access listener and turns a text edit into removal and insertion events.
 * NotifyTextChange compares the two texts byte by byte, moves both ends of the difference to UTF-8
 * character boundaries, then counts characters for the offsets. With no listener installed it
 * returns before comparing further.
 */
#include "Accessible.h"

#include <algorithm>
#include <atomic>

#include "View.h"

BAccessListener::~BAccessListener() = default;

namespace kit {
namespace {

std::atomic<BAccessListener*> sListener{nullptr};

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

void SetAccessListener(BAccessListener* listener) { sListener = listener; }

BAccessListener* AccessListener() { return sListener.load(std::memory_order_relaxed); }

int32 CharacterCount(const char* text, size_t bytes) {
  int32 count = 0;
  for (size_t i = 0; i < bytes; i++)
    if (!IsContinuation(text[i]))
      count++;
  return count;
}

void NotifyTextChange(BView* view, int32 part, const std::string& before,
                      const std::string& after) {
  if (before == after || !AccessListener())
    return;
  // The common start and end, never splitting a character.
  size_t start = 0;
  size_t limit = std::min(before.size(), after.size());
  while (start < limit && before[start] == after[start])
    start++;
  // A shared lead byte may precede differing continuation bytes. From "é" (C3 A9) to "è" (C3 A8)
  // the loop above stops at 1, and this goes back to 0 so the whole character is replaced.
  while (start > 0 && ((start < before.size() && IsContinuation(before[start])) ||
                       (start < after.size() && IsContinuation(after[start]))))
    start--;
  size_t end = 0;
  // Keeps the common end from overlapping the common start: "aa" to "aaa" gives start 2 and limit
  // 0, so one "a" is inserted at offset 2.
  limit -= start;
  while (end < limit && before[before.size() - 1 - end] == after[after.size() - 1 - end])
    end++;
  while (end > 0 && IsContinuation(before[before.size() - end]))
    end--;
  const int32 offset = CharacterCount(before.data(), start);
  std::string removed = before.substr(start, before.size() - end - start);
  std::string inserted = after.substr(start, after.size() - end - start);
  if (!removed.empty())
    view->NotifyAccess(B_ACCESS_TEXT_REMOVED, part, offset,
                       CharacterCount(removed.data(), removed.size()), removed);
  if (!inserted.empty())
    view->NotifyAccess(B_ACCESS_TEXT_INSERTED, part, offset,
                       CharacterCount(inserted.data(), inserted.size()), inserted);
}

}  // namespace kit
