/*
 * Holds a message as a list of named fields, each with one type and one or more items kept as raw
 * bytes, and converts that list to and from a flat byte form. The typed Add and Replace calls turn
 * their value into bytes and end in AddData or ReplaceItem, which check it; the Find calls go
 * through ItemFor and copy the bytes out or point at them. Flatten writes the size that
 * FlattenedSize predicts, and the Unflatten calls check the header before ParseBody rebuilds the
 * fields. A nested message is stored flattened, as one item.
 */
#include "Message.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "DataIO.h"
#include "Messenger.h"

namespace {

constexpr uint32 kMagic = 'FOB1';
// Four 32-bit values (magic, check, total size, what) make 16 bytes, and one zero byte follows
// them.
constexpr size_t kHeaderSize = 17;
// Set in every field's flags, so a flags byte of zero can mark the end of the message.
constexpr uint8 kFieldValid = 0x01;
constexpr uint8 kFieldMiniSize = 0x02;
constexpr uint8 kFieldFixedSize = 0x04;
constexpr uint8 kFieldSingleItem = 0x08;
constexpr uint8 kFieldKnownFlags = 0x0f;
constexpr size_t kMessengerSize = 12;

// The item size of a type that is always fixed-size, 0 for types that are
// always variable-size, -1 for types the kit does not know.
int TypeItemSize(type_code type) {
  switch (type) {
    case B_BOOL_TYPE:
    case B_INT8_TYPE:
    case B_UINT8_TYPE:
    case B_CHAR_TYPE:
      return 1;
    case B_INT16_TYPE:
    case B_UINT16_TYPE:
      return 2;
    case B_INT32_TYPE:
    case B_UINT32_TYPE:
    case B_FLOAT_TYPE:
    case B_RGB_COLOR_TYPE:
      return 4;
    case B_INT64_TYPE:
    case B_UINT64_TYPE:
    case B_DOUBLE_TYPE:
    // Pointers take 8 bytes whatever the process's pointer size, since PointerBytes widens them.
    case B_POINTER_TYPE:
      return 8;
    case B_POINT_TYPE:
      return 8;
    case B_RECT_TYPE:
      return 16;
    case B_MESSENGER_TYPE:
      return static_cast<int>(kMessengerSize);
    case B_STRING_TYPE:
    case B_MIME_STRING_TYPE:
    case B_REF_TYPE:
    case B_RAW_TYPE:
    case B_MESSAGE_TYPE:
      return 0;
    default:
      return -1;
  }
}

// Strings and refs must end with their NUL.
bool NeedsNul(type_code type) {
  return type == B_STRING_TYPE || type == B_MIME_STRING_TYPE || type == B_REF_TYPE;
}

// Names have 1 to 255 bytes, because Flatten writes the length in a single byte.
bool ValidName(const char* name) {
  if (name == nullptr)
    return false;
  size_t length = strnlen(name, 256);
  return length > 0 && length < 256;
}

// Writes the low byte first on any host: 0x12345678 becomes 78 56 34 12.
void PutU32(char* at, uint32 v) {
  for (int i = 0; i < 4; i++)
    at[i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// Reads what PutU32 wrote. Each byte goes through uint8 first, because a negative char would
// otherwise spread its sign over the higher bits.
uint32 GetU32(const char* at) {
  uint32 v = 0;
  for (int i = 0; i < 4; i++)
    v |= static_cast<uint32>(static_cast<uint8>(at[i])) << (8 * i);
  return v;
}

// Mixes size and what into a check value, byte by byte. The fields are not covered, so ParseBody
// has to judge them by their structure.
uint32 HeaderCheck(uint32 size, uint32 what) {
  char bytes[8];
  PutU32(bytes, size);
  PutU32(bytes + 4, what);
  uint32 h = 2166136261u;
  for (char b : bytes) {
    h ^= static_cast<uint8>(b);
    h *= 16777619u;
  }
  return h;
}

// Values are stored in the message's little-endian order.
template <typename T>
std::vector<char> Bytes(const T& value) {
  std::vector<char> out(sizeof(T));
  std::memcpy(out.data(), &value, sizeof(T));
  return out;
}

std::vector<char> StringBytes(const char* text) {
  size_t length = std::strlen(text);
  return std::vector<char>(text, text + length + 1);
}

std::vector<char> RectBytes(BRect r) {
  float v[4] = {r.left, r.top, r.right, r.bottom};
  std::vector<char> out(sizeof v);
  std::memcpy(out.data(), v, sizeof v);
  return out;
}

std::vector<char> PointBytes(BPoint p) {
  float v[2] = {p.x, p.y};
  std::vector<char> out(sizeof v);
  std::memcpy(out.data(), v, sizeof v);
  return out;
}

std::vector<char> PointerBytes(const void* pointer) {
  uint64 value = reinterpret_cast<uintptr_t>(pointer);
  return Bytes(value);
}

// Reads bytes from a buffer of known length; every read is checked.
class Reader {
 public:
  Reader(const char* data, size_t length) : fData(data), fLength(length) {}
  // Hands out a pointer into the buffer and moves past n bytes, or changes nothing. fAt never
  // exceeds fLength, so the subtraction cannot wrap. With 10 bytes and fAt at 8, a request for 3
  // fails because only 2 are left.
  bool Take(size_t n, const char** out) {
    if (n > fLength - fAt)
      return false;
    *out = fData + fAt;
    fAt += n;
    return true;
  }
  bool U8(uint8* v) {
    const char* p;
    if (!Take(1, &p))
      return false;
    *v = static_cast<uint8>(*p);
    return true;
  }
  bool U32(uint32* v) {
    const char* p;
    if (!Take(4, &p))
      return false;
    *v = GetU32(p);
    return true;
  }
  size_t Left() const { return fLength - fAt; }

 private:
  const char* fData;
  size_t fLength;
  size_t fAt = 0;
};

}  // namespace

BMessage::~BMessage() = default;

// AddData and ParseBody keep names unique, so the first match is the only one. The pointer goes
// stale once a field is added or removed, since both can move the vector's elements.
BMessage::Field* BMessage::FindField(const char* name) {
  if (name == nullptr)
    return nullptr;
  for (Field& f : fFields)
    if (f.name == name)
      return &f;
  return nullptr;
}

const BMessage::Field* BMessage::FindField(const char* name) const {
  return const_cast<BMessage*>(this)->FindField(name);
}

status_t BMessage::GetInfo(const char* name, type_code* type, int32* count) const {
  const Field* f = FindField(name);
  if (f == nullptr)
    return B_NAME_NOT_FOUND;
  if (type != nullptr)
    *type = f->type;
  if (count != nullptr)
    *count = static_cast<int32>(f->items.size());
  return B_OK;
}

status_t BMessage::GetInfo(const char* name, type_code* type, bool* fixedSize) const {
  const Field* f = FindField(name);
  if (f == nullptr)
    return B_NAME_NOT_FOUND;
  if (type != nullptr)
    *type = f->type;
  if (fixedSize != nullptr)
    *fixedSize = f->fixedSize;
  return B_OK;
}

// index counts only the fields that match type. With fields a (int32), b (string) and c (int32),
// int32 at index 1 gives c, index 2 gives B_BAD_INDEX, and a type no field has gives B_BAD_TYPE.
// The name points into the field and must not be used after the fields change.
status_t BMessage::GetInfo(type_code type, int32 index, const char** name, type_code* typeFound,
                           int32* count) const {
  if (index < 0)
    return B_BAD_INDEX;
  int32 seen = 0;
  for (const Field& f : fFields) {
    if (type != B_ANY_TYPE && f.type != type)
      continue;
    if (seen++ != index)
      continue;
    if (name != nullptr)
      *name = f.name.c_str();
    if (typeFound != nullptr)
      *typeFound = f.type;
    if (count != nullptr)
      *count = static_cast<int32>(f.items.size());
    return B_OK;
  }
  return seen == 0 ? B_BAD_TYPE : B_BAD_INDEX;
}

int32 BMessage::CountNames(type_code type) const {
  return static_cast<int32>(std::count_if(fFields.begin(), fFields.end(), [type](const Field& f) {
    return type == B_ANY_TYPE || f.type == type;
  }));
}

// Drops the fields but leaves what as it was.
status_t BMessage::MakeEmpty() {
  fFields.clear();
  return B_OK;
}

status_t BMessage::RemoveName(const char* name) {
  Field* f = FindField(name);
  if (f == nullptr)
    return B_NAME_NOT_FOUND;
  fFields.erase(fFields.begin() + (f - fFields.data()));
  return B_OK;
}

status_t BMessage::RemoveData(const char* name, int32 index) {
  Field* f = FindField(name);
  if (f == nullptr)
    return B_NAME_NOT_FOUND;
  if (index < 0 || static_cast<size_t>(index) >= f->items.size())
    return B_BAD_INDEX;
  f->items.erase(f->items.begin() + index);
  // A field never stays behind without items: AddData and ReplaceItem call items.front() on that
  // basis, and ParseBody would refuse a written count of zero.
  if (f->items.empty())
    fFields.erase(fFields.begin() + (f - fFields.data()));
  return B_OK;
}

// Appends one item, creating the field on first use. Everything is checked before the message
// changes, so an error return leaves it as it was. The unnamed last argument has no effect.
status_t BMessage::AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
                           bool isFixedSize, int32) {
  if (!ValidName(name) || numBytes < 0 || (data == nullptr && numBytes > 0) || type == B_ANY_TYPE)
    return B_BAD_VALUE;
  size_t size = static_cast<size_t>(numBytes);
  int known = TypeItemSize(type);
  // The caller's isFixedSize counts only for types the kit does not know. An int32 passed with
  // false is still fixed at 4 bytes, a string passed with true still variable.
  bool fixed = known > 0 || (known < 0 && isFixedSize);
  if (known > 0 && size != static_cast<size_t>(known))
    return B_BAD_VALUE;
  if (fixed && size == 0)
    return B_BAD_VALUE;
  const char* bytes = static_cast<const char*>(data);
  // FindString and FindRef treat the bytes as C strings, so the NUL must be there when the item
  // goes in.
  if (NeedsNul(type) && (size == 0 || bytes[size - 1] != '\0'))
    return B_BAD_VALUE;
  // Sizes are written in 32 bits.
  if (size > 0x7fffffffu - 64)
    return B_BAD_VALUE;

  Field* f = FindField(name);
  if (f == nullptr) {
    fFields.push_back(Field{name, type, fixed, {}});
    f = &fFields.back();
  } else if (f->type != type) {
    return B_BAD_TYPE;
  } else if (f->fixedSize && f->items.front().size() != size) {
    // Flatten writes one total for the items of a fixed-size field, and ParseBody divides it
    // evenly, so they must all have the same size.
    return B_BAD_VALUE;
  }
  f->items.emplace_back(bytes, bytes + size);
  return B_OK;
}

status_t BMessage::AddString(const char* name, const char* string) {
  if (string == nullptr)
    return B_BAD_VALUE;
  std::vector<char> b = StringBytes(string);
  return AddData(name, B_STRING_TYPE, b.data(), static_cast<ssize_t>(b.size()), false);
}

status_t BMessage::AddString(const char* name, const BString& string) {
  return AddString(name, string.String());
}

status_t BMessage::AddInt8(const char* name, int8 v) { return AddData(name, B_INT8_TYPE, &v, 1); }
status_t BMessage::AddInt16(const char* name, int16 v) {
  return AddData(name, B_INT16_TYPE, &v, 2);
}
status_t BMessage::AddInt32(const char* name, int32 v) {
  return AddData(name, B_INT32_TYPE, &v, 4);
}
status_t BMessage::AddInt64(const char* name, int64 v) {
  return AddData(name, B_INT64_TYPE, &v, 8);
}
status_t BMessage::AddBool(const char* name, bool v) {
  uint8 b = v ? 1 : 0;
  return AddData(name, B_BOOL_TYPE, &b, 1);
}
status_t BMessage::AddFloat(const char* name, float v) {
  return AddData(name, B_FLOAT_TYPE, &v, 4);
}
status_t BMessage::AddDouble(const char* name, double v) {
  return AddData(name, B_DOUBLE_TYPE, &v, 8);
}
status_t BMessage::AddRect(const char* name, BRect rect) {
  std::vector<char> b = RectBytes(rect);
  return AddData(name, B_RECT_TYPE, b.data(), 16);
}
status_t BMessage::AddPoint(const char* name, BPoint point) {
  std::vector<char> b = PointBytes(point);
  return AddData(name, B_POINT_TYPE, b.data(), 8);
}
status_t BMessage::AddRef(const char* name, const entry_ref* ref) {
  if (ref == nullptr)
    return B_BAD_VALUE;
  std::vector<char> b = StringBytes(ref->path.c_str());
  return AddData(name, B_REF_TYPE, b.data(), static_cast<ssize_t>(b.size()), false);
}
status_t BMessage::AddPointer(const char* name, const void* pointer) {
  std::vector<char> b = PointerBytes(pointer);
  return AddData(name, B_POINTER_TYPE, b.data(), 8);
}

namespace {
// Three ids at offsets 0, 4 and 8; FindMessenger reads them at the same places. No pointer to the
// looper is stored.
std::vector<char> MessengerBytes(int32 team, int32 looper, int32 handler) {
  std::vector<char> b(kMessengerSize);
  PutU32(b.data(), static_cast<uint32>(team));
  PutU32(b.data() + 4, static_cast<uint32>(looper));
  PutU32(b.data() + 8, static_cast<uint32>(handler));
  return b;
}

std::vector<char> FlattenToBytes(const BMessage& message) {
  std::vector<char> b(static_cast<size_t>(message.FlattenedSize()));
  message.Flatten(b.data(), static_cast<ssize_t>(b.size()));
  return b;
}
}  // namespace

status_t BMessage::AddMessenger(const char* name, const BMessenger& m) {
  std::vector<char> b = MessengerBytes(m.fTeam, m.fLooper, m.fHandler);
  return AddData(name, B_MESSENGER_TYPE, b.data(), static_cast<ssize_t>(b.size()));
}

// Stores a flattened copy, so later changes to message do not show here. The copy is made before
// this message changes, so a message can be added to itself and the item holds its earlier state.
status_t BMessage::AddMessage(const char* name, const BMessage* message) {
  if (message == nullptr)
    return B_BAD_VALUE;
  std::vector<char> b = FlattenToBytes(*message);
  return AddData(name, B_MESSAGE_TYPE, b.data(), static_cast<ssize_t>(b.size()), false);
}

// The lookup behind the Find calls and HasData. Errors come in a fixed order: name, then type,
// then index. B_ANY_TYPE accepts whatever type the field has, and *item is set only on success.
status_t BMessage::ItemFor(const char* name, type_code type, int32 index,
                           const std::vector<char>** item) const {
  const Field* f = FindField(name);
  if (f == nullptr)
    return B_NAME_NOT_FOUND;
  if (type != B_ANY_TYPE && f->type != type)
    return B_BAD_TYPE;
  if (index < 0 || static_cast<size_t>(index) >= f->items.size())
    return B_BAD_INDEX;
  *item = &f->items[static_cast<size_t>(index)];
  return B_OK;
}

// Gives out a pointer into the message, not a copy, so it must not be used after the item is
// replaced or removed. Either output may be null.
status_t BMessage::FindData(const char* name, type_code type, int32 index, const void** data,
                            ssize_t* numBytes) const {
  const std::vector<char>* item;
  status_t status = ItemFor(name, type, index, &item);
  if (status != B_OK)
    return status;
  if (data != nullptr)
    *data = item->data();
  if (numBytes != nullptr)
    *numBytes = static_cast<ssize_t>(item->size());
  return B_OK;
}

status_t BMessage::FindData(const char* name, type_code type, const void** data,
                            ssize_t* numBytes) const {
  return FindData(name, type, 0, data, numBytes);
}

// The size test comes before the copy, so memcpy stays within the item. A null out is reported
// only once the item has been found.
status_t BMessage::FindFixed(const char* name, type_code type, int32 index, void* out,
                             size_t size) const {
  const std::vector<char>* item;
  status_t status = ItemFor(name, type, index, &item);
  if (status != B_OK)
    return status;
  if (item->size() != size)
    return B_BAD_DATA;
  if (out == nullptr)
    return B_BAD_VALUE;
  std::memcpy(out, item->data(), size);
  return B_OK;
}

status_t BMessage::FindString(const char* name, const char** string) const {
  return FindString(name, 0, string);
}
// Points *string at the stored bytes; AddData, ReplaceItem and ParseBody have made sure of the
// ending NUL. MIME strings and refs give B_BAD_TYPE here.
status_t BMessage::FindString(const char* name, int32 index, const char** string) const {
  const std::vector<char>* item;
  status_t status = ItemFor(name, B_STRING_TYPE, index, &item);
  if (status != B_OK)
    return status;
  if (string == nullptr)
    return B_BAD_VALUE;
  *string = item->data();
  return B_OK;
}
status_t BMessage::FindString(const char* name, BString* string) const {
  return FindString(name, 0, string);
}
status_t BMessage::FindString(const char* name, int32 index, BString* string) const {
  const char* text;
  status_t status = FindString(name, index, &text);
  if (status != B_OK)
    return status;
  if (string == nullptr)
    return B_BAD_VALUE;
  string->SetTo(text);
  return B_OK;
}

// Defines two overloads per type; the one without an index reads item 0. sizeof(Type) must equal
// the size TypeItemSize gives for Code, or lookups would end in B_BAD_DATA.
#define KIT_FIND_FIXED(Name, Type, Code)                                            \
  status_t BMessage::Find##Name(const char* name, Type* value) const {              \
    return FindFixed(name, Code, 0, value, sizeof(Type));                           \
  }                                                                                 \
  status_t BMessage::Find##Name(const char* name, int32 index, Type* value) const { \
    return FindFixed(name, Code, index, value, sizeof(Type));                       \
  }
