// Menu fields in a window on the in-memory display: opening, picking with the
// mouse and the keys, closing without a pick, placement on the screen, and
// the look of an open menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../interface/WindowTestSupport.h"
#include "Menu.h"
#include "MenuField.h"
#include "MenuItem.h"
#include "MenuWindow.h"
#include "Message.h"
#include "PngWriter.h"
#include "PopUpMenu.h"
#include "SeparatorItem.h"

namespace {

using kit::testing::Click;
using kit::testing::PressKey;
using kit::testing::WaitForIdle;

// Item i carries the code 'it0' + i.
constexpr uint32 Code(int i) { return 'it00' + static_cast<uint32>(i); }

// A null label makes a separator. Separators use up an index too, so item i carries Code(i) even
// below one: with a separator at 2, the item at 3 has Code(3). `radio` decides both whether a pick
// is marked and whether the marked item's label stands for the menu.
BPopUpMenu* NewMenu(const char* name, std::vector<const char*> labels, bool radio = true) {
  auto* menu = new BPopUpMenu(name, radio, radio);
  // The cast gives both arms of the conditional the same pointer type.
  for (size_t i = 0; i < labels.size(); i++)
    menu->AddItem(labels[i] ? new BMenuItem(labels[i], new BMessage(Code(static_cast<int>(i))))
                            : static_cast<BMenuItem*>(new BSeparatorItem));
  return menu;
}

// A window that writes down the codes of the messages it is sent.
class RecordingWindow : public BWindow {
 public:
  explicit RecordingWindow(BRect frame)
      : BWindow(frame, "Menus", B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE) {}
  // Runs in the window's thread while the test reads from its own, so both lists are filled under
  // the lock. They grow together: entry i of one belongs to entry i of the other, and a message
  // without a source adds a null pointer.
  void MessageReceived(BMessage* message) override {
    std::lock_guard<std::mutex> l(fLock);
    fCodes.push_back(message->what);
    void* source = nullptr;
    message->FindPointer("source", &source);
    fSources.push_back(source);
  }
  // Returns a copy made under the lock, so the test can compare it while more messages arrive.
  std::vector<uint32> Codes() {
    std::lock_guard<std::mutex> l(fLock);
    return fCodes;
  }
  std::vector<void*> Sources() {
    std::lock_guard<std::mutex> l(fLock);
    return fSources;
  }

