#include "RowReader.h"

#include <cstring>

namespace sqlite2 {

void RowReader::Load(const uint8_t* page, const CellHeader& cell) {
  // Every entry of a table tree has a 4-byte key, the row number.
  if (cell.keySize != 4)
    throw CorruptError();
  fPage = page;
  fCell = cell;
  fLocal = page + cell.offset + kCellHeaderSize + 4;
  fCopy = false;
  fRead = false;
}

void RowReader::LoadCopy(const uint8_t* record, uint32_t size) {
  fPage = nullptr;
  fCell = CellHeader();
  fCell.keySize = 4;
  fCell.dataSize = size;
  fLocal = record;
  fCopy = true;
  fRead = false;
}

const uint8_t* RowReader::Bytes(uint32_t from, uint32_t count) {
  if (fCopy)
    return fLocal + from;
  return fFile->Payload(fPage, fCell, 4 + from, count, fBuffer);
}

void RowReader::ReadOffsets() {
  const uint32_t size = fCell.dataSize;
  fOffsets.clear();
  fData = fLocal;
  fFetched = 0;
  fRead = true;
  if (size == 0)
    return;
  const uint32_t width = Record::OffsetWidth(size);
  if (size < width)
    throw CorruptError();
  auto offset = [&](const uint8_t* p) {
    return width == 1   ? p[0]
           : width == 2 ? uint32_t(p[0] | p[1] << 8)
                        : uint32_t(p[0] | p[1] << 8 | p[2] << 16);
  };
  const uint32_t start = offset(Bytes(0, width));
  if (start % width != 0 || start < width || start > size)
    throw CorruptError();
  const uint8_t* header = Bytes(0, start);
  fOffsets.resize(start / width);
  uint32_t previous = start;
  for (size_t k = 0; k < fOffsets.size(); ++k) {
    uint32_t at = offset(header + k * width);
    if (at < previous || at > size)
      throw CorruptError();
    fOffsets[k] = previous = at;
  }
  const uint32_t columns = uint32_t(fOffsets.size()) - 1;
  if (previous != size || (fColumns != 0 && columns != fColumns))
    throw CorruptError();
  CheckTexts();
  Fetch(fOffsets[fUsed < columns ? fUsed : columns]);
}

// The NULs of the texts are exactly the last byte of each text that is not
// NULL. Looked for in place, page by page, so that no overflow page is copied.
void RowReader::CheckTexts() {
  const uint32_t columns = uint32_t(fOffsets.size()) - 1;
  uint32_t column = 0;
  // Where the next NUL must be: the end of the next text; none past the last.
  auto nextEnd = [&] {
    while (column < columns && fOffsets[column] == fOffsets[column + 1])
      ++column;
    return column < columns ? fOffsets[column + 1] - 1 : UINT32_MAX;
  };
  uint32_t expected = nextEnd();
  uint32_t at = fOffsets[0];
  auto visit = [&](const uint8_t* bytes, uint32_t length) {
    const uint8_t* end = bytes + length;
    for (const uint8_t* p = bytes; (p = static_cast<const uint8_t*>(memchr(p, 0, size_t(end - p))));
         ++p) {
      if (at + uint32_t(p - bytes) != expected)
        throw CorruptError();
      ++column;
      expected = nextEnd();
    }
    at += length;
  };
  if (fCopy)
    visit(fLocal + at, fCell.dataSize - at);
  else
    fFile->VisitPayload(fPage, fCell, 4 + at, fCell.dataSize - at, visit);
  if (expected != UINT32_MAX)
    throw CorruptError();
}

void RowReader::Fetch(uint32_t end) {
  fData = Bytes(0, end);
  fFetched = end;
}

Record::Field RowReader::Column(uint32_t k) {
  if (!fRead)
    ReadOffsets();
  Record::Field field;
  if (fOffsets.empty() || k + 1 >= fOffsets.size())
    return field;
  const uint32_t from = fOffsets[k], to = fOffsets[k + 1];
  if (from == to)
    return field;
  if (to > fFetched)
    Fetch(fCell.dataSize);
  // The text ends in its NUL (CheckTexts).
  field.text = reinterpret_cast<const char*>(fData + from);
  field.length = to - from - 1;
  return field;
}

}  // namespace sqlite2