KIT_FIND_FIXED(Int8, int8, B_INT8_TYPE)
KIT_FIND_FIXED(Int16, int16, B_INT16_TYPE)
KIT_FIND_FIXED(Int32, int32, B_INT32_TYPE)
KIT_FIND_FIXED(Int64, int64, B_INT64_TYPE)
KIT_FIND_FIXED(Float, float, B_FLOAT_TYPE)
KIT_FIND_FIXED(Double, double, B_DOUBLE_TYPE)
#undef KIT_FIND_FIXED

status_t BMessage::FindBool(const char* name, bool* value) const {
  return FindBool(name, 0, value);
}
// Reads into a uint8 first, because a bool must not hold a byte other than 0 or 1. A parsed
// message may contain 2, which counts as true.
status_t BMessage::FindBool(const char* name, int32 index, bool* value) const {
  uint8 b;
  status_t status = FindFixed(name, B_BOOL_TYPE, index, &b, 1);
  if (status == B_OK && value == nullptr)
    return B_BAD_VALUE;
  if (status == B_OK)
    *value = b != 0;
  return status;
}

status_t BMessage::FindRect(const char* name, BRect* rect) const { return FindRect(name, 0, rect); }
// The floats land in a local array and reach rect only on success, in the left, top, right, bottom
// order that RectBytes writes.
status_t BMessage::FindRect(const char* name, int32 index, BRect* rect) const {
  float v[4];
  status_t status = FindFixed(name, B_RECT_TYPE, index, v, sizeof v);
  if (status == B_OK && rect == nullptr)
    return B_BAD_VALUE;
  if (status == B_OK)
    rect->Set(v[0], v[1], v[2], v[3]);
  return status;
}

