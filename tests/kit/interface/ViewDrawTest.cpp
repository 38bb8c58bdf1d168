// What the drawing pass puts into the window's pixels.
#include <gtest/gtest.h>

#include "WindowTestSupport.h"

using kit::testing::PixelAt;

namespace {

// A point in the window's coordinates and the colour expected there; what is printed when it
// doesn't match.
struct PixelCase {
  int32 x, y;
  rgb_color want;
  const char* what;
};

// Goes on after a mismatch, so one run reports the wrong pixels together.
void ExpectPixels(BWindow* window, const std::vector<PixelCase>& cases) {
  for (const PixelCase& c : cases)
    EXPECT_TRUE(ColorIs(PixelAt(window, c.x, c.y), c.want))
        << "at (" << c.x << ", " << c.y << "): " << c.what;
}

}  // namespace

TEST(ViewDrawTest, ViewColoursFillFramesInclusivelyAndChildrenAreClippedToAncestors) {
  ShownWindow window(NewWindow(BRect(100, 100, 199, 149)));
  // Covers 10 to 49 by 10 to 39 in the window. The frames of its children count from its corner.
  BView* parent = new BView(BRect(10, 10, 49, 39), "parent", B_FOLLOW_NONE, 0);
  parent->SetViewColor(kRed);
  window->AddChild(parent);
  // Lands at 15 to 24 in the window, both ways, last pixel included.
  BView* inside = new BView(BRect(5, 5, 14, 14), "inside", B_FOLLOW_NONE, 0);
  inside->SetViewColor(kBlue);
  parent->AddChild(inside);
  // Would reach from (40, 30) to (70, 50) in the window, but the parent ends at (49, 39), so ten
  // by ten pixels remain.
  BView* overlapping = new BView(BRect(30, 20, 60, 40), "overlapping", B_FOLLOW_NONE, 0);
  overlapping->SetViewColor(kGreen);
  parent->AddChild(overlapping);
  // Fills far beyond itself; only what lies in it, its parent and theirs shows.
  FillView* greedy = new FillView(BRect(2, 2, 100, 100), "greedy", kYellow, B_TRANSPARENT_COLOR);
  overlapping->AddChild(greedy);
  FillView* outside = new FillView(BRect(100, 100, 110, 110), "outside", kBlue, kBlue);
  parent->AddChild(outside);
  // A transparent view over an opaque sibling lets the sibling show.
  BView* under = new BView(BRect(60, 5, 79, 20), "under", B_FOLLOW_NONE, 0);
  under->SetViewColor(kWhite);
  window->AddChild(under);
  // Same frame as "under" but added later, so it lies on top.
  window->AddChild(new BView(BRect(60, 5, 79, 20), "glass", B_FOLLOW_NONE, 0));
  window->FindView("glass")->SetViewColor(B_TRANSPARENT_COLOR);
  window.Show();

  ExpectPixels(window.get(),
               {
                   {9, 9, kGrey, "left of and above the parent: the window's colour"},
                   {10, 10, kRed, "the parent's first pixel"},
                   {15, 15, kBlue, "the child's first pixel"},
                   {24, 24, kBlue, "the child's last pixel (inclusive frame)"},
                   {25, 25, kRed, "just past the child: the parent's colour under no child"},
                   {40, 30, kGreen, "the overlapping child where its own child is not"},
                   {42, 32, kYellow, "the greedy grandchild's first pixel"},
                   {49, 39, kYellow, "the parent's last pixel still shows the grandchild"},
                   {50, 39, kGrey, "past the parent's right edge: clipped"},
                   {49, 40, kGrey, "past the parent's bottom edge: clipped"},
                   {65, 10, kWhite, "under a transparent view"},
               });
  EXPECT_EQ(outside->draws, 0) << "a child wholly outside its parent is not drawn";
  // Its corner is at (42, 32) in the window: 10 + 30 + 2 and 10 + 20 + 2. Up to the parent's last
  // pixel, (49, 39), that leaves eight pixels both ways, so 0 to 7 in its own coordinates.
  EXPECT_EQ(greedy->lastUpdate, BRect(0, 0, 7, 7)) << "Draw is told only the part that can be seen";
}

