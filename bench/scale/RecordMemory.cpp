// What a record of the result list costs beside its texts: a million records
// of catalogue-like texts kept as the window keeps them (batches of records
// packed in one buffer each, as the catalogue's worker hands them on, a row
// of the list pointing at each), the heap in use measured before and after.
// Prints bytes per record beyond the bytes of its seven texts (each with its
// NUL), the list's share included; then the same for rows made one by one,
// each with its own copy of the texts.
// Usage: bench-record-memory
#include <malloc.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ListView.h"
#include "RecordBatch.h"
#include "kaduItem.h"

namespace {

constexpr int kRecords = 1000000;
// Records in a batch: what the worker gathers in 50 ms of a listing.
constexpr int kBatchRecords = 40000;

// Record i's texts.
RecordTexts Texts(int i, std::string (&texts)[7]) {
  texts[0] = "x" + std::to_string(i % 99991);
  texts[1] = "Generated format number " + std::to_string(i);
  texts[2] = "application/x-generated-" + std::to_string(i % 977);
  texts[3] = i % 3 ? "B" : "T";
  texts[4] = i % 4 ? "Viewer" : "";
  texts[5] = i % 5 ? "Example Software" : "";
  texts[6] = "www.example.org/formats";
  RecordTexts record;
  for (int k = 0; k < 7; ++k)
    record.field[static_cast<size_t>(k)] = texts[k];
  return record;
}

size_t TextBytes() {
  size_t bytes = 0;
  std::string texts[7];
  for (int i = 0; i < kRecords; ++i)
    for (std::string_view text : Texts(i, texts).field)
      bytes += text.size() + 1;
  return bytes;
}

size_t InUse() { return mallinfo2().uordblks + mallinfo2().hblkhd; }

}  // namespace

int main() {
  const size_t textBytes = TextBytes();
  std::string texts[7];
  {
    BListView list(BRect(0, 0, 599, 299), "list");
    struct Block {
      std::shared_ptr<const RecordBatch> records;
      std::vector<kaduItem> rows;
    };
    std::vector<Block> store;
    const size_t before = InUse();
    for (int first = 0; first < kRecords; first += kBatchRecords) {
      RecordBatch batch;
      for (int i = first; i < first + kBatchRecords && i < kRecords; ++i)
        batch.Add(Texts(i, texts));
      Block block{std::make_shared<const RecordBatch>(batch), {}};
      block.rows.reserve(block.records->Count());
      for (size_t k = 0; k < block.records->Count(); ++k)
        block.rows.push_back(kaduItem::Of(block.records->Packed(k)));
      for (kaduItem& row : block.rows)
        list.AddItem(&row);
      store.push_back(std::move(block));
    }
    const size_t used = InUse() - before;
    std::printf(
        "%d records in batches of %d: %.1f bytes per record beyond its %.1f bytes of "
        "texts\n",
        kRecords, kBatchRecords, double(used - textBytes) / kRecords, double(textBytes) / kRecords);
    list.MakeEmpty();
  }
  {
    BListView list(BRect(0, 0, 599, 299), "list");
    std::vector<std::unique_ptr<kaduItem>> rows;
    rows.reserve(kRecords);
    const size_t before = InUse();
    for (int i = 0; i < kRecords; ++i) {
      rows.push_back(std::make_unique<kaduItem>(Texts(i, texts)));
      list.AddItem(rows.back().get());
    }
    // The vector above is the benchmark's own, not the list's.
    const size_t used = InUse() - before;
    std::printf("%d records made one by one: %.1f bytes per record beyond its texts\n", kRecords,
                double(used - textBytes) / kRecords);
    list.MakeEmpty();
  }
  return 0;
}