status_t BMessage::FindPoint(const char* name, BPoint* point) const {
  return FindPoint(name, 0, point);
}
status_t BMessage::FindPoint(const char* name, int32 index, BPoint* point) const {
  float v[2];
  status_t status = FindFixed(name, B_POINT_TYPE, index, v, sizeof v);
  if (status == B_OK && point == nullptr)
    return B_BAD_VALUE;
  if (status == B_OK)
    point->Set(v[0], v[1]);
  return status;
}

status_t BMessage::FindRef(const char* name, entry_ref* ref) const { return FindRef(name, 0, ref); }
status_t BMessage::FindRef(const char* name, int32 index, entry_ref* ref) const {
  const std::vector<char>* item;
  status_t status = ItemFor(name, B_REF_TYPE, index, &item);
  if (status != B_OK)
    return status;
  if (ref == nullptr)
    return B_BAD_VALUE;
  ref->path.assign(item->data());
  return B_OK;
}

status_t BMessage::FindPointer(const char* name, void** pointer) const {
  return FindPointer(name, 0, pointer);
}
status_t BMessage::FindPointer(const char* name, int32 index, void** pointer) const {
  uint64 value;
  status_t status = FindFixed(name, B_POINTER_TYPE, index, &value, sizeof value);
  if (status == B_OK && pointer == nullptr)
    return B_BAD_VALUE;
  if (status == B_OK)
    *pointer = reinterpret_cast<void*>(static_cast<uintptr_t>(value));
  return status;
}

