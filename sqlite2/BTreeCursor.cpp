#include "BTreeCursor.h"

namespace sqlite2 {

// A page of 1024 bytes holds at most this many 12-byte cells after its header.
static constexpr uint32_t kMaxCellsPerPage = (kPageSize - kPageHeaderSize) / kCellHeaderSize;

void BTreeCursor::First(uint32_t root)
{
    fStack.clear();
    fVisited.assign(fFile->PageCount() / 8 + 1, 0);
    Descend(root);
    Advance();
}

void BTreeCursor::Next()
{
    if (!fStack.empty())
        Advance();
}

void BTreeCursor::Descend(uint32_t number)
{
    // Page 1 holds the file header and is never part of a tree.
    if (number < 2)
        throw CorruptError();
    const uint8_t *page = fFile->Page(number);
    uint8_t &bits = fVisited[number / 8];
    uint8_t mask = uint8_t(1u << (number % 8));
    if (bits & mask)
        throw CorruptError();
    bits |= mask;
    CheckLayout(page);
    Frame frame;
    frame.number = number;
    frame.page = page;
    frame.nextCell = fFile->FirstCell(page);
    fStack.push_back(frame);
}

void BTreeCursor::CheckLayout(const uint8_t *page) const
{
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
            uint64_t mask = (to == 64 ? ~uint64_t(0) : (uint64_t(1) << to) - 1)
                            & ~((uint64_t(1) << from) - 1);
            if (used[word] & mask)
                throw CorruptError();
            used[word] |= mask;
        }
        covered += size / 4;
    };
    for (uint32_t offset = fFile->FirstCell(page); offset != 0;) {
        CellHeader cell = fFile->Cell(page, offset);
        claim(offset, cell.Size());
        offset = cell.next;
    }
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

void BTreeCursor::Advance()
{
    while (!fStack.empty()) {
        Frame &frame = fStack.back();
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
