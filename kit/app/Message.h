// A message: a command code (what) and named fields, each holding one or more
// items of one type. Find/Replace report a missing field as B_NAME_NOT_FOUND,
// a field of another type as B_BAD_TYPE and an item past the last as
// B_BAD_INDEX. Pointers handed out by Find… stay valid until the message is
// changed or destroyed.
//
// Flattened layout (all integers little-endian):
//
//   offset  size  meaning
//   0       4     magic 'FOB1' (the bytes "1BOF")
//   4       4     header check: FNV-1a of the next 8 bytes
//   8       4     flattened size of the whole message, header and end byte included
//   12      4     what
//   16      1     message flags, 0
//   17      ...   fields, in the order they were added:
//                   1  field flags: 0x01 valid, 0x02 mini-size, 0x04 fixed-size,
//                      0x08 single-item
//                   4  type code
//                   4  item count (absent when single-item; at least 2 otherwise)
//                   1 or 4  data size (1 byte when mini-size, i.e. below 256)
//                   1  name length (1..255), then the name without NUL
//                   data: fixed-size items back to back, or for variable-size
//                   items each one preceded by its 4-byte size
//   end-1   1     0, the end of the fields
//
// Strings and entry_refs (stored as their path) keep their NUL; raw data, strings,
// refs and messages are variable-size; pointers flatten as their 8-byte value
// and messengers as 12 bytes (process id, looper id, handler token), both only
// meaningful inside the process that wrote them.
#ifndef KIT_APP_MESSAGE_H
#define KIT_APP_MESSAGE_H

#include <sys/types.h>
#include <string>
#include <vector>

#include "EntryRef.h"
#include "Point.h"
#include "Rect.h"
#include "String.h"
#include "SupportDefs.h"
#include "TypeConstants.h"

class BDataIO;
class BMessenger;

class BMessage {
 public:
  uint32 what = 0;

  BMessage() = default;
  explicit BMessage(uint32 command) : what(command) {}
  BMessage(const BMessage&) = default;
  BMessage& operator=(const BMessage&) = default;
  virtual ~BMessage();

  // Field information. The type B_ANY_TYPE matches every field.
  status_t GetInfo(const char* name, type_code* type, int32* count = nullptr) const;
  status_t GetInfo(const char* name, type_code* type, bool* fixedSize) const;
  // The index-th field of the given type (in the order added).
  status_t GetInfo(type_code type, int32 index, const char** name, type_code* typeFound,
                   int32* count = nullptr) const;
  int32 CountNames(type_code type) const;
  bool IsEmpty() const { return fFields.empty(); }
  status_t MakeEmpty();
  status_t RemoveName(const char* name);
  status_t RemoveData(const char* name, int32 index = 0);