status_t BMessage::FindMessenger(const char* name, BMessenger* messenger) const {
  return FindMessenger(name, 0, messenger);
}
// A messenger from another process still gives B_OK, but the result is a default-constructed
// messenger without the stored ids.
status_t BMessage::FindMessenger(const char* name, int32 index, BMessenger* messenger) const {
  char b[kMessengerSize];
  status_t status = FindFixed(name, B_MESSENGER_TYPE, index, b, sizeof b);
  if (status != B_OK)
    return status;
  if (messenger == nullptr)
    return B_BAD_VALUE;
  *messenger = BMessenger();
  // A messenger written by another process names nothing here.
  if (static_cast<int32>(GetU32(b)) == static_cast<int32>(getpid())) {
    messenger->fTeam = static_cast<int32>(GetU32(b));
    messenger->fLooper = static_cast<int32>(GetU32(b + 4));
    messenger->fHandler = static_cast<int32>(GetU32(b + 8));
  }
  return B_OK;
}

status_t BMessage::FindMessage(const char* name, BMessage* message) const {
  return FindMessage(name, 0, message);
}
// Rebuilds the nested message from its bytes. If they are malformed the target keeps its old
// contents, because ParseBody changes it only at the very end.
status_t BMessage::FindMessage(const char* name, int32 index, BMessage* message) const {
  const std::vector<char>* item;
  status_t status = ItemFor(name, B_MESSAGE_TYPE, index, &item);
  if (status != B_OK)
    return status;
  if (message == nullptr)
    return B_BAD_VALUE;
  return message->Unflatten(item->data(), static_cast<ssize_t>(item->size()));
}

