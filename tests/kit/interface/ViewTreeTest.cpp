// The view tree: attachment hooks, resizing modes, conversions, bitmaps,
// tracking the mouse from inside MouseDown.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "Bitmap.h"
#include "WindowTestSupport.h"

namespace {

// Points at a list owned by the running test, which has to set it back to null before that list
// goes away. While it is null, hooks are not recorded.
std::vector<std::string>* sHooks = nullptr;

// Writes its name and the hook into one shared list, so the order of calls across several views
// can be compared.
class HookView : public BView {
 public:
  explicit HookView(const char* name, BRect frame = BRect(0, 0, 9, 9))
      : BView(frame, name, B_FOLLOW_NONE, 0) {}
  void AttachedToWindow() override { Note("attached"); }
  void AllAttached() override { Note("all attached"); }
  void DetachedFromWindow() override { Note("detached"); }
  void Note(const char* hook) {
    if (sHooks)
      sHooks->push_back(std::string(Name()) + " " + hook);
  }
};

}  // namespace

TEST(ViewTreeTest, AttachingCallsParentsFirstAndAllAttachedChildrenFirst) {
  std::vector<std::string> hooks;
  sHooks = &hooks;
  ShownWindow window(NewWindow(BRect(0, 0, 99, 99)));
  HookView* parent = new HookView("parent");
  parent->AddChild(new HookView("child"));
  EXPECT_EQ(parent->ChildAt(0)->Window(), nullptr);
  window->AddChild(parent);
  // Two passes over the tree: AttachedToWindow() goes from the parent down, then AllAttached()
  // from the children up, when the whole branch is in the window.
  EXPECT_EQ(hooks, (std::vector<std::string>{"parent attached", "child attached",
                                             "child all attached", "parent all attached"}));
  EXPECT_EQ(parent->ChildAt(0)->Window(), window.get());
  EXPECT_EQ(parent->Parent(), nullptr) << "a view added to the window has no parent view";
  EXPECT_EQ(parent->ChildAt(0)->Parent(), parent);
  EXPECT_EQ(window->FindView("child"), parent->ChildAt(0));
  EXPECT_EQ(window->FindView("nobody"), nullptr);

  hooks.clear();
  // Removing a view hands it back to the caller with its children still in it, which is why the
  // test deletes it below.
  ASSERT_TRUE(window->RemoveChild(parent));
  EXPECT_EQ(hooks, (std::vector<std::string>{"parent detached", "child detached"}));
  EXPECT_EQ(parent->ChildAt(0)->Window(), nullptr);
  EXPECT_FALSE(window->RemoveChild(parent));
  delete parent;  // deletes its child too
  sHooks = nullptr;
}

TEST(ViewTreeTest, ChildrenFollowTheirParentsEdgesByResizingMode) {
  struct Case {
    uint32 mode;
    BRect after;  // the child (10, 10, 19, 19) once its parent grew by 20 x 10
  };
  // The parent grows by 20 x 10. Following left and right stretches the child, 19 + 20 = 39;
  // following right and bottom moves it by the full amount; centring moves it by half, 10 and 5.
  const Case cases[] = {
      {B_FOLLOW_LEFT | B_FOLLOW_TOP, BRect(10, 10, 19, 19)},
      {B_FOLLOW_NONE, BRect(10, 10, 19, 19)},
      {B_FOLLOW_LEFT | B_FOLLOW_RIGHT | B_FOLLOW_TOP, BRect(10, 10, 39, 19)},
      {B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, BRect(30, 20, 39, 29)},
      {B_FOLLOW_ALL_SIDES, BRect(10, 10, 39, 29)},
      {B_FOLLOW_H_CENTER | B_FOLLOW_V_CENTER, BRect(20, 15, 29, 24)},
  };
  EXPECT_EQ(B_FOLLOW_LEFT | B_FOLLOW_TOP, 0x1212u);
  // Combining left with right gives other digits than B_FOLLOW_ALL_SIDES has, yet both must
  // stretch the child sideways.
  EXPECT_EQ(B_FOLLOW_LEFT | B_FOLLOW_RIGHT | B_FOLLOW_TOP, 0x1616u);
  EXPECT_EQ(B_FOLLOW_ALL_SIDES, 0x1234u);
  for (const Case& c : cases) {
    // No window is involved: children follow their parent even when the tree is not attached.
    BView parent(BRect(0, 0, 49, 49), "parent", B_FOLLOW_NONE, 0);
    BView* child = new BView(BRect(10, 10, 19, 19), "child", c.mode, 0);
    parent.AddChild(child);
    parent.ResizeBy(20, 10);
    EXPECT_EQ(child->Frame(), c.after) << "mode 0x" << std::hex << c.mode;
  }
}

