// The focus mark: whatever moves the focus, one control shows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Button.h"
#include "ControlLook.h"
#include "ControlsTestSupport.h"
#include "ListView.h"
#include "MenuField.h"
#include "MenuItem.h"
#include "PopUpMenu.h"
#include "ScrollView.h"
#include "StringItem.h"
#include "TextControl.h"

using namespace kit::testing;

namespace {

// The match is exact in red, green and blue, with alpha left out, so a pixel blended with its
// surroundings does not count.
bool IsFocusBlue(rgb_color c) {
  return c.red == ui_color(B_KEYBOARD_NAVIGATION_COLOR).red &&
         c.green == ui_color(B_KEYBOARD_NAVIGATION_COLOR).green &&
         c.blue == ui_color(B_KEYBOARD_NAVIGATION_COLOR).blue;
}

// The names of the views whose frames hold pixels of the focus colour.
std::vector<std::string> Marked(BWindow* window, const std::vector<BView*>& views) {
  // The frames are copied under a single lock, so they belong to the same layout, and the slow
  // pixel scan then runs without holding up the window's thread.
  std::vector<BRect> frames;
  window->Lock();
  for (BView* v : views)
    frames.push_back(v->ConvertToWindow(v->Bounds()));
  window->Unlock();
  std::vector<std::string> marked;
  for (size_t i = 0; i < views.size(); i++) {
    bool any = false;
    // Frames include their right and bottom edges, hence <=. Both loops also test `any`, so the
    // first matching pixel ends the scan of this view.
    for (int32 y = int32(frames[i].top); y <= int32(frames[i].bottom) && !any; y++)
      for (int32 x = int32(frames[i].left); x <= int32(frames[i].right) && !any; x++)
        any = IsFocusBlue(PixelAt(window, x, y));
    if (any)
      marked.push_back(views[i]->Name());
  }
  return marked;
}

}  // namespace

// Each check compares with a list of exactly one name, so it fails when the mark is missing, when
// it is on the wrong control, and also when an old mark was not erased.
TEST(FocusMarkTest, OneControlShowsTheFocusWhateverMovesIt) {
  ControlWindow window(BRect(100, 100, 499, 299));
  auto* text = new BTextControl(BRect(10, 10, 200, 20), "text", "Find:", "*", nullptr);
  auto* menu = new BPopUpMenu("Choose");
  menu->AddItem(new BMenuItem("One", new BMessage('one ')));
  menu->AddItem(new BMenuItem("Two", new BMessage('two ')));
  menu->ItemAt(0)->SetMarked(true);
  auto* field = new BMenuField(BRect(10, 40, 200, 50), "field", "Where:", menu, false);
  auto* find = new BButton(BRect(220, 10, 290, 5), "find", "Find", new BMessage('find'));
  auto* list = new BListView(BRect(12, 80, 200, 180), "list");
  for (const char* row : {"alpha", "beta", "gamma"})
    list->AddItem(new BStringItem(row));
  // The scroll view takes the list as its child, so only the scroll view is added to the window
  // below.
  auto* scroll = new BScrollView("scroll", list, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0, false, true);
  auto* quit = new BButton(BRect(220, 150, 290, 5), "quit", "Quit", new BMessage('quit'));
  // Tab follows the order in which the views are added here. The steps below rely on it, so moving
  // a view in this list changes their expected names.
  for (BView* v : std::vector<BView*>{text, field, find, scroll, quit})
    window->AddChild(v);
  // The focus is set before the window is shown, so the first check covers a mark drawn with the
  // very first picture.
  window.Locked([&] { text->MakeFocus(true); });
  window.Show();
  // The list shows its focus on the scroll view's border.
  const std::vector<BView*> shown{text, field, find, scroll, quit};
  auto mark = [&] { return Marked(window.get(), shown); };
  ASSERT_EQ(mark(), std::vector<std::string>{"text"});

  // The steps build on each other: each starts from the focus the previous one left. Four Tabs go
  // from the text to Quit, a fifth wraps round to the text, and Shift+Tab then wraps back to Quit.
  // Inserting or removing a step shifts what the later ones must expect.
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* marked;
  } steps[] = {
      {"Tab", [&] { PressKey(window.get(), B_TAB); }, "field"},
      {"Tab", [&] { PressKey(window.get(), B_TAB); }, "find"},
      {"Tab", [&] { PressKey(window.get(), B_TAB); }, "scroll"},
      {"Tab", [&] { PressKey(window.get(), B_TAB); }, "quit"},
      {"Tab round", [&] { PressKey(window.get(), B_TAB); }, "text"},
      {"Shift+Tab", [&] { PressKey(window.get(), B_TAB, B_SHIFT_KEY); }, "quit"},
      {"Shift+Tab", [&] { PressKey(window.get(), B_TAB, B_SHIFT_KEY); }, "scroll"},
      {"click in the text", [&] { Click(window.get(), BPoint(150, 15)); }, "text"},
      {"click in the list", [&] { Click(window.get(), BPoint(50, 90)); }, "scroll"},
      {"Shift+Tab", [&] { PressKey(window.get(), B_TAB, B_SHIFT_KEY); }, "find"},
      {"Shift+Tab", [&] { PressKey(window.get(), B_TAB, B_SHIFT_KEY); }, "field"},
      {"menu opened and closed",
       [&] {
         PressKey(window.get(), B_DOWN_ARROW);
         // The menu has to be open before Escape is sent, or the key would not test closing it.
         WaitForIdle();
         PressKey(window.get(), B_ESCAPE);
       },
       "field"},
      {"Tab", [&] { PressKey(window.get(), B_TAB); }, "find"},
  };
  for (const Step& s : steps) {
    s.act();
    // Keys and clicks are handled on the window's thread, so the pixels may be read only once it
    // has finished redrawing.
    ASSERT_TRUE(WaitForIdle());
    EXPECT_EQ(mark(), std::vector<std::string>{s.marked}) << "after " << s.what;
  }
  // The list does not own its rows.
  window.Locked([&] {
    // The cast picks the overload that takes an index, since a plain 0 could also be a null item
    // pointer. RemoveItem returns null once the list is empty, which ends the loop. This must run
    // before `window` goes out of scope and takes the list with it.
    while (BListItem* row = list->RemoveItem(int32(0)))
      delete row;
  });
}