bool BMessage::HasData(const char* name, type_code type, int32 index) const {
  const std::vector<char>* item;
  return ItemFor(name, type, index, &item) == B_OK;
}

// Overwrites one existing item and never adds a field or item. The type must be the field's own,
// so B_ANY_TYPE does not work here. The NUL and size checks repeat those of AddData, since the
// bytes must later pass ParseBody.
status_t BMessage::ReplaceItem(const char* name, type_code type, int32 index, const void* data,
                               size_t size) {
  Field* f = FindField(name);
  if (f == nullptr)
    return B_NAME_NOT_FOUND;
  if (f->type != type)
    return B_BAD_TYPE;
  if (index < 0 || static_cast<size_t>(index) >= f->items.size())
    return B_BAD_INDEX;
  if (data == nullptr && size > 0)
    return B_BAD_VALUE;
  const char* bytes = static_cast<const char*>(data);
  // A fixed-size field keeps its item size even when it has only one item: 4 bytes cannot be
  // replaced by 8.
  if (f->fixedSize && size != f->items.front().size())
    return B_BAD_VALUE;
  if (NeedsNul(type) && (size == 0 || bytes[size - 1] != '\0'))
    return B_BAD_VALUE;
  if (size > 0x7fffffffu - 64)
    return B_BAD_VALUE;
  f->items[static_cast<size_t>(index)].assign(bytes, bytes + size);
  return B_OK;
}

status_t BMessage::ReplaceData(const char* name, type_code type, int32 index, const void* data,
                               ssize_t numBytes) {
  // Tested before the cast, which would turn -1 into the largest size_t.
  if (numBytes < 0)
    return B_BAD_VALUE;
  return ReplaceItem(name, type, index, data, static_cast<size_t>(numBytes));
}
status_t BMessage::ReplaceData(const char* name, type_code type, const void* data,
                               ssize_t numBytes) {
  return ReplaceData(name, type, 0, data, numBytes);
}

status_t BMessage::ReplaceString(const char* name, const char* string) {
  return ReplaceString(name, 0, string);
}
status_t BMessage::ReplaceString(const char* name, int32 index, const char* string) {
  if (string == nullptr)
    return B_BAD_VALUE;
  std::vector<char> b = StringBytes(string);
  return ReplaceItem(name, B_STRING_TYPE, index, b.data(), b.size());
}
status_t BMessage::ReplaceString(const char* name, const BString& string) {
  return ReplaceString(name, 0, string.String());
}

