// The desktop's types and applications through the kit: this machine's shared
// MIME database with a made-up type added in a desktop of the test's own, its
// German description, and the two applications installed for it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "ContentTypes.h"
#include "GLibLoop.h"
#include "ScratchDesktop.h"

namespace {

using namespace kit_storage;

const ScratchDesktop& Desktop() { return ScratchDesktop::ForThisProcess(); }
// Initialising this reference builds the scratch desktop before main starts, ahead of every test.
const ScratchDesktop& kMadeFirst = Desktop();

// This is a macro because GTEST_SKIP returns from the function it stands in; inside a helper
// function it would leave the test running.
#define SKIP_WITHOUT_DESKTOP() \
  if (!Desktop().Ready())      \
  GTEST_SKIP() << "no update-mime-database or update-desktop-database"

// The length is given because the bytes contain zeros, at which a plain string literal would be
// cut off.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

TEST(ContentTypes, NamesAndContentGetTheDatabasesTypes) {
  SKIP_WITHOUT_DESKTOP();
  // Starting from true shows that the call itself clears the flag for a name with a single type.
  bool ambiguous = true;
  EXPECT_EQ(TypeOfName("notes.mvtest", &ambiguous), ScratchDesktop::kType);
  EXPECT_FALSE(ambiguous);
  EXPECT_EQ(TypeOfName("IMG_1234.JPG"), "image/jpeg");
  EXPECT_EQ(TypeOfName("Makefile"), "text/x-makefile");
  EXPECT_EQ(TypeOfName("no-extension"), "");
  // An OpenType font and an ODF formula template share *.otf.
  EXPECT_FALSE(TypeOfName("Font.otf", &ambiguous).empty());
  EXPECT_TRUE(ambiguous);

  EXPECT_EQ(TypeOfContent(kPng.data(), kPng.size()), "image/png");
  // No content is a case of its own with its own type, and a null pointer is accepted with length
  // 0.
  EXPECT_EQ(TypeOfContent(nullptr, 0), "application/x-zerosize");
  EXPECT_EQ(TypeOfContent("plain words\n", 12), "text/plain");
  EXPECT_EQ(TypeOfContent("\x01\x02\x03\xff\xfe", 5), "application/octet-stream");
  // The name decides; the bytes only choose among the name's types.
  EXPECT_EQ(TypeOfFile("picture.jpg", kPng.data(), kPng.size()), "image/jpeg");
  // The name allows two types, and the leading OTTO bytes settle on the font.
  EXPECT_EQ(TypeOfFile("Font.otf", "OTTO\0\0", 6), "font/otf");
}

TEST(ContentTypes, AliasesAndKindsAreResolved) {
  SKIP_WITHOUT_DESKTOP();
  EXPECT_EQ(CanonicalType("application/x-font-ttf"), "font/ttf");
  // An unknown type comes back unchanged, so callers need not treat it separately.
  EXPECT_EQ(CanonicalType("application/x-never-heard-of"), "application/x-never-heard-of");
  EXPECT_TRUE(IsKnownType("application/x-font-ttf"));
  EXPECT_TRUE(IsKnownType(ScratchDesktop::kType));
  EXPECT_FALSE(IsKnownType("font/sfnt"));
  // The relation follows the database's parent types, not the spelling: an OpenType font counts as
  // a TrueType one, and a word processor document as the zip archive that contains it.
  EXPECT_TRUE(TypeIsA("font/otf", "font/ttf"));
  EXPECT_TRUE(TypeIsA("application/vnd.openxmlformats-officedocument.wordprocessingml.document",
                      "application/zip"));
  EXPECT_TRUE(TypeIsA("text/x-python", "text/plain"));
  EXPECT_FALSE(TypeIsA("application/zip", "application/pdf"));
}

TEST(ContentTypes, DescriptionsAreInTheUsersLanguage) {
  SKIP_WITHOUT_DESKTOP();
  EXPECT_EQ(TypeDescription(ScratchDesktop::kType), ScratchDesktop::kGerman);
}

TEST(ContentTypes, TheApplicationsInstalledComeDefaultFirstAndOpenTheFile) {
  SKIP_WITHOUT_DESKTOP();
  std::vector<TypeApplication> applications = ApplicationsForType(ScratchDesktop::kType);
  // The size is asserted, not merely expected, because the lines below index both elements.
  ASSERT_EQ(applications.size(), 2u);
  EXPECT_EQ(applications[0].id, ScratchDesktop::kEditor);
  EXPECT_EQ(applications[0].name, "Morvane Test Editor");
  EXPECT_TRUE(applications[0].isDefault);
  EXPECT_EQ(applications[1].id, ScratchDesktop::kViewer);
  EXPECT_FALSE(applications[1].isDefault);
  EXPECT_TRUE(ApplicationsForType("application/x-nobody-opens-this").empty());

  const std::string file = Desktop().Folder() / "notes.mvtest";
  Desktop().Folder().WriteFile("notes.mvtest", "notes");
  std::string reason;
  ASSERT_EQ(OpenWithApplication(ScratchDesktop::kViewer, file, &reason), B_OK) << reason;
  // The application runs as a separate process, so its record of the opened file appears some time
  // after the launch call returns. Polling every 10 ms ends as soon as it does, and the steady
  // clock keeps the ten-second limit unaffected by changes to the system time.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Desktop().Opened("viewer").empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(Desktop().Opened("viewer"), file);
  // The viewer was asked for by id, so the default editor must not have been started as well.
  EXPECT_EQ(Desktop().Opened("editor"), "");

  // A missing application is reported at once through the status and a reason that names the id,
  // so there is nothing to wait for.
  EXPECT_EQ(OpenWithApplication("morvane-test-missing.desktop", file, &reason), B_ENTRY_NOT_FOUND);
  EXPECT_EQ(reason, "no application morvane-test-missing.desktop is installed");
  GLibLoop::Stop();  // the launches were made on its thread
}

}  // namespace
