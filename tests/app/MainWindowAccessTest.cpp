// The main window as a screen reader finds it: each chooser and the search
// text labelled by its label, the rows saying their records.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ListView.h"
#include "MenuField.h"
#include "ShippedWindow.h"
#include "StatusBar.h"
#include "StringView.h"
#include "TextControl.h"
#include "kaduItem.h"

namespace {

// A null view, or one that gives no information, is recorded as a failure without stopping the
// test, and the caller then compares against an info that was never filled in. Part 0 is what the
// tests pass to ask about a control as a whole.
access_info Info(access_node node) {
  access_info info;
  EXPECT_TRUE(node.view && node.view->GetAccessInfo(node.part, &info));
  return info;
}

}  // namespace

TEST(MainWindowAccess, TheLabelsLabelTheirControlsAndTheRowsSayTheirRecords) {
  MainWindow* window = ShowShippedWindow("application/x-vnd.morvane-access-test");
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->Lock());
  const std::vector<std::pair<BView*, const char*>> labelled = {
      {window->FindParams, "Where to find:"},
      {window->FindText, "What to find:"},
      {window->QuickFindMenuField, "Quick find:"},
      {window->ExportParams, "Export results as:"},
  };
  for (const auto& [control, label] : labelled) {
    // The link is followed from both ends: the control names its label, and that label must point
    // back to the same control.
    access_info info = Info({control, 0});
    access_info labelInfo = Info(info.labelledBy);
    EXPECT_EQ(labelInfo.role, B_ACCESS_LABEL) << label;
    EXPECT_EQ(labelInfo.name, label);
    EXPECT_EQ(labelInfo.labelFor, (access_node{control, 0})) << label;
  }
  EXPECT_EQ(Info({window->FindText, 0}).role, B_ACCESS_ENTRY);
  EXPECT_EQ(Info({window->FindParams, 0}).name, "Extension");
  EXPECT_EQ(Info({window->QuickFindMenuField, 0}).name, "Choose");
  EXPECT_EQ(Info({window->ExportParams, 0}).name, "HTML File");

  // Every row is asked of the list, and says what its record has.
  BListView* list = window->SearchResults;
  ASSERT_GT(list->CountItems(), 0);
  EXPECT_EQ(list->CountAccessChildren(0), list->CountItems());
  // The first and the last row are tried; a list of one record tries row 0 twice.
  for (int32 i : {0, list->CountItems() - 1}) {
    auto* record = static_cast<kaduItem*>(list->ItemAt(i));
    std::string name;
    // Empty fields leave no stray comma: "pdf", "", "application/pdf", "" gives "pdf,
    // application/pdf".
    for (const char* text :
         {record->Extension(), record->Description(), record->MIMEType(), record->Application()})
      if (*text)
        name += (name.empty() ? "" : ", ") + std::string(text);
    EXPECT_EQ(Info(list->AccessChildAt(0, i)).name, name);
  }
  access_info count = Info({window->RecCountStringView, 0});
  EXPECT_EQ(count.role, B_ACCESS_LABEL);
  EXPECT_EQ(count.name, window->RecCountStringView->Text());
  access_info progress = Info({window->ExportStatus, 0});
  EXPECT_EQ(progress.role, B_ACCESS_PROGRESS_BAR);
  EXPECT_EQ(progress.value, 0);
  // Quit needs the lock taken at the start and destroys the window, so no pointer into it is used
  // afterwards.
  window->Quit();
}
