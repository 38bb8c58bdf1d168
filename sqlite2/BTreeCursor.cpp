#include "BTreeCursor.h"

#include <cstring>

namespace sqlite2 {

// A page of 1024 bytes holds at most this many 12-byte cells after its header.
static constexpr uint32_t kMaxCellsPerPage = (kPageSize - kPageHeaderSize) / kCellHeaderSize;

void BTreeCursor::First(uint32_t root) {
  fStack.clear();
  fVisited.Reset(fFile->PageCount());
  Descend(root);
  Advance();
}

int BTreeCursor::CompareKey(const uint8_t* page, const CellHeader& cell, const uint8_t* key,
                            uint32_t size) {
  uint32_t common = cell.keySize < size ? cell.keySize : size;
  int order = memcmp(fFile->Payload(page, cell, 0, common, fKey), key, common);
  if (order != 0 || cell.keySize == size)
    return order;
  return cell.keySize < size ? -1 : 1;
}

void BTreeCursor::Seek(uint32_t root, const uint8_t* key, uint32_t size) {
  fStack.clear();
  fVisited.Reset(fFile->PageCount());
  Descend(root);
  // Down the path of the key: on each page, the first cell not less than
  // the key waits while its left subtree is searched; with none, the right
  // subtree is searched and the page is done.
  for (;;) {
    Frame& frame = fStack.back();
    CellHeader cell;
    uint32_t found = 0;
    for (uint32_t offset = frame.nextCell; offset != 0; offset = cell.next) {
      if (++frame.cells > kMaxCellsPerPage)
        throw CorruptError();
      cell = fFile->Cell(frame.page, offset);
      if (CompareKey(frame.page, cell, key, size) >= 0) {
        found = offset;
        break;
      }
    }
    if (found != 0 && cell.leftChild == 0) {
      frame.nextCell = found;
      --frame.cells;  // counted again when it is visited
      break;
    }
    if (found != 0) {
      frame.pendingCell = found;
      Descend(cell.leftChild);
      continue;
    }
    frame.nextCell = 0;
    frame.rightDone = true;
    uint32_t right = fFile->RightChild(frame.page);
    if (right == 0)
      break;
    Descend(right);
  }
  Advance();
}

bool BTreeCursor::Find(uint32_t root, const uint8_t* key, uint32_t size) {
  // No tree of 2^32 pages is this deep; a deeper path runs in a loop.
  constexpr uint32_t kMaxDepth = 64;
  if (fChecked.Empty())
    fChecked.Reset(fFile->PageCount());
  uint32_t number = root;
  for (uint32_t depth = 0; number != 0; ++depth) {
    if (number < 2 || depth > kMaxDepth)
      throw CorruptError();
    const uint8_t* page = fFile->Page(number);
    // Checked before it is marked: a page found damaged stays unchecked.
    if (!fChecked.Contains(number)) {
      CheckLayout(page);
      fChecked.Insert(number);
    }
    uint32_t cells = 0;
    uint32_t offset = fFile->FirstCell(page);
    for (; offset != 0;) {
      if (++cells > kMaxCellsPerPage)
        throw CorruptError();
      CellHeader cell = fFile->Cell(page, offset);
      int order = CompareKey(page, cell, key, size);
      if (order == 0) {
        fPage = page;
        fPageNumber = number;
        fCell = cell;
        return true;
      }
      if (order > 0) {
        number = cell.leftChild;
        break;
      }
      offset = cell.next;
    }
    if (offset == 0)
      number = fFile->RightChild(page);
  }
  return false;
}

void BTreeCursor::Next() {
  if (!fStack.empty())
    Advance();
}

void BTreeCursor::Descend(uint32_t number) {
  // Page 1 holds the file header and is never part of a tree.
  if (number < 2)
    throw CorruptError();
  const uint8_t* page = fFile->Page(number);
  if (!fVisited.Insert(number))
    throw CorruptError();
  CheckLayout(page);
  Frame frame;
  frame.number = number;
  frame.page = page;
  frame.nextCell = fFile->FirstCell(page);
  fStack.push_back(frame);
}

void BTreeCursor::CheckLayout(const uint8_t* page) const {
  // Cells and free blocks start at multiples of 4 and take multiples of 4
  // bytes; together with the header they cover the page exactly once.
  constexpr uint32_t kUnits = kPageSize / 4;
  uint64_t used[kUnits / 64] = {};
  uint32_t covered = kPageHeaderSize / 4;
  used[0] = (1u << covered) - 1;
  auto claim = [&](uint32_t offset, uint32_t size) {
    uint32_t first = offset / 4, end = (offset + size) / 4;
    for (uint32_t word = first / 64; word * 64 < end; ++word) {
      uint32_t from = first > word * 64 ? first - word * 64 : 0;
      uint32_t to = end < word * 64 + 64 ? end - word * 64 : 64;
      uint64_t mask =
          (to == 64 ? ~uint64_t(0) : (uint64_t(1) << to) - 1) & ~((uint64_t(1) << from) - 1);
      if (used[word] & mask)
        throw CorruptError();
      used[word] |= mask;
    }
    covered += size / 4;
  };
  // A page is a leaf (no child anywhere) or an interior page (a child
  // left of every cell, and a right child).
  uint32_t cells = 0, children = 0;
  for (uint32_t offset = fFile->FirstCell(page); offset != 0;) {
    CellHeader cell = fFile->Cell(page, offset);
    claim(offset, cell.Size());
    ++cells;
    children += cell.leftChild != 0;
    offset = cell.next;
  }
  const bool leaf = children == 0;
  if (cells > 0 && ((!leaf && children != cells) || leaf != (fFile->RightChild(page) == 0)))
    throw CorruptError();
  uint32_t previous = 0;
  for (uint32_t offset = fFile->FirstFreeBlock(page); offset != 0;) {
    if (offset % 4 != 0 || offset <= previous || offset > kPageSize - 4)
      throw CorruptError();
    uint32_t size = fFile->Get16(page + offset);
    if (size < 4 || size % 4 != 0 || size > kPageSize - offset)
      throw CorruptError();
    claim(offset, size);
    previous = offset;
    offset = fFile->Get16(page + offset + 2);
  }
  if (covered != kUnits)
    throw CorruptError();
}

void BTreeCursor::Advance() {
  while (!fStack.empty()) {
    Frame& frame = fStack.back();
    if (frame.pendingCell != 0) {
      fCell = fFile->Cell(frame.page, frame.pendingCell);
      frame.pendingCell = 0;
      frame.nextCell = fCell.next;
      fPage = frame.page;
      fPageNumber = frame.number;
      return;
    }
    if (frame.nextCell != 0) {
      if (++frame.cells > kMaxCellsPerPage)
        throw CorruptError();
      CellHeader cell = fFile->Cell(frame.page, frame.nextCell);
      if (cell.leftChild != 0) {
        frame.pendingCell = cell.offset;
        Descend(cell.leftChild);
        continue;
      }
      fCell = cell;
      frame.nextCell = cell.next;
      fPage = frame.page;
      fPageNumber = frame.number;
      return;
    }
    if (!frame.rightDone) {
      frame.rightDone = true;
      uint32_t right = fFile->RightChild(frame.page);
      if (right != 0) {
        Descend(right);
        continue;
      }
    }
    fStack.pop_back();
  }
}

}  // namespace sqlite2