 private:
  std::mutex fLock;
  std::vector<uint32> fCodes;
  std::vector<void*> fSources;
};

// Holds one window at a time. Tests that go through several cases call Build for each and drop
// `shown` at the end of the case; the plain pointers then mean nothing until the next Build.
class MenuFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display = kit::testing::UseMemoryDisplay();
    ASSERT_NE(display, nullptr);
    // A fixed screen of 1024 by 768 makes the menu's placement predictable, above all near the
    // edges.
    display->SetScreenFrame(BRect(0, 0, 1023, 767));
  }

  // A window at `frame` with the field "Where to find:" at (10, 10) and a
  // view that takes clicks and keys below it.
  void Build(BRect frame = BRect(100, 100, 500, 300), BPoint fieldAt = BPoint(10, 10)) {
    // `shown` takes the window over; `window` stays as a plain pointer with the recorder's type,
    // for Codes and Sources.
    window = new RecordingWindow(frame);
    shown = std::make_unique<ShownWindow>(window);
    // The null entry puts a separator at index 2, so MIME is 3, Application 4 and Developer 5.
    menu = NewMenu("WhereToFind",
                   {"Extension", "Description", nullptr, "MIME", "Application", "Developer"});
    // Marked before the field is built, so the field shows Extension from the start.
    menu->ItemAt(0)->SetMarked(true);
    field = new BMenuField(BRect(fieldAt.x, fieldAt.y, fieldAt.x + 300, fieldAt.y + 200),
                           "FindParams", "Where to find:", menu, false);
    window->AddChild(field);
    other = new InputView(BRect(10, 120, 200, 180), "other");
    window->AddChild(other);
    // Gives the keys a known place to go when no menu is open, which lets tests check who received
    // them.
    other->MakeFocus(true);
    shown->Show();
  }

  // The menu and the field are also used by the window's thread, so this and the helpers below
  // lock the window for each look and release it before returning. The point is the button's
  // middle in window coordinates.
  BPoint ButtonPoint() {
    window->Lock();
    BRect b = field->MenuButtonFrame();
    BPoint p = field->ConvertToWindow(BPoint(b.left + b.Width() / 2, b.top + b.Height() / 2));
    window->Unlock();
    return p;
  }

  bool IsOpen() {
    window->Lock();
    bool open = field->IsMenuOpen();
    window->Unlock();
    return open;
  }

  BRect MenuFrame() {
    window->Lock();
    BRect r = field->MenuFrame();
    window->Unlock();
    return r;
  }

  std::string Shown() {
    window->Lock();
    std::string s = field->MenuItem()->Label();
    window->Unlock();
    return s;
  }

  int32 Marked() {
    window->Lock();
    int32 i = menu->FindMarkedIndex();
    window->Unlock();
    return i;
  }

  // The pop-up is a window of its own on the display and carries the menu's name. The id is 0 when
  // there is no such window, which is how ExpectClosed sees that it is gone.
  display_window_id MenuWindowId() { return display->FindWindow(menu->Name()); }

  // The middle of item `index`, in the pop-up window's coordinates.
  BPoint ItemPoint(int32 index) {
    // Works out the layout afresh from the menu's labels, separators and font instead of asking
    // the open window, so it also works for items that cannot be picked. The menu is read under
    // the lock; the geometry is computed from the copies afterwards.
    std::vector<kit::MenuEntry> entries;
    window->Lock();
    for (int32 i = 0; i < menu->CountItems(); i++) {
      kit::MenuEntry e;
      e.separator = menu->ItemAt(i)->IsSeparator();
      e.label = menu->ItemAt(i)->Label();
      entries.push_back(e);
    }
    BFont font;
    menu->GetFont(&font);
    window->Unlock();
    kit::MenuGeometry g = kit::MenuGeometry::Build(entries, font, 0);
    size_t i = static_cast<size_t>(index);
    // x = 30 is right of the column for the check mark, and floor gives a whole pixel when top and
    // bottom add up to an odd number.
    return BPoint(30, std::floor((g.tops[i] + g.bottoms[i]) / 2));
  }

  void Open() {
    Click(window, ButtonPoint());
    ASSERT_TRUE(WaitForIdle());
    ASSERT_TRUE(IsOpen());
    // The field's own state is not enough: the display has to hold the pop-up window and show it.
    MemoryDisplay::WindowState state;
    ASSERT_TRUE(display->GetWindowState(MenuWindowId(), &state));
    ASSERT_TRUE(state.shown);
  }

  void ExpectClosed() {
    EXPECT_FALSE(IsOpen());
    // Checks the display as well as the field, so a window left behind is caught.
    EXPECT_EQ(MenuWindowId(), 0u) << "the pop-up window is gone";
  }

  MemoryDisplay* display = nullptr;
  RecordingWindow* window = nullptr;
  std::unique_ptr<ShownWindow> shown;
  BPopUpMenu* menu = nullptr;
  BMenuField* field = nullptr;
  InputView* other = nullptr;
};

