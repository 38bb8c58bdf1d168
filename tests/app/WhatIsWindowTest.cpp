// The dialog "What is NAME?" on the in-memory display, over the shipped
// catalogue, in a desktop of the test's own (a made-up type with two
// applications, the editor the default, and one with none) whose user reads
// German: what it says, its warning, and opening the file from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppWindows.h"
#include "Application.h"
#include "Button.h"
#include "EntryRef.h"
#include "GLibLoop.h"
#include "ListView.h"
#include "MainWindow.h"
#include "Message.h"
#include "ScratchDesktop.h"
#include "ShippedWindow.h"
#include "StringView.h"
#include "TextControl.h"
#include "WhatIsWindow.h"
#include "WindowTesting.h"

namespace {

const ScratchDesktop& Desktop() { return ScratchDesktop::ForThisProcess(); }
const ScratchDesktop& kMadeFirst = Desktop();

class WhatIs : public testing::Test {
 protected:
  void SetUp() override {
    if (!Desktop().Ready())
      GTEST_SKIP() << "no update-mime-database or update-desktop-database";
    fWindow = ShowShippedWindow("application/x-vnd.morvane-whatis-tests");
    ASSERT_NE(fWindow, nullptr);
  }
  void TearDown() override {
    for (int32 i = 0; BWindow* w = kit::WindowAt(i); i++) {
      if (w->Lock())
        w->Quit();
      i = -1;
    }
    kit::testing::WaitForIdle();
    GLibLoop::Stop();  // the launches were made on its thread
  }

  std::string File(const std::string& leaf, const std::string& bytes) {
    Desktop().Folder().WriteFile(leaf, bytes);
    return Desktop().Folder() / leaf;
  }

  // Opens the file with the program, as the application hands a launch's
  // files to its window, and answers the dialog that shows, or null.
  WhatIsWindow* Open(const std::string& path) {
    BMessage refs(B_REFS_RECEIVED);
    entry_ref ref(path);
    refs.AddRef("refs", &ref);
    fWindow->PostMessage(&refs);
    EXPECT_TRUE(kit::testing::WaitForIdle());
    return Dialog();
  }

  static WhatIsWindow* Dialog() {
    WhatIsWindow* found = nullptr;
    int count = 0;
    for (int32 i = 0; BWindow* w = kit::WindowAt(i); i++) {
      if (auto* dialog = dynamic_cast<WhatIsWindow*>(w)) {
        found = dialog;
        count++;
      }
    }
    EXPECT_LE(count, 1) << "one dialog at a time";
    return found;
  }

  // Every text of the dialog, one line each, in the order of its views.
  static std::string Texts(WhatIsWindow* dialog) {
    std::string texts;
    EXPECT_TRUE(dialog->Lock());
    std::vector<BView*> views{dialog->ChildAt(0)};
    for (size_t i = 0; i < views.size(); i++) {
      if (auto* text = dynamic_cast<BStringView*>(views[i]))
        texts += std::string(text->Text()) + "\n";
      for (int32 k = 0; k < views[i]->CountChildren(); k++)
        views.push_back(views[i]->ChildAt(k));
    }
    dialog->Unlock();
    return texts;
  }

  // Pixels of the warning icon's yellow.
  static int WarningPixels(WhatIsWindow* dialog) {
    int yellow = 0;
    for (uint32 pixel : kit::testing::Pixels(dialog)) {
      if (((pixel >> 16) & 0xff) == 255 && ((pixel >> 8) & 0xff) == 203 && (pixel & 0xff) == 0)
        yellow++;
    }
    return yellow;
  }

  static bool Gone() { return Dialog() == nullptr; }

  void Save(WhatIsWindow* dialog, const char* name) {
    kit::testing::SavePng(dialog, (std::string(APP_PNG_DIR) + "/" + name).c_str());
  }