#define KIT_REPLACE_FIXED(Name, Type, Code)                                     \
  status_t BMessage::Replace##Name(const char* name, Type value) {              \
    return ReplaceItem(name, Code, 0, &value, sizeof(Type));                    \
  }                                                                             \
  status_t BMessage::Replace##Name(const char* name, int32 index, Type value) { \
    return ReplaceItem(name, Code, index, &value, sizeof(Type));                \
  }
KIT_REPLACE_FIXED(Int8, int8, B_INT8_TYPE)
KIT_REPLACE_FIXED(Int16, int16, B_INT16_TYPE)
KIT_REPLACE_FIXED(Int32, int32, B_INT32_TYPE)
KIT_REPLACE_FIXED(Int64, int64, B_INT64_TYPE)
KIT_REPLACE_FIXED(Float, float, B_FLOAT_TYPE)
KIT_REPLACE_FIXED(Double, double, B_DOUBLE_TYPE)
#undef KIT_REPLACE_FIXED

status_t BMessage::ReplaceBool(const char* name, bool value) { return ReplaceBool(name, 0, value); }
status_t BMessage::ReplaceBool(const char* name, int32 index, bool value) {
  uint8 b = value ? 1 : 0;
  return ReplaceItem(name, B_BOOL_TYPE, index, &b, 1);
}
status_t BMessage::ReplaceRect(const char* name, BRect rect) { return ReplaceRect(name, 0, rect); }
status_t BMessage::ReplaceRect(const char* name, int32 index, BRect rect) {
  std::vector<char> b = RectBytes(rect);
  return ReplaceItem(name, B_RECT_TYPE, index, b.data(), b.size());
}
status_t BMessage::ReplacePoint(const char* name, BPoint point) {
  return ReplacePoint(name, 0, point);
}
status_t BMessage::ReplacePoint(const char* name, int32 index, BPoint point) {
  std::vector<char> b = PointBytes(point);
  return ReplaceItem(name, B_POINT_TYPE, index, b.data(), b.size());
}
status_t BMessage::ReplaceRef(const char* name, const entry_ref* ref) {
  return ReplaceRef(name, 0, ref);
}
status_t BMessage::ReplaceRef(const char* name, int32 index, const entry_ref* ref) {
  if (ref == nullptr)
    return B_BAD_VALUE;
  std::vector<char> b = StringBytes(ref->path.c_str());
  return ReplaceItem(name, B_REF_TYPE, index, b.data(), b.size());
}
status_t BMessage::ReplacePointer(const char* name, const void* pointer) {
  return ReplacePointer(name, 0, pointer);
}
status_t BMessage::ReplacePointer(const char* name, int32 index, const void* pointer) {
  std::vector<char> b = PointerBytes(pointer);
  return ReplaceItem(name, B_POINTER_TYPE, index, b.data(), b.size());
}
status_t BMessage::ReplaceMessenger(const char* name, const BMessenger& m) {
  return ReplaceMessenger(name, 0, m);
}
status_t BMessage::ReplaceMessenger(const char* name, int32 index, const BMessenger& m) {
  std::vector<char> b = MessengerBytes(m.fTeam, m.fLooper, m.fHandler);
  return ReplaceItem(name, B_MESSENGER_TYPE, index, b.data(), b.size());
}
status_t BMessage::ReplaceMessage(const char* name, const BMessage* message) {
  return ReplaceMessage(name, 0, message);
}
// As in AddMessage, the bytes are made before the item is touched, so message may be this one.
status_t BMessage::ReplaceMessage(const char* name, int32 index, const BMessage* message) {
  if (message == nullptr)
    return B_BAD_VALUE;
  std::vector<char> b = FlattenToBytes(*message);
  return ReplaceItem(name, B_MESSAGE_TYPE, index, b.data(), b.size());
}

// ---- Flattening -------------------------------------------------------------

namespace {

// Payload bytes of one field. Variable-size items carry a 4-byte size each, fixed-size ones none:
// the strings "ab" and "c" take 4 + 3 + 4 + 2 = 13 bytes, two int32 items take 8.
size_t DataSize(const std::vector<std::vector<char>>& items, bool fixed) {
  size_t total = 0;
  for (const auto& item : items)
    total += item.size() + (fixed ? 0 : 4);
  return total;
}

}  // namespace

// Must agree byte for byte with what Flatten writes, which checks its buffer only against this
// total. The extra 1 is the closing zero byte. A message with a single int32 named "a" needs 18,
// then 1 for flags, 4 for the type, 1 for the payload size, 1 for the name length, 1 for the name
// and 4 for the value: 30 bytes.
ssize_t BMessage::FlattenedSize() const {
  size_t total = kHeaderSize + 1;
  for (const Field& f : fFields) {
    size_t data = DataSize(f.items, f.fixedSize);
    total +=
        1 + 4 + (f.items.size() == 1 ? 0 : 4) + (data < 256 ? 1 : 4) + 1 + f.name.size() + data;
  }
  return static_cast<ssize_t>(total);
}