TEST_F(MenuFieldTest, ClickOnAnItemMarksItSendsItsMessageOnceAndCloses) {
  Build();
  EXPECT_EQ(Shown(), "Extension");
  Open();
  BRect button = field->ConvertToScreen(field->MenuButtonFrame());
  // Both frames are inclusive screen rectangles, so a menu right under the button starts at its
  // bottom + 1.
  EXPECT_EQ(MenuFrame().top, button.bottom + 1);  // below the field
  EXPECT_EQ(MenuFrame().left, button.left);

  display->Click(MenuWindowId(), ItemPoint(4));
  ASSERT_TRUE(WaitForIdle());
  ExpectClosed();
  // Comparing the whole list proves that the message came once, and that nothing else was sent.
  EXPECT_EQ(window->Codes(), std::vector<uint32>{Code(4)});
  window->Lock();
  // The message names the item that sent it, as a pointer under "source".
  EXPECT_EQ(window->Sources(), std::vector<void*>{menu->ItemAt(4)});
  window->Unlock();
  EXPECT_EQ(Marked(), 4);
  EXPECT_EQ(Shown(), "Application");

  // Picking the marked item again keeps it marked and sends again.
  Open();
  display->Click(MenuWindowId(), ItemPoint(4));
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(window->Codes(), (std::vector<uint32>{Code(4), Code(4)}));
  EXPECT_EQ(Marked(), 4);
}

TEST_F(MenuFieldTest, PickFromAMenuWithoutRadioModeMarksNothing) {
  Build();
  window->Lock();
  // A second field in the same window, whose menu is made without radio mode; its "audio" item
  // carries Code(0).
  auto* quick = new BMenuField(BRect(10, 60, 300, 70), "Quick",
                               "Quick find:", NewMenu("Choose", {"audio", "text"}, false), false);
  window->AddChild(quick);
  BRect b = quick->MenuButtonFrame();
  BPoint at = quick->ConvertToWindow(BPoint(b.left + 5, b.top + 5));
  window->Unlock();
  Click(window, at);
  ASSERT_TRUE(WaitForIdle());
  // The menu was given no mark and is found by its own name; y = 8 falls in the first item.
  display->Click(display->FindWindow("Choose"), BPoint(30, 8));
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(window->Codes(), std::vector<uint32>{Code(0)});
  window->Lock();
  EXPECT_EQ(quick->Menu()->FindMarked(), nullptr);
  // With no item marked the field goes on showing the menu's name, even after a pick.
  EXPECT_STREQ(quick->MenuItem()->Label(), "Choose");
  window->Unlock();
}

TEST_F(MenuFieldTest, PressDragAndReleaseOnAnItemPicksIt) {
  Build();
  // The press opens the menu; the window holding the mouse gets the moves and
  // the release, as a native pointer grab gives them, in its coordinates.
  BPoint from = ButtonPoint();
  // A press without its release, so the menu opens while the button is still held down.
  display->Inject(window->DisplayWindow(), [&] {
    DisplayEvent e;
    e.kind = DisplayEvent::kMouseDown;
    e.where = from;
    e.buttons = B_PRIMARY_MOUSE_BUTTON;
    e.clicks = 1;
    return e;
  }());
  ASSERT_TRUE(WaitForIdle());
  ASSERT_TRUE(IsOpen());
  // ItemPoint counts from the pop-up's corner and MenuFrame is in screen coordinates: adding them
  // gives a screen point, and taking off the window's corner turns it into the window's
  // coordinates.
  BPoint to = MenuFrame().LeftTop() + ItemPoint(3) - window->Frame().LeftTop();
  display->MoveMouse(window->DisplayWindow(), to, B_PRIMARY_MOUSE_BUTTON);
  ASSERT_TRUE(WaitForIdle());
  window->Lock();
  // Moving on to an item must only light it; the pick waits for the release.
  EXPECT_TRUE(field->IsMenuOpen());
  window->Unlock();
  DisplayEvent up;
  up.kind = DisplayEvent::kMouseUp;
  up.where = to;
  display->Inject(window->DisplayWindow(), up);
  ASSERT_TRUE(WaitForIdle());
  ExpectClosed();
  EXPECT_EQ(window->Codes(), std::vector<uint32>{Code(3)});
  EXPECT_EQ(Shown(), "MIME");
}

