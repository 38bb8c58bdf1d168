// The columns of one table row, read from its cell on demand. Before any
// column is delivered the record is checked whole (see Record.h): as many
// columns as the table has, offsets in order and within the record, the last
// one its size, and every text ending in its NUL, with no NUL before; a record
// that does not hold together delivers nothing. The texts are copied only up
// to the last column the statement uses, so that an unused long column costs
// no copy of its overflow pages.
#ifndef MORVANE_SQLITE2_ROWREADER_H
#define MORVANE_SQLITE2_ROWREADER_H

#include "PageFile.h"
#include "Record.h"

#include <vector>

namespace sqlite2 {

class RowReader {
 public:
  // The file must outlive the reader.
  explicit RowReader(const PageFile& file) : fFile(&file) {}

  // The table's columns, which every record must hold; 0 when not known.
  void SetColumns(uint32_t columns) { fColumns = columns; }
  // Columns from `used` on are copied only when asked for.
  void SetUsed(uint32_t used) { fUsed = used; }

  // Takes the row of a table cell; nothing is read until a column is asked.
  void Load(const uint8_t* page, const CellHeader& cell);
  // Takes a row from a copy of its record's bytes (the cell's data, after
  // its key), which must outlive the reader's use of it.
  void LoadCopy(const uint8_t* record, uint32_t size);
  // Column k of the row (NULL past the stored ones). Throws CorruptError.
  Record::Field Column(uint32_t k);
  // Whether the texts Column returns lie in the file's pages rather than
  // in a buffer of this reader (valid until the next Load).
  bool InPage() const { return !fCopy && fData == fLocal; }

 private:
  void ReadOffsets();
  void CheckTexts();
  void Fetch(uint32_t end);
  // count bytes of the record from offset `from` (past the key) on.
  const uint8_t* Bytes(uint32_t from, uint32_t count);

  const PageFile* fFile;
  uint32_t fColumns = 0;
  uint32_t fUsed = UINT32_MAX;
  const uint8_t* fPage = nullptr;
  CellHeader fCell;
  const uint8_t* fLocal = nullptr;  // the record's first byte in its page, or in the copy
  bool fCopy = false;
  bool fRead = false;
  std::vector<uint32_t> fOffsets;
  const uint8_t* fData = nullptr;
  uint32_t fFetched = 0;  // bytes of the record at fData
  std::vector<uint8_t> fBuffer;
};

}  // namespace sqlite2

#endif
