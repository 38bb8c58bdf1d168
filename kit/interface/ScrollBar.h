// A vertical scroll bar: an arrow button at each end, a trough between them
// and a thumb in the trough as long as the proportion of the content in view.
//
// The value is the target's scrolling origin (in pixels) between the range's
// minimum and maximum. Setting it scrolls the target (BView::ScrollTo); the
// target's own scrolling moves the thumb. The arrows step by the small step,
// a click in the trough by the large step, the thumb can be dragged, and the
// mouse wheel over the bar scrolls three small steps a notch. Holding an
// arrow or the trough repeats the step until the button is released. A bar whose
// range is empty is drawn without thumb and ignores input.
//
// Only vertical bars are drawn and take input; a horizontal bar keeps its
// value and scrolls its target but shows an empty trough.
#ifndef KIT_INTERFACE_SCROLLBAR_H
#define KIT_INTERFACE_SCROLLBAR_H

#include "View.h"

// The width of a vertical bar's frame (one less than its width in pixels).
constexpr float B_V_SCROLL_BAR_WIDTH = 14;
constexpr float B_H_SCROLL_BAR_HEIGHT = 14;

class BScrollBar : public BView {
 public:
  BScrollBar(BRect frame, const char* name, BView* target, float min, float max,
             orientation direction);
  // Leaves the target, which is not owned.
  ~BScrollBar() override;

  // The view the bar scrolls; null for none. A view has at most one bar of
  // each orientation: a bar set on a view that has one takes its place.
  void SetTarget(BView* target);
  BView* Target() const { return fTarget; }
  orientation Orientation() const { return fOrientation; }

  // The value is kept within the range; a range whose max is below its min
  // is taken as (min, min).
  void SetRange(float min, float max);
  void GetRange(float* min, float* max) const;
  void SetValue(float value);
  float Value() const;
  // The part of the content in view, 0 to 1; sets the thumb's length.
  void SetProportion(float proportion);
  float Proportion() const;
  void SetSteps(float smallStep, float largeStep);
  void GetSteps(float* smallStep, float* largeStep) const;

  // Called when the value changes; the default scrolls the target.
  virtual void ValueChanged(float newValue);

  void Draw(BRect updateRect) override;
  void MouseDown(BPoint where) override;
  void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
  void MouseUp(BPoint where) override;
  void MessageReceived(BMessage* message) override;
  // A scroll bar with its value in its range.
  bool GetAccessInfo(int32 part, access_info* info) const override;

  // The parts of the bar, in its own coordinates (for drawing and tests).
  BRect DecrementArrowFrame() const;
  BRect IncrementArrowFrame() const;
  BRect TroughFrame() const;
  // Invalid when the range is empty.
  BRect ThumbFrame() const;

 private:
  friend class BView;

  enum Part { kNone, kDecrement, kIncrement, kPageUp, kPageDown, kThumb };

  // From the target's ScrollTo: moves the thumb without scrolling back.
  void TargetScrolled(float origin);
  // Brings the target's scrolling state, which may lag (see BView), into
  // this bar before the bar's state is read or used.
  void CatchUp() const;
  void Attach(BView* target);
  void Detach();
  void DrawArrow(BRect frame, bool up, bool pressed);
  float ValueForThumbTop(float thumbTop) const;
  Part PartAt(BPoint where) const;
  // One step of an arrow or a page; false when the value stayed.
  bool Step(Part part);

  BView* fTarget = nullptr;
  orientation fOrientation = B_VERTICAL;
  float fMin = 0;
  float fMax = 0;
  float fValue = 0;
  float fProportion = 1;
  float fSmallStep = 1;
  float fLargeStep = 10;
  Part fPressed = kNone;
  float fGrabOffset = 0;    // pointer to thumb top while dragging
  bool fScrolling = false;  // inside ValueChanged: the target follows
};

#endif