TEST_F(MenuFieldTest, KeysMoveOverSeparatorsAndDisabledItemsAndEnterPicks) {
  Build();
  window->Lock();
  // Leaves 0, 1, 3 and 5 for the keys to stop at, with a separator at 2 and a disabled item at 4
  // between them.
  menu->ItemAt(4)->SetEnabled(false);
  window->Unlock();
  Open();
  // Opened by the mouse nothing is lit: the first Down lights the first item.
  for (int i = 0; i < 4; i++)
    PressKey(window, B_DOWN_ARROW);  // 0, 1, 3, 5
  PressKey(window, B_DOWN_ARROW);    // stays on the last
  PressKey(window, B_UP_ARROW);      // back over 4 to 3
  // The highlight stands on 3 by now: four Downs led to 5, the fifth had nowhere to go, and Up
  // passed over 4.
  PressKey(window, B_ENTER);
  ASSERT_TRUE(WaitForIdle());
  ExpectClosed();
  EXPECT_EQ(window->Codes(), std::vector<uint32>{Code(3)});
  EXPECT_EQ(Marked(), 3);
  EXPECT_EQ(other->typed, "") << "keys went to the open menu, not the focus view";

  // The focus view has its keys back and still holds the focus.
  kit::testing::TypeText(window, "x");
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(other->typed, "x");
}

TEST_F(MenuFieldTest, FocusedFieldOpensOnDownWithTheMarkedItemLit) {
  Build();
  window->Lock();
  field->MakeFocus(true);
  window->Unlock();
  // With the focus on the field itself, Down opens the menu instead of moving in it.
  PressKey(window, B_DOWN_ARROW);
  ASSERT_TRUE(WaitForIdle());
  ASSERT_TRUE(IsOpen());
  // Opened by the keyboard the marked item 0 is already lit, so one Down reaches 1. After opening
  // with the mouse the same key would only light item 0.
  PressKey(window, B_DOWN_ARROW);  // from Extension to Description
  PressKey(window, B_SPACE);
  ASSERT_TRUE(WaitForIdle());
  ExpectClosed();
  EXPECT_EQ(window->Codes(), std::vector<uint32>{Code(1)});
}

TEST_F(MenuFieldTest, EscapeOrAClickOutsideClosesWithoutSending) {
  struct Case {
    const char* name;
    int action;  // 0 Escape, 1 click on another view, 2 click on the field, 3 deactivation
  };
  // Each way of closing gets a window of its own, so marks and messages from one case cannot show
  // up in the next.
  for (Case c : {Case{"Escape", 0}, Case{"click on another view", 1}, Case{"click on the field", 2},
                 Case{"window deactivated", 3}}) {
    SCOPED_TRACE(c.name);
    Build();
    Open();
    // Makes sure that a lit item is not taken for a picked one when the menu closes.
    PressKey(window, B_DOWN_ARROW);  // something lit, nothing picked
    switch (c.action) {
      case 0:
        PressKey(window, B_ESCAPE);
        break;
      case 1:
        // This point lies inside `other`, which records the clicks it gets.
        Click(window, BPoint(50, 150));
        break;
      case 2:
        // The button that opened the menu closes it again; it must not open it a second time.
        Click(window, ButtonPoint());
        break;
      case 3: {
        DisplayEvent e;
        e.kind = DisplayEvent::kDeactivated;
        display->Inject(window->DisplayWindow(), e);
        break;
      }
    }
    ASSERT_TRUE(WaitForIdle());
    // A deactivation is looked at a moment later (the pop-up may be taking
    // the keyboard).
    for (int i = 0; i < 100 && IsOpen(); i++) {
      // Looks every 10 ms for at most 100 rounds, about one second, and leaves the loop as soon as
      // the menu is closed.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      WaitForIdle();
    }
    ExpectClosed();
    EXPECT_TRUE(window->Codes().empty());
    EXPECT_EQ(Marked(), 0);
    EXPECT_EQ(Shown(), "Extension");
    // The click that closes the menu is used up by that and is not passed on, so `other` must have
    // recorded neither half of it.
    for (const char* e : {"down", "up"})
      EXPECT_EQ(std::count(other->events.begin(), other->events.end(), e), 0)
          << "the click that closed the menu reached the view under it: " << e;
    // Ends this case's window before Build replaces it.
    shown.reset();
  }
}