  // Adding. Names are 1 to 255 bytes. Raw data, strings, refs and messages are
  // variable-size; for other unknown types isFixedSize decides, and every
  // item of a fixed-size field must have the same size.
  status_t AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
                   bool isFixedSize = true, int32 numItems = 1);
  status_t AddString(const char* name, const char* string);
  status_t AddString(const char* name, const BString& string);
  status_t AddInt8(const char* name, int8 value);
  status_t AddInt16(const char* name, int16 value);
  status_t AddInt32(const char* name, int32 value);
  status_t AddInt64(const char* name, int64 value);
  status_t AddBool(const char* name, bool value);
  status_t AddFloat(const char* name, float value);
  status_t AddDouble(const char* name, double value);
  status_t AddRect(const char* name, BRect rect);
  status_t AddPoint(const char* name, BPoint point);
  status_t AddRef(const char* name, const entry_ref* ref);
  status_t AddPointer(const char* name, const void* pointer);
  status_t AddMessenger(const char* name, const BMessenger& messenger);
  status_t AddMessage(const char* name, const BMessage* message);

  // Finding. With type B_ANY_TYPE FindData takes the field whatever its type.
  status_t FindData(const char* name, type_code type, int32 index, const void** data,
                    ssize_t* numBytes) const;
  status_t FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const;
  status_t FindString(const char* name, const char** string) const;
  status_t FindString(const char* name, int32 index, const char** string) const;
  status_t FindString(const char* name, BString* string) const;
  status_t FindString(const char* name, int32 index, BString* string) const;
  status_t FindInt8(const char* name, int8* value) const;
  status_t FindInt8(const char* name, int32 index, int8* value) const;
  status_t FindInt16(const char* name, int16* value) const;
  status_t FindInt16(const char* name, int32 index, int16* value) const;
  status_t FindInt32(const char* name, int32* value) const;
  status_t FindInt32(const char* name, int32 index, int32* value) const;
  status_t FindInt64(const char* name, int64* value) const;
  status_t FindInt64(const char* name, int32 index, int64* value) const;
  status_t FindBool(const char* name, bool* value) const;
  status_t FindBool(const char* name, int32 index, bool* value) const;
  status_t FindFloat(const char* name, float* value) const;
  status_t FindFloat(const char* name, int32 index, float* value) const;
  status_t FindDouble(const char* name, double* value) const;
  status_t FindDouble(const char* name, int32 index, double* value) const;
  status_t FindRect(const char* name, BRect* rect) const;
  status_t FindRect(const char* name, int32 index, BRect* rect) const;
  status_t FindPoint(const char* name, BPoint* point) const;
  status_t FindPoint(const char* name, int32 index, BPoint* point) const;
  status_t FindRef(const char* name, entry_ref* ref) const;
  status_t FindRef(const char* name, int32 index, entry_ref* ref) const;
  status_t FindPointer(const char* name, void** pointer) const;
  status_t FindPointer(const char* name, int32 index, void** pointer) const;
  status_t FindMessenger(const char* name, BMessenger* messenger) const;
  status_t FindMessenger(const char* name, int32 index, BMessenger* messenger) const;
  status_t FindMessage(const char* name, BMessage* message) const;
  status_t FindMessage(const char* name, int32 index, BMessage* message) const;

  bool HasData(const char* name, type_code type, int32 index = 0) const;
  bool HasString(const char* name, int32 index = 0) const {
    return HasData(name, B_STRING_TYPE, index);
  }
  bool HasInt8(const char* name, int32 index = 0) const {
    return HasData(name, B_INT8_TYPE, index);
  }
  bool HasInt16(const char* name, int32 index = 0) const {
    return HasData(name, B_INT16_TYPE, index);
  }
  bool HasInt32(const char* name, int32 index = 0) const {
    return HasData(name, B_INT32_TYPE, index);
  }
  bool HasInt64(const char* name, int32 index = 0) const {
    return HasData(name, B_INT64_TYPE, index);
  }
  bool HasBool(const char* name, int32 index = 0) const {
    return HasData(name, B_BOOL_TYPE, index);
  }
  bool HasFloat(const char* name, int32 index = 0) const {
    return HasData(name, B_FLOAT_TYPE, index);
  }
  bool HasDouble(const char* name, int32 index = 0) const {
    return HasData(name, B_DOUBLE_TYPE, index);
  }
  bool HasRect(const char* name, int32 index = 0) const {
    return HasData(name, B_RECT_TYPE, index);
  }
  bool HasPoint(const char* name, int32 index = 0) const {
    return HasData(name, B_POINT_TYPE, index);
  }
  bool HasRef(const char* name, int32 index = 0) const { return HasData(name, B_REF_TYPE, index); }
  bool HasPointer(const char* name, int32 index = 0) const {
    return HasData(name, B_POINTER_TYPE, index);
  }
  bool HasMessenger(const char* name, int32 index = 0) const {
    return HasData(name, B_MESSENGER_TYPE, index);
  }
  bool HasMessage(const char* name, int32 index = 0) const {
    return HasData(name, B_MESSAGE_TYPE, index);
  }

  // Replacing an existing item; the field must exist with that type.
  status_t ReplaceData(const char* name, type_code type, int32 index, const void* data,
                       ssize_t numBytes);
  status_t ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes);
  status_t ReplaceString(const char* name, const char* string);
  status_t ReplaceString(const char* name, int32 index, const char* string);
  status_t ReplaceString(const char* name, const BString& string);
  status_t ReplaceInt8(const char* name, int8 value);
  status_t ReplaceInt8(const char* name, int32 index, int8 value);
  status_t ReplaceInt16(const char* name, int16 value);
  status_t ReplaceInt16(const char* name, int32 index, int16 value);
  status_t ReplaceInt32(const char* name, int32 value);
  status_t ReplaceInt32(const char* name, int32 index, int32 value);
  status_t ReplaceInt64(const char* name, int64 value);
  status_t ReplaceInt64(const char* name, int32 index, int64 value);
  status_t ReplaceBool(const char* name, bool value);
  status_t ReplaceBool(const char* name, int32 index, bool value);
  status_t ReplaceFloat(const char* name, float value);
  status_t ReplaceFloat(const char* name, int32 index, float value);
  status_t ReplaceDouble(const char* name, double value);
  status_t ReplaceDouble(const char* name, int32 index, double value);
  status_t ReplaceRect(const char* name, BRect rect);
  status_t ReplaceRect(const char* name, int32 index, BRect rect);
  status_t ReplacePoint(const char* name, BPoint point);
  status_t ReplacePoint(const char* name, int32 index, BPoint point);
  status_t ReplaceRef(const char* name, const entry_ref* ref);
  status_t ReplaceRef(const char* name, int32 index, const entry_ref* ref);
  status_t ReplacePointer(const char* name, const void* pointer);
  status_t ReplacePointer(const char* name, int32 index, const void* pointer);
  status_t ReplaceMessenger(const char* name, const BMessenger& messenger);
  status_t ReplaceMessenger(const char* name, int32 index, const BMessenger& messenger);
  status_t ReplaceMessage(const char* name, const BMessage* message);
  status_t ReplaceMessage(const char* name, int32 index, const BMessage* message);

  // Flattening, in the layout above.
  ssize_t FlattenedSize() const;
  // B_BAD_VALUE when size is smaller than FlattenedSize().
  status_t Flatten(char* buffer, ssize_t size) const;
  status_t Flatten(BDataIO* stream, ssize_t* size = nullptr) const;
  // Reads as many bytes as the header's size field says: the buffer must hold
  // at least that many. Prefer the bounded form when the length is known.
  status_t Unflatten(const char* flatBuffer);
  // Reads at most length bytes; a message that would need more is B_BAD_DATA.
  status_t Unflatten(const char* flatBuffer, ssize_t length);
  // Reads exactly one message from the stream, and nothing after it.
  status_t Unflatten(BDataIO* stream);
  // On failure, every Unflatten leaves the message as it was and returns
  // B_BAD_DATA for damaged bytes.

 private:
  struct Field {
    std::string name;
    type_code type = 0;
    bool fixedSize = false;
    std::vector<std::vector<char>> items;
  };

  Field* FindField(const char* name);
  const Field* FindField(const char* name) const;
  status_t ItemFor(const char* name, type_code type, int32 index,
                   const std::vector<char>** item) const;
  status_t FindFixed(const char* name, type_code type, int32 index, void* out, size_t size) const;
  status_t ReplaceItem(const char* name, type_code type, int32 index, const void* data,
                       size_t size);
  status_t ParseBody(const char* data, size_t length);

  std::vector<Field> fFields;
};

#endif