  MainWindow* fWindow = nullptr;
};

TEST_F(WhatIs, AnOpenedFileIsToldAndEnterOpensItWithTheDefaultApplication) {
  const std::string path = File("notes.mvtest", "notes\n");
  WhatIsWindow* dialog = Open(path);
  ASSERT_NE(dialog, nullptr);
  EXPECT_STREQ(dialog->Title(), "What is notes.mvtest?");
  const std::string texts = Texts(dialog);
  for (const char* line :
       {"Records:\n", "By name:\n", "application/x-morvane-test\n", "Description:\n",
        "Morvane-Testdatei\n", "Applications here for application/x-morvane-test:\n",
        "Morvane Test Editor (default)\n", "Morvane Test Viewer\n"})
    EXPECT_NE(texts.find(line), std::string::npos) << line << " in\n" << texts;
  EXPECT_EQ(WarningPixels(dialog), 0) << "no warning where name and content agree";
  ASSERT_EQ(dialog->OpenButtons().size(), 2u);
  ASSERT_TRUE(dialog->Lock());
  EXPECT_TRUE(dialog->OpenButtons()[0]->IsDefault());
  EXPECT_TRUE(dialog->OpenButtons()[0]->IsFocus());
  dialog->Unlock();
  Save(dialog, "whatis-notes.png");
  // The main window looked the name up too.
  ASSERT_TRUE(fWindow->Lock());
  EXPECT_STREQ(fWindow->FindText->Text(), "notes.mvtest");
  fWindow->Unlock();

  kit::testing::PressKey(dialog, B_RETURN);
  ASSERT_TRUE(kit::testing::WaitForIdle());
  EXPECT_TRUE(kit::testing::WaitUntil(fWindow, [] { return Gone(); }));
  EXPECT_TRUE(kit::testing::WaitUntil(fWindow, [] { return !Desktop().Opened("editor").empty(); }));
  EXPECT_EQ(Desktop().Opened("editor"), path);

  // The mouse on the other application's "Open".
  dialog = Open(path);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->Lock());
  BButton* viewer = dialog->OpenButtons()[1];
  BPoint where = viewer->ConvertToWindow(BPoint(10, 5));
  dialog->Unlock();
  kit::testing::Click(dialog, where);
  EXPECT_TRUE(kit::testing::WaitUntil(fWindow, [] { return !Desktop().Opened("viewer").empty(); }));
  EXPECT_EQ(Desktop().Opened("viewer"), path);
  EXPECT_TRUE(kit::testing::WaitUntil(fWindow, [] { return Gone(); }));

  // Escape closes it and opens nothing.
  File("viewer.opened", "");
  dialog = Open(path);
  ASSERT_NE(dialog, nullptr);
  kit::testing::PressKey(dialog, B_ESCAPE);
  ASSERT_TRUE(kit::testing::WaitForIdle());
  EXPECT_TRUE(kit::testing::WaitUntil(fWindow, [] { return Gone(); }));
  EXPECT_EQ(Desktop().Opened("viewer"), "");
}

TEST_F(WhatIs, ANameTheContentBeliesIsWarnedWithTheAlertsWarningIcon) {
  const std::string zip = std::string("PK\x03\x04\x14\0\0\0\0\0", 10) + std::string(40, '\0');
  WhatIsWindow* dialog = Open(File("looks.pdf", zip));
  ASSERT_NE(dialog, nullptr);
  EXPECT_STREQ(dialog->Title(), "What is looks.pdf?");
  std::string texts = Texts(dialog);
  EXPECT_NE(texts.find("\napplication/pdf\n"), std::string::npos) << texts;
  EXPECT_NE(texts.find("\napplication/zip\n"), std::string::npos) << texts;
  for (char& c : texts)
    c = c == '\n' ? ' ' : c;
  EXPECT_NE(texts.find("The name and the content disagree: the name says application/pdf, the "
                       "content is application/zip."),
            std::string::npos)
      << texts;
  EXPECT_NE(texts.find("Records: pdf \xe2\x80\x94 "), std::string::npos) << texts;
  EXPECT_GT(WarningPixels(dialog), 100);
  Save(dialog, "whatis-looks.png");
  ASSERT_TRUE(fWindow->Lock());
  ASSERT_GT(fWindow->SearchResults->CountItems(), 0);
  fWindow->Unlock();
}

TEST_F(WhatIs, WhatNothingOpensOrCannotBeReadIsSaidAndANewFileReplacesTheDialog) {
  WhatIsWindow* dialog = Open(File("lonely.mvorphan", "alone\n"));
  ASSERT_NE(dialog, nullptr);
  std::string texts = Texts(dialog);
  for (char& c : texts)
    c = c == '\n' ? ' ' : c;
  EXPECT_NE(texts.find("No application installed here opens files of type "
                       "application/x-morvane-orphan."),
            std::string::npos)
      << texts;
  EXPECT_TRUE(dialog->OpenButtons().empty());
  ASSERT_TRUE(dialog->Lock());
  EXPECT_TRUE(dialog->CloseButton()->IsFocus());
  dialog->Unlock();
  // Another file replaces the dialog, which says why it cannot be read.
  dialog = Open(Desktop().Folder() / "gone.pdf");
  ASSERT_NE(dialog, nullptr);
  EXPECT_STREQ(dialog->Title(), "What is gone.pdf?");
  EXPECT_NE(Texts(dialog).find("gone.pdf cannot be read: No such file or directory.\n"),
            std::string::npos)
      << Texts(dialog);
  kit::testing::PressKey(dialog, B_RETURN);  // Close has the focus
  ASSERT_TRUE(kit::testing::WaitForIdle());
  EXPECT_TRUE(kit::testing::WaitUntil(fWindow, [] { return Gone(); }));
}

}  // namespace