TEST_F(MenuFieldTest, DisabledFieldRefusesClicksAndDisabledItemsCannotBePicked) {
  Build();
  window->Lock();
  field->SetEnabled(false);
  window->Unlock();
  Click(window, ButtonPoint());
  ASSERT_TRUE(WaitForIdle());
  ExpectClosed();
  window->Lock();
  // The disabled field is given the focus, so that Down has the same way to it as in the test
  // where the key opens the menu.
  field->MakeFocus(true);
  window->Unlock();
  PressKey(window, B_DOWN_ARROW);
  ASSERT_TRUE(WaitForIdle());
  ExpectClosed();

  window->Lock();
  field->SetEnabled(true);
  menu->ItemAt(1)->SetEnabled(false);
  window->Unlock();
  Open();
  // Neither click may pick anything or close the menu; it stays open for a proper choice.
  display->Click(MenuWindowId(), ItemPoint(1));  // disabled
  display->Click(MenuWindowId(), ItemPoint(2));  // separator
  ASSERT_TRUE(WaitForIdle());
  EXPECT_TRUE(IsOpen());
  EXPECT_TRUE(window->Codes().empty());

  // Disabling the field closes its open menu.
  window->Lock();
  // The menu is still open here, which the checks just above made sure of.
  field->SetEnabled(false);
  window->Unlock();
  ASSERT_TRUE(WaitForIdle());
  ExpectClosed();
  EXPECT_TRUE(window->Codes().empty());
}

TEST_F(MenuFieldTest, MenuNearTheScreenEdgesIsPlacedWholeOnScreen) {
  struct Case {
    const char* name;
    BRect window;
    BPoint field;
    bool above;
  };
  const BRect screen(0, 0, 1023, 767);
  // The bottom edge case puts the field at 650 + 80 = 730, leaving under 40 pixels below it, so
  // the menu has to go above. In the right edge case the field starts at 960, and the menu has to
  // move left to fit.
  for (Case c : {Case{"room below", BRect(100, 100, 500, 300), BPoint(10, 10), false},
                 Case{"bottom edge", BRect(300, 650, 700, 767), BPoint(10, 80), true},
                 Case{"right edge", BRect(900, 100, 1023, 300), BPoint(60, 10), false},
                 Case{"bottom right", BRect(880, 700, 1023, 767), BPoint(40, 30), true}}) {
    SCOPED_TRACE(c.name);
    Build(c.window, c.field);
    Open();
    BRect frame = MenuFrame();
    window->Lock();
    BRect button = field->ConvertToScreen(field->MenuButtonFrame());
    window->Unlock();
    // Contains fails if even one edge of the menu lies off the screen.
    EXPECT_TRUE(screen.Contains(frame))
        << frame.left << "," << frame.top << "," << frame.right << "," << frame.bottom;
    if (c.above)
      EXPECT_EQ(frame.bottom, button.top - 1);
    else
      EXPECT_EQ(frame.top, button.bottom + 1);
    MemoryDisplay::WindowState state;
    ASSERT_TRUE(display->GetWindowState(MenuWindowId(), &state));
    // The frame the field reports has to be the one the display's window really has, or clicks
    // would be placed wrongly.
    EXPECT_EQ(state.spec.frame, frame);
    EXPECT_EQ(state.spec.kind, WindowKind::kPopUp);
    // Still pickable where it was placed.
    display->Click(MenuWindowId(), ItemPoint(5));
    ASSERT_TRUE(WaitForIdle());
    EXPECT_EQ(window->Codes(), std::vector<uint32>{Code(5)});
    shown.reset();
  }
}

