#include "PageFile.h"

#include <cstring>

namespace sqlite2 {

const char kHeaderText[48] = "** This file contains an SQLite 2.1 database **";

static uint32_t LittleEndian32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

static uint32_t ByteSwap32(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xff00) | ((v << 8) & 0xff0000) | (v << 24);
}

PageFile::Check PageFile::CheckHeader(const uint8_t *bytes, size_t size)
{
    if (size == 0)
        return Check::kEmpty;
    if (size < kPageSize || memcmp(bytes, kHeaderText, sizeof kHeaderText) != 0)
        return Check::kNotADatabase;
    uint32_t magic = LittleEndian32(bytes + 48);
    uint32_t format = LittleEndian32(bytes + 64);
    if (magic == ByteSwap32(kMagic))
        format = ByteSwap32(format);
    else if (magic != kMagic)
        return Check::kNotADatabase;
    return format == kFileFormat ? Check::kOk : Check::kNotADatabase;
}

PageFile::PageFile(const uint8_t *bytes, size_t size)
    : fBytes(bytes)
{
    uint64_t pages = size / kPageSize;
    fPageCount = pages > UINT32_MAX ? UINT32_MAX : uint32_t(pages);
    if (fPageCount > 0)
        fBigEndian = LittleEndian32(bytes + 48) != kMagic;
}

const uint8_t *PageFile::Page(uint32_t n) const
{
    if (n == 0 || n > fPageCount)
        throw CorruptError();
    return fBytes + size_t(n - 1) * kPageSize;
}

uint16_t PageFile::Get16(const uint8_t *p) const
{
    return fBigEndian ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[0] | p[1] << 8);
}

uint32_t PageFile::Get32(const uint8_t *p) const
{
    uint32_t v = LittleEndian32(p);
    return fBigEndian ? ByteSwap32(v) : v;
}

uint32_t PageFile::HeaderInt(size_t offset) const
{
    return fPageCount == 0 ? 0 : Get32(fBytes + offset);
}

CellHeader PageFile::Cell(const uint8_t *page, uint32_t offset) const
{
    if (offset < kPageHeaderSize || offset % 4 != 0 || offset > kPageSize - kCellHeaderSize)
        throw CorruptError();
    const uint8_t *p = page + offset;
    CellHeader cell;
    cell.offset = offset;
    cell.leftChild = Get32(p);
    cell.keySize = Get16(p + 4) | uint32_t(p[8]) << 16;
    cell.next = Get16(p + 6);
    cell.dataSize = Get16(p + 10) | uint32_t(p[9]) << 16;
    if (offset + cell.Size() > kPageSize)
        throw CorruptError();
    if (OverflowPages(cell.PayloadSize()) > fPageCount)
        throw CorruptError();
    return cell;
}

const uint8_t *PageFile::Payload(const uint8_t *page, const CellHeader &cell, uint32_t from,
                                 uint32_t count, std::vector<uint8_t> &buffer) const
{
    uint32_t total = cell.PayloadSize();
    if (from > total || count > total - from)
        throw CorruptError();
    const uint8_t *local = page + cell.offset + kCellHeaderSize;
    if (!cell.Overflows() || from + count <= kMaxLocalPayload)
        return local + from;

    buffer.resize(count);
    uint8_t *out = buffer.data();
    uint32_t end = from + count;
    uint32_t at = from;
    if (at < kMaxLocalPayload) {
        memcpy(out, local + at, kMaxLocalPayload - at);
        out += kMaxLocalPayload - at;
        at = kMaxLocalPayload;
    }
    // Walk the chain: page k of the chain holds payload bytes from
    // 236 + k * 1020. Its length is bounded by the payload size, and the page
    // holding the payload's last byte must end the chain, so a loop cannot
    // go unnoticed.
    uint32_t next = Get32(local + kMaxLocalPayload);
    uint32_t chainStart = kMaxLocalPayload;
    while (at < end) {
        const uint8_t *overflow = Page(next);
        next = Get32(overflow);
        uint32_t chainEnd = chainStart + kOverflowPayload;
        if (at < chainEnd) {
            uint32_t stop = end < chainEnd ? end : chainEnd;
            memcpy(out, overflow + 4 + (at - chainStart), stop - at);
            out += stop - at;
            at = stop;
        }
        if (chainEnd >= total && next != 0)
            throw CorruptError();
        chainStart = chainEnd;
    }
    return buffer.data();
}

}  // namespace sqlite2