status_t BMessage::Flatten(char* buffer, ssize_t size) const {
  ssize_t needed = FlattenedSize();
  if (buffer == nullptr || size < needed)
    return B_BAD_VALUE;
  if (static_cast<uint64>(needed) > 0xffffffffu)
    return B_BAD_VALUE;
  char* at = buffer;
  PutU32(at, kMagic);
  PutU32(at + 4, HeaderCheck(static_cast<uint32>(needed), what));
  PutU32(at + 8, static_cast<uint32>(needed));
  PutU32(at + 12, what);
  at[16] = 0;
  at += kHeaderSize;
  for (const Field& f : fFields) {
    size_t data = DataSize(f.items, f.fixedSize);
    // These two choices must follow the same conditions as FlattenedSize. A single int32 gets all
    // four flags, 0x0f; two short strings get 0x03, valid and mini-size.
    bool single = f.items.size() == 1;
    bool mini = data < 256;
    *at++ =
        static_cast<char>(kFieldValid | (mini ? kFieldMiniSize : 0) |
                          (f.fixedSize ? kFieldFixedSize : 0) | (single ? kFieldSingleItem : 0));
    PutU32(at, f.type);
    at += 4;
    if (!single) {
      PutU32(at, static_cast<uint32>(f.items.size()));
      at += 4;
    }
    if (mini) {
      *at++ = static_cast<char>(data);
    } else {
      PutU32(at, static_cast<uint32>(data));
      at += 4;
    }
    *at++ = static_cast<char>(f.name.size());
    std::memcpy(at, f.name.data(), f.name.size());
    at += f.name.size();
    for (const auto& item : f.items) {
      if (!f.fixedSize) {
        PutU32(at, static_cast<uint32>(item.size()));
        at += 4;
      }
      if (!item.empty())
        std::memcpy(at, item.data(), item.size());
      at += item.size();
    }
  }
  *at = 0;
  return B_OK;
}

// Flattens into memory first, so a message that cannot be flattened writes nothing. A failing
// stream may already have taken some bytes; *size is set only on success.
status_t BMessage::Flatten(BDataIO* stream, ssize_t* size) const {
  if (stream == nullptr)
    return B_BAD_VALUE;
  std::vector<char> bytes(static_cast<size_t>(FlattenedSize()));
  status_t status = Flatten(bytes.data(), static_cast<ssize_t>(bytes.size()));
  if (status != B_OK)
    return status;
  size_t done = 0;
  // Write may take fewer bytes than offered, so the rest is offered again. Without the test for 0
  // the loop could spin forever.
  while (done < bytes.size()) {
    ssize_t n = stream->Write(bytes.data() + done, bytes.size() - done);
    if (n < 0)
      return static_cast<status_t>(n);
    if (n == 0)
      return B_IO_ERROR;
    done += static_cast<size_t>(n);
  }
  if (size != nullptr)
    *size = static_cast<ssize_t>(done);
  return B_OK;
}

// Reads fields into a local list until the zero flags byte. This message changes only after the
// last check, so malformed input leaves it untouched.
status_t BMessage::ParseBody(const char* data, size_t length) {
  // data holds the whole flattened message, header included, and length is
  // exactly the size its header states.
  Reader in(data + kHeaderSize, length - kHeaderSize);
  std::vector<Field> fields;
  for (;;) {
    uint8 flags;
    if (!in.U8(&flags))
      return B_BAD_DATA;
    if (flags == 0)
      break;
    if ((flags & ~kFieldKnownFlags) != 0 || (flags & kFieldValid) == 0)
      return B_BAD_DATA;
    Field f;
    uint32 count = 1, dataSize;
    if (!in.U32(&f.type))
      return B_BAD_DATA;
    if ((flags & kFieldSingleItem) == 0) {
      // A lone item must use the single-item flag, so a count of 0 or 1 is malformed. This also
      // keeps the division below away from zero.
      if (!in.U32(&count) || count < 2)
        return B_BAD_DATA;
    }
    if (flags & kFieldMiniSize) {
      uint8 small;
      if (!in.U8(&small))
        return B_BAD_DATA;
      dataSize = small;
    } else {
      if (!in.U32(&dataSize))
        return B_BAD_DATA;
    }
    uint8 nameLength;
    const char* name;
    if (!in.U8(&nameLength) || nameLength == 0 || !in.Take(nameLength, &name))
      return B_BAD_DATA;
    f.name.assign(name, nameLength);
    // Names are looked up as C strings, so one with a NUL inside could never be found.
    if (f.name.find('\0') != std::string::npos)
      return B_BAD_DATA;
    // FindField returns the first match, so a second field of the same name would be out of reach.
    for (const Field& other : fields)
      if (other.name == f.name)
        return B_BAD_DATA;

    const char* payload;
    if (!in.Take(dataSize, &payload))
      return B_BAD_DATA;
    f.fixedSize = (flags & kFieldFixedSize) != 0;
    int known = TypeItemSize(f.type);
    // Known types must carry the flag that fits them: an int32 must be fixed-size, a string must
    // not be. An unknown type may be either.
    if (f.type == B_ANY_TYPE || (known > 0 && !f.fixedSize) || (known == 0 && f.fixedSize))
      return B_BAD_DATA;
    // Every item takes at least one byte (fixed) or its 4-byte size (variable),
    // so the count is bounded by the bytes actually present.
    if (f.fixedSize) {
      // A 12-byte payload with count 3 gives 4-byte items. A count above dataSize fails too: 8 % 9
      // is 8, not 0, so reserve never gets more items than there are bytes.
      if (dataSize == 0 || dataSize % count != 0)
        return B_BAD_DATA;
      size_t itemSize = dataSize / count;
      if (known > 0 && itemSize != static_cast<size_t>(known))
        return B_BAD_DATA;
      f.items.reserve(count);
      for (uint32 i = 0; i < count; i++)
        f.items.emplace_back(payload + i * itemSize, payload + (i + 1) * itemSize);
    } else {
      // Tested before reserve: a 40-byte payload has room for at most 10 sizes, so a count of 1000
      // stops here and not in a needless allocation.
      if (count > dataSize / 4)
        return B_BAD_DATA;
      // A reader of its own confines the items to this field's payload, so a wrong item size
      // cannot reach into the next field.
      Reader items(payload, dataSize);
      f.items.reserve(count);
      for (uint32 i = 0; i < count; i++) {
        uint32 itemSize;
        const char* item;
        if (!items.U32(&itemSize) || !items.Take(itemSize, &item))
          return B_BAD_DATA;
        if (NeedsNul(f.type) && (itemSize == 0 || item[itemSize - 1] != '\0'))
          return B_BAD_DATA;
        f.items.emplace_back(item, item + itemSize);
      }
      if (items.Left() != 0)
        return B_BAD_DATA;
    }
    fields.push_back(std::move(f));
  }
  // Nothing may follow the closing zero byte within the stated size.
  if (in.Left() != 0)
    return B_BAD_DATA;
  // data may lie inside one of this message's own items, when FindMessage unpacks into the message
  // it reads from. The swap keeps the old fields alive in the local list until the return.
  what = GetU32(data + 12);
  fFields.swap(fields);
  return B_OK;
}

