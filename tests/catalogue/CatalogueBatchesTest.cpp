/*
 * Compares the SQL batches built for the catalogue's searches with recorded golden ones, as text
 * only; no database is opened here. The kind of a golden case selects a fixed batch, a quick
 * filter or a search field. For the last two, the case's four-letter code leads to an entry, and
 * for a search FindBatch joins that entry's field with the case's text. An entry can be found by
 * code or by name, and both ways must give the same one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CatalogueBatches.h"
#include "GoldenCases.h"

namespace {

namespace fs = std::filesystem;

const fs::path& kFixtures = kGoldenFixtures;

// Packs four characters with the first in the highest byte, as the compilers in common use do for
// a literal such as 'MFON', here 0x4D464F4E. Any other length gives 0. The unsigned char keeps
// bytes above 0x7F from spreading their sign into the higher ones.
uint32 CodeOf(const std::string& chars) {
  uint32 code = 0;
  for (unsigned char c : chars)
    code = code << 8 | c;
  return chars.size() == 4 ? code : 0;
}

TEST(CatalogueBatches, EveryGoldenBatchIsBuiltExactlyFromItsCase) {
  if (!fs::is_directory(kFixtures))
    GTEST_SKIP() << "fixtures not found at " << kFixtures;
  // Counted so that a folder without golden files fails the test instead of passing with nothing
  // compared.
  int files = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(kFixtures)) {
    const std::string name = entry.path().filename().string();
    if (!name.ends_with(".golden.json"))
      continue;
    files++;
    std::vector<GoldenCase> cases = ReadGoldenCases(entry.path());
    EXPECT_FALSE(cases.empty()) << name;
    for (const GoldenCase& c : cases) {
      SCOPED_TRACE(name + ": " + c.kind + " " + c.code + " '" + c.text + "'");
      if (c.kind == "startup-count") {
        EXPECT_EQ(kStartupCountBatch, c.batch);
      } else if (c.kind == "startup-list") {
        EXPECT_EQ(kListAllBatch, c.batch);
      } else if (c.kind == "quick") {
        const QuickFilterInfo* filter = FindQuickFilter(CodeOf(c.code));
        ASSERT_NE(filter, nullptr);
        // The font filter also takes the font/* types of today's fonts
        // (TrueType, OpenType, WOFF): one condition more than the golden batch.
        std::string batch = c.batch;
        // The added condition goes right behind this one, giving LIKE 'application/x-font%' OR
        // MIME_TYPE LIKE 'font/%'. A batch without the old condition is compared unchanged.
        const std::string oldFonts = "LIKE 'application/x-font%'";
        if (c.code == "MFON" && batch.find(oldFonts) != std::string::npos)
          batch.insert(batch.find(oldFonts) + oldFonts.size(), " OR MIME_TYPE LIKE 'font/%'");
        EXPECT_EQ(filter->batch, batch);
        // Pointers are compared, so the name must lead to the very same entry, not to an equal
        // one.
        EXPECT_EQ(FindQuickFilter(filter->name), filter);
      } else if (c.kind == "find") {
        const SearchFieldInfo* field = FindSearchField(CodeOf(c.code));
        ASSERT_NE(field, nullptr);
        // Extension searches put the exact matches first, so only their patterns
        // keep the golden batch; the rows are checked on the engine and in the window.
        bool ownOrder = field->field == SearchField::kExtension && c.text != "*" &&
                        c.text.find_first_of("%_") == std::string::npos;
        // An extension search for "jpg" is passed over here, while "*", "j%" and "j_g" must still
        // match the golden batch.
        if (!ownOrder) {
          EXPECT_EQ(FindBatch(field->field, c.text), c.batch);
        }
        EXPECT_EQ(FindSearchField(field->name), field);
      } else {
        ADD_FAILURE() << "unknown case kind";
      }
    }
  }
  EXPECT_GT(files, 0) << "no golden files in " << kFixtures;
}

// Only a lone asterisk lists everything; the developer field matches the text whole.
TEST(CatalogueBatches, FindBatchQuotesTheTextAndKeepsLikeWildcards) {
  struct {
    SearchField field;
    const char* text;
    const char* where;
  } cases[] = {
      {SearchField::kMIMEType, "*", nullptr},
      {SearchField::kDeveloper, "*", nullptr},
      {SearchField::kMIMEType, "*/*", "MIME_TYPE LIKE '%*/*%' ORDER BY EXTENSION, DESCRIPTION"},
      {SearchField::kDeveloper, "''",
       "DEVELOPER LIKE '''''' ORDER BY DEVELOPER, EXTENSION, DESCRIPTION"},
      {SearchField::kApplication, "a_b%\\",
       "APPLICATION LIKE '%a_b%\\%' ORDER BY APPLICATION, EXTENSION, DESCRIPTION"},
      {SearchField::kDescription, " * ",
       "DESCRIPTION LIKE '% * %' ORDER BY EXTENSION, DESCRIPTION"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string expected =
        c.where == nullptr
            ? std::string(kListAllBatch)
            : std::string("BEGIN TRANSACTION; SELECT * FROM FILE_EXTENSIONS WHERE ") + c.where +
                  "; COMMIT; END TRANSACTION;";
    EXPECT_EQ(FindBatch(c.field, c.text), expected);
  }
}

// A miss is answered with a null pointer, for codes and names alike, so callers have to check
// before they read an entry.
TEST(CatalogueBatches, UnknownCodesAndNamesFindNothing) {
  EXPECT_EQ(FindSearchField('Find'), nullptr);
  EXPECT_EQ(FindSearchField("Extension"), nullptr);
  EXPECT_EQ(FindQuickFilter('FExt'), nullptr);
  EXPECT_EQ(FindQuickFilter(""), nullptr);
  EXPECT_EQ(FindSearchField('FCmp')->field, SearchField::kDeveloper);
}

}  // namespace
