#include "Check.h"
#include "Fixtures.h"

#include <gtest/gtest.h>

namespace {

TEST(Check, FixturesWrittenByTheRealLibraryAreSound)
{
    SKIP_WITHOUT_FIXTURES();
    for (const char *file : {"edge.sdb", "edge-swapped.sdb", "large.sdb", "empty-table.sdb",
                             "other-table.sdb", "zero-bytes.sdb"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(sqlite2::CheckDatabase(fixtures::Catalogue(file).c_str()),
                  std::vector<std::string>());
    }
}

}  // namespace
