// The record of a table row.
//
//   N + 1 offsets of w bytes each, little-endian (w = 1 when the record is
//   shorter than 256 bytes, 2 when shorter than 65536, else 3), then the
//   column texts, each followed by a NUL. Offset k is where column k starts,
//   offset N the record's length; column k is NULL when offset k equals
//   offset k + 1.
#ifndef MORVANE_SQLITE2_RECORD_H
#define MORVANE_SQLITE2_RECORD_H

#include <cstdint>
#include <vector>

namespace sqlite2 {

class Record {
 public:
  struct Field {
    const char* text = nullptr;  // nullptr for NULL
    uint32_t length = 0;         // bytes before the NUL
  };

  // The offset width of a record of size bytes.
  static uint32_t OffsetWidth(uint32_t size) { return size < 256 ? 1 : size < 65536 ? 2 : 3; }

  static constexpr uint32_t kAsStored = UINT32_MAX;

  // Decodes a record of size bytes into `columns` fields (kAsStored: as
  // many as it holds); columns past those it holds are NULL.
  // Returns false when the record is malformed (offsets out of order or out
  // of the record, a text without its NUL). strict also demands exactly
  // `columns` columns and the offset width the size implies.
  bool Decode(const uint8_t* data, uint32_t size, uint32_t columns, bool strict = false);

  const Field& operator[](uint32_t k) const { return fFields[k]; }
  uint32_t Columns() const { return uint32_t(fFields.size()); }
  uint32_t StoredColumns() const { return fStored; }

 private:
  std::vector<Field> fFields;
  uint32_t fStored = 0;
};

}  // namespace sqlite2

#endif