// Composes the shown windows onto a screen-sized picture, oldest first.
std::vector<uint32> ScreenPicture(MemoryDisplay* display, BRect screen) {
  // Width() is right minus left, one less than the number of pixels: 1023 + 1 = 1024 columns.
  int32 sw = static_cast<int32>(screen.Width()) + 1, sh = static_cast<int32>(screen.Height()) + 1;
  std::vector<uint32> out(static_cast<size_t>(sw) * sh, 0xFF3A5A7Au);
  // Later windows are copied over earlier ones, so an open menu covers the window it belongs to.
  for (display_window_id id : display->Windows()) {
    MemoryDisplay::WindowState state;
    if (!display->GetWindowState(id, &state) || !state.shown)
      continue;
    int32 w = 0, h = 0;
    std::vector<uint32> px = display->Pixels(id, &w, &h);
    for (int32 y = 0; y < h; y++)
      for (int32 x = 0; x < w; x++) {
        int32 X = static_cast<int32>(state.spec.frame.left) + x;
        int32 Y = static_cast<int32>(state.spec.frame.top) + y;
        // Cuts off what lies outside the screen, as such a pixel would be written outside the row
        // or the buffer.
        if (X >= 0 && Y >= 0 && X < sw && Y < sh)
          out[static_cast<size_t>(Y) * sw + X] = px[static_cast<size_t>(y) * w + x];
      }
  }
  return out;
}

TEST_F(MenuFieldTest, OpenMenuShowsTheMarkAndTheLitItem) {
  Build(BRect(100, 100, 400, 260));
  window->Lock();
  // Adds a disabled item to the picture that is saved at the end.
  menu->ItemAt(5)->SetEnabled(false);
  window->Unlock();
  Open();
  display_window_id id = MenuWindowId();
  // The pointer lights item 1, while the mark stays at item 0.
  display->MoveMouse(id, ItemPoint(1));
  ASSERT_TRUE(WaitForIdle());

  // The lit row is the darker grey band; the marked row has a dark check
  // mark in its left column; a plain row is the menu's grey.
  auto rgb = [&](BPoint p) { return display->PixelAt(id, int32(p.x), int32(p.y)) & 0xFFFFFF; };
  // x = 4 is left of the labels, so only the row's own colour is read; the mask in rgb drops the
  // alpha byte.
  EXPECT_EQ(rgb(BPoint(4, ItemPoint(1).y)), 0x989898u);
  EXPECT_EQ(rgb(BPoint(4, ItemPoint(3).y)), 0xD8D8D8u);
  // Counts dark pixels in a block of 12 by 11 around the middle of the row in the mark's column.
  // Asking for more than 8 proves a drawn mark without fixing its shape.
  int dark = 0;
  BPoint mark = ItemPoint(0);
  for (int y = -5; y <= 5; y++)
    for (int x = 4; x < 16; x++)
      if ((rgb(BPoint(x, mark.y + y)) & 0xFF) < 0x40)
        dark++;
  EXPECT_GT(dark, 8) << "no check mark beside the marked item";

  // For a person to look at.
  BRect area(60, 60, 480, 340);
  std::vector<uint32> screen = ScreenPicture(display, BRect(0, 0, 1023, 767));
  std::filesystem::path png = std::filesystem::temp_directory_path() / "morvane-open-menu.png";
  // Points at the area's first pixel inside the full picture, 60 rows of 1024 pixels down and 60
  // across. The 1024 * 4 passed below is the length in bytes of a full row, so the writer steps
  // over what lies beside the area.
  const uint32* origin = screen.data() + static_cast<size_t>(area.top) * 1024 + size_t(area.left);
  EXPECT_EQ(PngWriter::Write(png.c_str(), origin, int32(area.Width()) + 1, int32(area.Height()) + 1,
                             1024 * 4),
            B_OK);
}

}  // namespace

namespace {

// The darkest grey level inside a rectangle of the window.
int Darkest(BWindow* window, BRect r) {
  // Starts at white and keeps the lowest green value, which stands for the brightness as text and
  // panel are greys. Both edges of the rectangle are included.
  int darkest = 255;
  for (int y = int(r.top); y <= int(r.bottom); y++)
    for (int x = int(r.left); x <= int(r.right); x++)
      darkest = std::min<int>(darkest, kit::testing::PixelAt(window, x, y).green);
  return darkest;
}

}  // namespace

