// A rectangle with inclusive edges: right and bottom are the last column and
// row covered, so (0, 0, 9, 9) covers 10 x 10 pixels and Width() is 9.
#ifndef KIT_SUPPORT_RECT_H
#define KIT_SUPPORT_RECT_H

#include <algorithm>

#include "Point.h"

// Holds four float edges and computes on them without ever reordering them, so crossed edges are a
// legal value meaning an empty area. The intersection can produce such a value, and the union and
// Intersects test for it. InsetBy, OffsetBy and OffsetTo change the rectangle itself and return it
// for chaining, while the Copy forms apply the same step to a copy.
struct BRect {
  float left = 0;
  float top = 0;
  // With left and top at 0, -1 makes a default rectangle invalid, so it can start a union; 0 would
  // cover one pixel.
  float right = -1;
  float bottom = -1;

  constexpr BRect() = default;
  constexpr BRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
  constexpr BRect(BPoint leftTop, BPoint rightBottom)
      : left(leftTop.x), top(leftTop.y), right(rightBottom.x), bottom(rightBottom.y) {}

  void Set(float l, float t, float r, float b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
  }

  constexpr float Width() const { return right - left; }
  constexpr float Height() const { return bottom - top; }
  // The cast drops the fraction, and the result is one less than the number of columns covered.
  constexpr int IntegerWidth() const { return static_cast<int>(right - left); }
  constexpr int IntegerHeight() const { return static_cast<int>(bottom - top); }
  constexpr bool IsValid() const { return left <= right && top <= bottom; }

  constexpr BPoint LeftTop() const { return {left, top}; }
  constexpr BPoint RightBottom() const { return {right, bottom}; }
  constexpr BPoint LeftBottom() const { return {left, bottom}; }
  constexpr BPoint RightTop() const { return {right, top}; }

  constexpr bool Contains(BPoint p) const {
    return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
  }
  constexpr bool Contains(const BRect& r) const {
    return r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom;
  }
  constexpr bool Intersects(const BRect& r) const {
    // Inclusive edges meet when equal: (0, 0, 9, 9) meets (9, 0, 19, 9) in column 9, but not (10,
    // 0, 19, 9).
    return IsValid() && r.IsValid() && r.left <= right && r.right >= left && r.top <= bottom &&
           r.bottom >= top;
  }

  // Intersection; invalid when the two do not meet.
  BRect operator&(const BRect& r) const {
    // For (0, 0, 9, 9) and (20, 0, 29, 9) this gives left 20 and right 9, so check IsValid()
    // before using the result.
    return {std::max(left, r.left), std::max(top, r.top), std::min(right, r.right),
            std::min(bottom, r.bottom)};
  }
  // Smallest rectangle holding both; an invalid side is ignored.
  BRect operator|(const BRect& r) const {
    // Without this, a default rectangle joined with (20, 20, 29, 29) would stretch the result to
    // (0, 0). When both are invalid, r is returned.
    if (!IsValid())
      return r;
    if (!r.IsValid())
      return *this;
    return {std::min(left, r.left), std::min(top, r.top), std::max(right, r.right),
            std::max(bottom, r.bottom)};
  }
  constexpr bool operator==(const BRect& r) const {
    return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
  }
  constexpr bool operator!=(const BRect& r) const { return !(*this == r); }

  BRect& InsetBy(float dx, float dy) {
    // Both sides move, so the width shrinks by twice dx; negative values grow it. Insetting (0, 0,
    // 9, 9) by 5 gives (5, 5, 4, 4), which is invalid.
    left += dx;
    right -= dx;
    top += dy;
    bottom -= dy;
    return *this;
  }
  BRect& OffsetBy(float dx, float dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
    return *this;
  }
  BRect& OffsetBy(BPoint d) { return OffsetBy(d.x, d.y); }
  BRect& OffsetTo(float x, float y) { return OffsetBy(x - left, y - top); }
  BRect& OffsetTo(BPoint p) { return OffsetTo(p.x, p.y); }
  BRect InsetByCopy(float dx, float dy) const {
    BRect r = *this;
    return r.InsetBy(dx, dy);
  }
  BRect OffsetByCopy(float dx, float dy) const {
    BRect r = *this;
    return r.OffsetBy(dx, dy);
  }
  BRect OffsetByCopy(BPoint d) const { return OffsetByCopy(d.x, d.y); }
  BRect OffsetToCopy(float x, float y) const {
    BRect r = *this;
    return r.OffsetTo(x, y);
  }
};

#endif