TEST(ViewTreeTest, PointsAndRectsConvertThroughParentsScrollingAndTheWindowFrame) {
  ShownWindow window(NewWindow(BRect(0, 0, 99, 99)));
  window->MoveTo(300, 200);
  BView* outer = new BView(BRect(10, 20, 89, 89), "outer", B_FOLLOW_NONE, 0);
  BView* inner = new BView(BRect(5, 5, 24, 24), "inner", B_FOLLOW_NONE, 0);
  outer->AddChild(inner);
  window->AddChild(outer);
  outer->ScrollBy(0, 3);
  // The outer view's scrolling plays no part here, since the result is in its own scrolled
  // coordinates: 1 + 5 = 6.
  EXPECT_EQ(inner->ConvertToParent(BPoint(1, 1)), BPoint(6, 6));
  EXPECT_EQ(inner->ConvertFromParent(BPoint(6, 6)), BPoint(1, 1));
  // Across: 300 + 10 + 5 = 315. Down: 200 + 20 + 5 - 3 = 222, where the 3 is the outer view's
  // scrolling.
  EXPECT_EQ(inner->ConvertToScreen(BPoint(0, 0)), BPoint(315, 222));
  EXPECT_EQ(inner->ConvertFromScreen(BPoint(315, 222)), BPoint(0, 0));
  EXPECT_EQ(inner->ConvertToScreen(inner->Bounds()), BRect(315, 222, 334, 241));
  EXPECT_EQ(inner->ConvertToParent(inner->Bounds()), inner->Frame());
  EXPECT_EQ(outer->Frame(), BRect(10, 20, 89, 89)) << "scrolling leaves the frame alone";
}

TEST(ViewTreeTest, BitmapsDrawAtTheirPointAndOverSkipsTransparentPixels) {
  ShownWindow window(NewWindow(BRect(0, 0, 49, 49)));
  // Draws a 4 x 4 bitmap twice, with two black pixels in opposite corners and the rest
  // transparent. The bitmap is a member, so it exists by the time the constructor's body fills it.
  class IconView : public BView {
   public:
    IconView() : BView(BRect(10, 10, 39, 39), "icon", B_FOLLOW_NONE, B_WILL_DRAW) {
      SetViewColor(kWhite);
      uint8* bits = static_cast<uint8*>(bitmap.Bits());
      std::memset(bits, B_TRANSPARENT_MAGIC_CMAP8, static_cast<size_t>(bitmap.BitsLength()));
      bits[0] = 0;                             // black in the system colours
      bits[bitmap.BytesPerRow() * 3 + 3] = 0;  // the last pixel, (3, 3)
    }
    void Draw(BRect) override {
      // The mode stays in force until it is changed, so it is set before both calls.
      SetDrawingMode(B_OP_OVER);
      DrawBitmap(&bitmap, BPoint(2, 4));
      SetDrawingMode(B_OP_COPY);
      DrawBitmap(&bitmap, BPoint(20, 4));
    }
    BBitmap bitmap{BRect(0, 0, 3, 3), B_CMAP8};
  };
  window->AddChild(new IconView);
  window.Show();
  using kit::testing::PixelAt;
  // The view's corner (10, 10) plus the point (2, 4); the bitmap's last pixel is three further
  // each way.
  EXPECT_TRUE(ColorIs(PixelAt(window.get(), 12, 14), make_color(0, 0, 0)));
  EXPECT_TRUE(ColorIs(PixelAt(window.get(), 15, 17), make_color(0, 0, 0)));
  EXPECT_TRUE(ColorIs(PixelAt(window.get(), 13, 14), kWhite)) << "transparent in OVER";
  // The second bitmap starts at (30, 14), so this is one of its transparent pixels.
  EXPECT_FALSE(ColorIs(PixelAt(window.get(), 31, 14), kWhite)) << "COPY draws every pixel";
}

namespace {

// Follows the mouse inside MouseDown, as a scroll bar's thumb does, until the
// button is released.
class TrackingView : public BView {
 public:
  TrackingView() : BView(BRect(0, 0, 99, 49), "tracking", B_FOLLOW_NONE, 0) {}
  void MouseDown(BPoint) override {
    BPoint where;
    // Starts out as pressed so that the loop runs at least once.
    uint32 buttons = B_PRIMARY_MOUSE_BUTTON;
    // The limit ends the loop after 1000 rounds, so a release that gets lost can't hang the test.
    for (int i = 0; i < 1000 && buttons; i++) {
      GetMouse(&where, &buttons);
      // Recorded before the button is looked at again, so the last entry is the place of the
      // release.
      seen.push_back(where);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  void MouseUp(BPoint where) override { up = where; }
  std::vector<BPoint> seen;
  // Outside the view, so a missing MouseUp() can't be mistaken for the expected point.
  BPoint up{-1, -1};
};

}  // namespace

TEST(ViewTreeTest, GetMouseInsideMouseDownFollowsTheDragAndLeavesTheUpForMouseUp) {
  ShownWindow window(NewWindow(BRect(0, 0, 99, 49)));
  TrackingView* view = new TrackingView;
  window->AddChild(view);
  window.Show();
  kit::testing::Drag(window.get(), BPoint(10, 10), BPoint(50, 30), 4);
  ASSERT_TRUE(kit::testing::WaitForIdle());
  // The lists were filled while the window handled its events, so they are read under its lock,
  // after it has become idle.
  ASSERT_TRUE(window->Lock());
  ASSERT_FALSE(view->seen.empty());
  EXPECT_EQ(view->seen.back(), BPoint(50, 30)) << "the loop ends where the button came up";
  EXPECT_EQ(view->up, BPoint(50, 30)) << "the mouse up is still delivered";
  window->Unlock();
}