TEST(ViewDrawTest, InvalidatingPartOfAViewRedrawsOnlyThatPart) {
  ShownWindow window(NewWindow(BRect(0, 0, 99, 49)));
  FillView* view = new FillView(BRect(60, 25, 89, 44), "fill", kRed, kWhite);
  window->AddChild(view);
  window.Show();
  ASSERT_TRUE(ColorIs(PixelAt(window.get(), 62, 25), kRed));
  // Counted from here because the number of draws needed for showing the window doesn't matter.
  int drawsBefore = view->draws;

  // The shown window's views are changed under its lock. It is released before waiting so that the
  // window can get on with redrawing.
  ASSERT_TRUE(window->Lock());
  // The new colour would apply to the whole view, so pixels that stay red prove that drawing was
  // clipped to the invalidated part.
  view->SetFill(kBlue);
  // In the view's own coordinates: two by two pixels, at (60, 25) to (61, 26) in the window.
  view->Invalidate(BRect(0, 0, 1, 1));
  window->Unlock();
  ASSERT_TRUE(kit::testing::WaitForIdle());

  EXPECT_EQ(view->draws, drawsBefore + 1);
  EXPECT_EQ(view->lastUpdate, BRect(0, 0, 1, 1));
  ExpectPixels(window.get(), {
                                 {60, 25, kBlue, "invalidated"},
                                 {61, 26, kBlue, "invalidated, last pixel"},
                                 {62, 25, kRed, "not invalidated"},
                                 {60, 27, kRed, "not invalidated"},
                             });
}

TEST(ViewDrawTest, ScrollingMovesTheContentAndHidingUncoversTheParent) {
  ShownWindow window(NewWindow(BRect(0, 0, 99, 49)));
  BView* scroller = new BView(BRect(80, 30, 99, 49), "scroller", B_FOLLOW_NONE, 0);
  scroller->SetViewColor(kWhite);
  window->AddChild(scroller);
  // Before scrolling this shows at (85, 35) to (89, 39) in the window.
  BView* content = new BView(BRect(5, 5, 9, 9), "content", B_FOLLOW_NONE, 0);
  content->SetViewColor(kBlue);
  scroller->AddChild(content);
  BView* hidden = new BView(BRect(0, 0, 9, 9), "hidden", B_FOLLOW_NONE, 0);
  hidden->SetViewColor(kRed);
  window->AddChild(hidden);
  window.Show();
  ASSERT_TRUE(ColorIs(PixelAt(window.get(), 85, 35), kBlue));
  ASSERT_TRUE(ColorIs(PixelAt(window.get(), 0, 0), kRed));

  ASSERT_TRUE(window->Lock());
  // Scrolling moves the origin of the bounds and leaves the size. The content then appears at 80 +
  // 5 - 2 = 83 and 30 + 5 - 3 = 32.
  scroller->ScrollTo(2, 3);
  hidden->Hide();
  // Checked while the lock is still held: bounds, conversions and the hidden state change at once,
  // without waiting for a redraw.
  EXPECT_EQ(scroller->Bounds(), BRect(2, 3, 21, 22));
  EXPECT_EQ(content->ConvertToWindow(BPoint(0, 0)), BPoint(83, 32));
  // The view's top left corner in the window is wherever its bounds now begin.
  EXPECT_EQ(scroller->ConvertFromWindow(BPoint(80, 30)), BPoint(2, 3));
  EXPECT_TRUE(hidden->IsHidden());
  window->Unlock();
  ASSERT_TRUE(kit::testing::WaitForIdle());

  ExpectPixels(window.get(), {
                                 {83, 32, kBlue, "scrolled content, first pixel"},
                                 {87, 36, kBlue, "scrolled content, last pixel"},
                                 {82, 32, kWhite, "left of the scrolled content"},
                                 {88, 36, kWhite, "right of the scrolled content"},
                                 {0, 0, kGrey, "where the hidden view was"},
                             });
}

// The window isn't shown here: the font and the pen belong to the view and can be followed without
// looking at pixels.
TEST(ViewDrawTest, DrawingStateAndStringsMoveThePen) {
  ShownWindow window(NewWindow(BRect(0, 0, 99, 49)));
  BView* view = new BView(BRect(0, 0, 99, 49), "text", B_FOLLOW_NONE, B_WILL_DRAW);
  window->AddChild(view);
  ASSERT_TRUE(window->Lock());
  BFont font(be_bold_font);
  font.SetSize(14);
  // The mask picks what is copied from the font, so the bold face is left behind. Without a mask,
  // as further down, the whole font is taken over.
  view->SetFont(&font, B_FONT_SIZE);
  BFont got;
  view->GetFont(&got);
  EXPECT_EQ(got.Size(), 14);
  EXPECT_EQ(got.Face(), B_REGULAR_FACE) << "only the size was taken over";
  view->SetFont(&font);
  view->GetFont(&got);
  EXPECT_EQ(got, font);
  view->MovePenTo(5, 20);
  view->DrawString("Hello");
  // The pen moves by the width in the view's current font, by now bold at 14, and stays on its
  // baseline.
  EXPECT_FLOAT_EQ(view->PenLocation().x, 5 + view->StringWidth("Hello"));
  EXPECT_EQ(view->PenLocation().y, 20);
  // Given a point, the string starts there and the pen's earlier place no longer counts.
  view->DrawString("!", BPoint(50, 40));
  EXPECT_FLOAT_EQ(view->PenLocation().x, 50 + view->StringWidth("!"));
  window->Unlock();
}
