// Feeds arbitrary bytes to BMessage::Unflatten. Half of the inputs are taken
// as they are; the other half are wrapped in a correct header, so that the
// fuzzer spends its time in the field parser rather than on the header check.
// Whatever unflattens must flatten again, to at most as many bytes (the reader
// also takes a 4-byte size where one byte would do), and that flattening must
// read back to itself.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "DataIO.h"
#include "Message.h"

namespace {

void Put32(std::vector<char>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++)
    b[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

uint32_t Check(uint32_t size, uint32_t what) {
  unsigned char bytes[8];
  for (int i = 0; i < 4; i++)
    bytes[i] = (size >> (8 * i)) & 0xff;
  for (int i = 0; i < 4; i++)
    bytes[4 + i] = (what >> (8 * i)) & 0xff;
  uint32_t h = 2166136261u;
  for (unsigned char c : bytes)
    h = (h ^ c) * 16777619u;
  return h;
}

void Exercise(const std::vector<char>& input) {
  BMessage m;
  if (m.Unflatten(input.data(), static_cast<ssize_t>(input.size())) != B_OK) {
    BMemoryIO io(input.data(), input.size());
    BMessage s;
    if (s.Unflatten(&io) == B_OK)
      abort();  // both readers must agree
    return;
  }
  std::vector<char> again(static_cast<size_t>(m.FlattenedSize()));
  if (m.Flatten(again.data(), static_cast<ssize_t>(again.size())) != B_OK)
    abort();
  BMemoryIO io(input.data(), input.size());
  BMessage s;
  if (s.Unflatten(&io) != B_OK)
    abort();
  if (again.size() > input.size())
    abort();
  BMessage back;
  if (back.Unflatten(again.data(), static_cast<ssize_t>(again.size())) != B_OK)
    abort();
  std::vector<char> third(static_cast<size_t>(back.FlattenedSize()));
  if (back.Flatten(third.data(), static_cast<ssize_t>(third.size())) != B_OK || third != again)
    abort();
  // Reach into every field the way a reader would.
  const char* name;
  type_code type;
  int32 count;
  for (int32 i = 0; m.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
    for (int32 j = 0; j < count; j++) {
      const void* data;
      ssize_t size;
      m.FindData(name, type, j, &data, &size);
      BMessage inner;
      m.FindMessage(name, j, &inner);
      entry_ref ref;
      m.FindRef(name, j, &ref);
      BRect r;
      m.FindRect(name, j, &r);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  std::vector<char> raw(reinterpret_cast<const char*>(data) + 1,
                        reinterpret_cast<const char*>(data) + size);
  if (data[0] & 1) {
    Exercise(raw);
  } else {
    std::vector<char> wrapped(17 + raw.size());
    uint32_t total = static_cast<uint32_t>(wrapped.size());
    Put32(wrapped, 0, 'FOB1');
    Put32(wrapped, 4, Check(total, 'fuzz'));
    Put32(wrapped, 8, total);
    Put32(wrapped, 12, 'fuzz');
    wrapped[16] = 0;
    if (!raw.empty())
      std::memcpy(wrapped.data() + 17, raw.data(), raw.size());
    Exercise(wrapped);
  }
  return 0;
}
