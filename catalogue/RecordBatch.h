// Records one after the other in one buffer, with no allocation of their own:
// each record's seven texts in column order, each ended by its NUL (a record
// "packed"), and where each record starts. The catalogue's worker gathers the
// rows of a search in batches; the window keeps them as they come, as the
// store behind its list, and the export reads them there.
#ifndef MORVANE_CATALOGUE_RECORDBATCH_H
#define MORVANE_CATALOGUE_RECORDBATCH_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "RecordTexts.h"

// The column's text of a packed record: the texts follow one another, so the
// column's is found past the NULs of those before it.
const char* PackedText(const char* packed, RecordColumn column);
// Views of a packed record's seven texts, valid as long as the record.
RecordTexts UnpackRecord(const char* packed);
// A packed copy of the texts, in a block of its own.
std::unique_ptr<char[]> PackRecord(const RecordTexts& record);

class RecordBatch {
 public:
  // Room for the texts of about `bytes`, so that a batch filled to about that
  // size is never moved in memory.
  void Reserve(size_t bytes, size_t records);
  // Copies the record in. A text holding a NUL ends there: the library's
  // rows never hold one. The batch must hold less than 4 GiB of texts before.
  void Add(const RecordTexts& record);

  size_t Count() const { return fStarts.size(); }
  bool Empty() const { return fStarts.empty(); }
  // The record, packed; valid while the batch lives and is not added to.
  const char* Packed(size_t index) const { return fTexts.data() + fStarts[index]; }
  RecordTexts Texts(size_t index) const { return UnpackRecord(Packed(index)); }
  // The bytes of the records' texts, their NULs included.
  size_t TextBytes() const { return fTexts.size(); }
  // The bytes the batch holds, spare room included.
  size_t HeldBytes() const { return fTexts.capacity() + fStarts.capacity() * sizeof(fStarts[0]); }
  // Gives back the spare room.
  void ShrinkToFit();
  // Keeps the first `count` records only.
  void Truncate(size_t count) {
    if (count >= Count())
      return;
    fTexts.resize(fStarts[count]);
    fStarts.resize(count);
  }
  // Empties the batch and keeps its room.
  void Clear() {
    fTexts.clear();
    fStarts.clear();
  }

 private:
  std::vector<char> fTexts;
  // Where each record starts in fTexts. A batch stays far below 4 GiB: the
  // worker hands its batches on by the few MiB.
  std::vector<uint32_t> fStarts;
};

#endif
