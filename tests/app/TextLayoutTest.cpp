// No text over text: the main window over the shipped catalogue, showing the
// records with the longest value of each searchable field, draws every text
// apart from every other.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "Font.h"
#include "Message.h"
#include "RowLayout.h"
#include "ShippedWindow.h"
#include "TextControl.h"
#include "Utf8.h"
#include "WindowTesting.h"
#include "sqlite.h"

namespace {

// Both tests read the same catalogue file that the window under test opens, so the values searched
// for are ones it really holds.
std::string Shipped() { return std::string(MORVANE_BIN_DIR) + "/kadu.sdb"; }

// The longest value of the column in the shipped catalogue.
std::string Longest(const char* column) {
  // Stays empty when the catalogue cannot be opened, the query fails or the longest value is NULL;
  // the caller takes empty as a failure. The column name is pasted into the SQL unquoted, so pass
  // only fixed names.
  std::string value;
  char* error = nullptr;
  sqlite* db = sqlite_open(Shipped().c_str(), 0, &error);
  if (error)
    sqlite_freemem(error);
  if (!db)
    return value;
  std::string sql = std::string("SELECT ") + column + " FROM FILE_EXTENSIONS ORDER BY LENGTH(" +
                    column + ") DESC LIMIT 1";
  sqlite_exec(
      db, sql.c_str(),
      [](void* out, int, char** values, char**) {
        *static_cast<std::string*>(out) = values[0] ? values[0] : "";
        // Zero lets the query go on; any other value would abort it.
        return 0;
      },
      &value, &error);
  if (error)
    sqlite_freemem(error);
  sqlite_close(db);
  return value;
}

// Coordinates are cut to whole pixels, so two boxes that overlap by a fraction can look merely
// adjacent in a failure message.
std::string Describe(const DrawnText& t) {
  return "\"" + t.text + "\" (" + std::to_string(int(t.box.left)) + ", " +
         std::to_string(int(t.box.top)) + ", " + std::to_string(int(t.box.right)) + ", " +
         std::to_string(int(t.box.bottom)) + ")";
}

}  // namespace

TEST(TextLayout, TheLongestValuesOfTheShippedCatalogueDrawNoTextOverAnother) {
  MainWindow* window = ShowShippedWindow("application/x-vnd.morvane-layout-tests");
  ASSERT_NE(window, nullptr);

  // Each message code picks the field to search, and is paired with the column that supplies its
  // longest value.
  const std::pair<uint32, const char*> fields[] = {{'FExt', "EXTENSION"},
                                                   {'FDes', "DESCRIPTION"},
                                                   {'MIME', "MIME_TYPE"},
                                                   {'FApp', "APPLICATION"},
                                                   {'FCmp', "DEVELOPER"}};
  for (const auto& [code, column] : fields) {
    std::string longest = Longest(column);
    ASSERT_FALSE(longest.empty()) << column;
    window->PostMessage(code);
    kit::testing::WaitForIdle();
    // The window's own thread also uses its views, so the text is set under the lock, and released
    // before the search is posted.
    ASSERT_TRUE(window->Lock());
    window->FindText->SetText(longest.c_str());
    window->Unlock();
    window->PostMessage('Find');
    kit::testing::WaitForIdle();

    std::vector<DrawnText> texts = kit::testing::DrawnTexts(window);
    // With fewer than two texts the loops below would compare nothing and pass.
    ASSERT_GT(texts.size(), 20u) << column;
    // Starting j after i checks each pair once and no text against itself: 21 texts give 210
    // pairs.
    for (size_t i = 0; i < texts.size(); i++)
      for (size_t j = i + 1; j < texts.size(); j++)
        EXPECT_FALSE(texts[i].box.Intersects(texts[j].box))
            << column << ": " << Describe(texts[i]) << " and " << Describe(texts[j]);
    kit::testing::SavePng(window,
                          (std::string(APP_PNG_DIR) + "/longest-" + column + ".png").c_str());
  }
  if (window->Lock())
    window->Quit();
  kit::testing::WaitForIdle();
}

TEST(TextLayout, EveryExtensionOfTwelveCharactersOrFewerFitsItsColumn) {
  std::vector<std::string> extensions;
  char* error = nullptr;
  sqlite* db = sqlite_open(Shipped().c_str(), 0, &error);
  ASSERT_NE(db, nullptr);
  sqlite_exec(
      db, "SELECT EXTENSION FROM FILE_EXTENSIONS",
      [](void* out, int, char** values, char**) {
        static_cast<std::vector<std::string>*>(out)->push_back(values[0] ? values[0] : "");
        return 0;
      },
      &extensions, &error);
  if (error)
    sqlite_freemem(error);
  sqlite_close(db);
  // A failed query leaves the list short or empty, which would otherwise pass as "everything
  // fits".
  ASSERT_GT(extensions.size(), 1000u);

  BFont bold(*be_plain_font);
  bold.SetFace(B_BOLD_FACE);
  bold.SetSize(11);
  float widest = 0;
  std::string widestExtension;
  for (const std::string& extension : extensions) {
    size_t characters = 0;
    // Next moves pos past one whole character, so the limit counts characters, not bytes: "é" is
    // two bytes but counts once.
    for (size_t pos = 0; pos < extension.size(); characters++)
      Utf8::Next(extension.c_str(), extension.size(), &pos);
    if (characters > 12)
      continue;
    float width = bold.StringWidth(extension.c_str());
    if (width > widest)
      widest = width, widestExtension = extension;
  }
  // Checking only the widest covers the rest, and the message names it.
  EXPECT_LE(widest, kExtensionWidth) << widestExtension;
  std::printf("widest extension of up to 12 characters: %s, %.1f of %.1f pixels\n",
              widestExtension.c_str(), widest, kExtensionWidth);
}
