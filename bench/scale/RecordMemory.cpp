// What a record of the result list costs beside its texts: a million records
// of catalogue-like texts appended to a list, the heap in use measured before
// and after. Prints bytes per record beyond the bytes of its seven texts (each
// with its NUL), the list's share included.
// Usage: bench-record-memory
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ListView.h"
#include "kaduItem.h"

int main() {
  constexpr int kRecords = 1000000;
  BListView list(BRect(0, 0, 599, 299), "list");
  std::vector<BListItem*> records;
  size_t textBytes = 0;
  const size_t before = mallinfo2().uordblks;
  for (int i = 0; i < kRecords; ++i) {
    std::string texts[7] = {"x" + std::to_string(i % 99991),
                            "Generated format number " + std::to_string(i),
                            "application/x-generated-" + std::to_string(i % 977),
                            i % 3 ? "B" : "T",
                            i % 4 ? "Viewer" : "",
                            i % 5 ? "Example Software" : "",
                            "www.example.org/formats"};
    for (const std::string& text : texts)
      textBytes += text.size() + 1;
    auto* record = new kaduItem(texts[0].c_str(), texts[1].data(), texts[2].data(), texts[3].data(),
                                texts[4].data(), texts[5].data(), texts[6].data());
    list.AddItem(record);
    records.push_back(record);
  }
  // The vector above is the benchmark's own, not the list's.
  const size_t used = mallinfo2().uordblks - before - records.capacity() * sizeof(BListItem*);
  std::printf("%d records: %.1f bytes per record beyond its %.1f bytes of texts\n", kRecords,
              double(used - textBytes) / kRecords, double(textBytes) / kRecords);
  list.MakeEmpty();
  for (BListItem* record : records)
    delete record;
  return 0;
}