namespace {

// Checks a header; on success *size is the whole message's size.
status_t CheckHeader(const char* header, uint32* size) {
  if (GetU32(header) != kMagic || header[16] != 0)
    return B_BAD_DATA;
  uint32 total = GetU32(header + 8);
  if (GetU32(header + 4) != HeaderCheck(total, GetU32(header + 12)))
    return B_BAD_DATA;
  // The smallest message is the header and the closing zero byte, 18 bytes. This also keeps
  // ParseBody's length - kHeaderSize from wrapping.
  if (total < kHeaderSize + 1)
    return B_BAD_DATA;
  *size = total;
  return B_OK;
}

}  // namespace

// No length is given, so the size in the header decides how far ParseBody reads; the buffer must
// really hold that many bytes.
status_t BMessage::Unflatten(const char* flatBuffer) {
  if (flatBuffer == nullptr)
    return B_BAD_VALUE;
  uint32 size;
  if (CheckHeader(flatBuffer, &size) != B_OK)
    return B_BAD_DATA;
  return ParseBody(flatBuffer, size);
}

// Extra bytes after the message are ignored: with 40 bytes and a stated size of 30, only 30 are
// parsed. A stated size above length is refused.
status_t BMessage::Unflatten(const char* flatBuffer, ssize_t length) {
  if (flatBuffer == nullptr || length < 0)
    return B_BAD_VALUE;
  if (static_cast<size_t>(length) < kHeaderSize)
    return B_BAD_DATA;
  uint32 size;
  if (CheckHeader(flatBuffer, &size) != B_OK || size > static_cast<size_t>(length))
    return B_BAD_DATA;
  return ParseBody(flatBuffer, size);
}

// Reads one message and stops at its last byte, since the buffer never grows past want; the stream
// can hold more data after it.
status_t BMessage::Unflatten(BDataIO* stream) {
  if (stream == nullptr)
    return B_BAD_VALUE;
  // The stream's length is unknown: read in steps, so that memory follows the
  // bytes really there and not the size the header claims.
  constexpr size_t kStep = 64 * 1024;
  std::vector<char> bytes(kHeaderSize);
  size_t have = 0;
  size_t want = kHeaderSize;
  bool headerDone = false;
  while (have < want) {
    // want is first the header's 17 bytes, then the stated size. For 100000 bytes the buffer grows
    // from 17 to 65553 and then to 100000, one step before each read.
    if (bytes.size() < want)
      bytes.resize(std::min(want, bytes.size() + kStep));
    ssize_t n = stream->Read(bytes.data() + have, bytes.size() - have);
    if (n < 0)
      return static_cast<status_t>(n);
    if (n == 0)
      return B_BAD_DATA;
    have += static_cast<size_t>(n);
    if (!headerDone && have >= kHeaderSize) {
      uint32 size;
      if (CheckHeader(bytes.data(), &size) != B_OK)
        return B_BAD_DATA;
      want = size;
      headerDone = true;
    }
  }
  return ParseBody(bytes.data(), want);
}
