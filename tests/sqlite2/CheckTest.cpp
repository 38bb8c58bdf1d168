#include "Check.h"
#include "Fixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(Check, FixturesWrittenByTheRealLibraryAreSound) {
  SKIP_WITHOUT_FIXTURES();
  for (const char* file : {"edge.sdb", "edge-swapped.sdb", "large.sdb", "empty-table.sdb",
                           "other-table.sdb", "zero-bytes.sdb"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(sqlite2::CheckDatabase(fixtures::Catalogue(file).c_str()),
              std::vector<std::string>());
  }
}

// Faults that reading a table does not meet, since it never reads the
// index or the pages no tree reaches. In edge.sdb the index is page 5; the
// key of its cell at offset 8 is "ctxt" for row 1, that at offset 56 "cavi".
TEST(Check, FindsIndexAndPageFaultsThatReadingDoesNotMeet) {
  SKIP_WITHOUT_FIXTURES();
  const size_t index = 4 * 1024;
  struct Case {
    const char* what;
    std::function<void(Bytes&)> patch;
    const char* problem;
  } cases[] = {
      {"index entry differs from its row", [&](Bytes& b) { b[index + 8 + 12 + 3] = 'u'; },
       "does not match the row"},
      {"index keys out of order", [&](Bytes& b) { b[index + 56 + 12 + 1] = 'z'; },
       "keys out of order"},
      {"index entry for a row that does not exist", [&](Bytes& b) { b[index + 8 + 12 + 8] = 0x7f; },
       "missing row"},
      {"a page no structure uses", [](Bytes& b) { b.resize(b.size() + 1024, 0); }, "never used"},
  };
  Bytes original = fixtures::ReadFile(fixtures::Catalogue("edge.sdb"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = original;
    c.patch(bytes);
    std::vector<std::string> problems = sqlite2::CheckDatabase(bytes.data(), bytes.size());
    bool named = false;
    for (const std::string& problem : problems)
      named = named || problem.find(c.problem) != std::string::npos;
    EXPECT_TRUE(named) << testing::PrintToString(problems);
  }
}

}  // namespace