TEST_F(MenuFieldTest, DisabledFieldIsDrawnInGrey) {
  Build(BRect(100, 100, 400, 220));
  window->Lock();
  auto* disabled = new BMenuField(BRect(10, 40, 300, 50), "Export",
                                  "Export results as:", NewMenu("Choose", {"HTML File"}), false);
  disabled->Menu()->ItemAt(0)->SetMarked(true);
  disabled->SetEnabled(false);
  window->AddChild(disabled);
  // The focus leaves `other`, so the saved picture also shows how a field looks when it has the
  // keyboard.
  field->MakeFocus(true);
  BRect enabledArea = field->ConvertToWindow(field->Bounds());
  BRect disabledArea = disabled->ConvertToWindow(disabled->Bounds());
  window->Unlock();
  ASSERT_TRUE(WaitForIdle());
  // The same measure on an enabled field, so the grey found next is due to the disabled state and
  // not to the way text is drawn.
  EXPECT_EQ(Darkest(window, enabledArea), 0);  // black text
  int grey = Darkest(window, disabledArea);
  // The disabled text grey (76 in the light scheme), clearly lighter than
  // black and still 4.5:1 against the panel.
  EXPECT_GE(grey, 70);
  EXPECT_LE(grey, 100);

  std::filesystem::path png = std::filesystem::temp_directory_path() / "morvane-menu-fields.png";
  EXPECT_EQ(kit::testing::SavePng(window, png.c_str()), B_OK);
}

TEST_F(MenuFieldTest, LongLabelIsCutToFitAFixedSizeButton) {
  Build(BRect(100, 100, 400, 220));
  window->Lock();
  // The last argument fixes the size: the field stays 151 pixels wide and the label has to give
  // way.
  auto* narrow =
      new BMenuField(BRect(10, 40, 160, 50), "Narrow",
                     "Format:", NewMenu("Choose", {"XML File (ClientDataSet Format)"}), true);
  narrow->Menu()->ItemAt(0)->SetMarked(true);
  window->AddChild(narrow);
  BRect button = narrow->ConvertToWindow(narrow->MenuButtonFrame());
  window->Unlock();
  ASSERT_TRUE(WaitForIdle());
  // Between the arrow and the button's right edge: only the face and bevel.
  EXPECT_GE(
      Darkest(window, BRect(button.right - 4, button.top + 2, button.right - 2, button.bottom - 2)),
      150);
  // The text still shows its beginning.
  EXPECT_LT(
      Darkest(window, BRect(button.left + 6, button.top + 2, button.left + 30, button.bottom - 2)),
      60);
  std::filesystem::path png = std::filesystem::temp_directory_path() / "morvane-menu-narrow.png";
  EXPECT_EQ(kit::testing::SavePng(window, png.c_str()), B_OK);
}

TEST_F(MenuFieldTest, OpenMenuFollowsMarksMadeWhileItIsShown) {
  Build();
  Open();
  display_window_id id = MenuWindowId();
  // The same count as for the check mark in the look test, for any item, and read from the open
  // pop-up's pixels.
  auto markPixels = [&](int32 index) {
    int dark = 0;
    BPoint p = ItemPoint(index);
    for (int y = -5; y <= 5; y++)
      for (int x = 4; x < 16; x++)
        if ((display->PixelAt(id, x, int32(p.y) + y) & 0xFF) < 0x40)
          dark++;
    return dark;
  };
  EXPECT_GT(markPixels(0), 8);
  // An unmarked row has no dark pixel at all in the mark's column.
  EXPECT_EQ(markPixels(3), 0);
  // A message handler marks another item while the menu is open.
  window->Lock();
  // The menu is in radio mode, so marking item 3 takes the mark off item 0. Both rows of the open
  // pop-up have to be drawn again, and the field's label changes too.
  menu->ItemAt(3)->SetMarked(true);
  window->Unlock();
  ASSERT_TRUE(WaitForIdle());
  EXPECT_TRUE(IsOpen());
  EXPECT_EQ(markPixels(0), 0);
  EXPECT_GT(markPixels(3), 8);
  EXPECT_EQ(Shown(), "MIME");
}
