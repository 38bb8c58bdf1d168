#include "StatusBar.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "ControlLook.h"
#include "Window.h"

namespace {

constexpr float kTextGap = 3;                // between the text line and the bar
constexpr int64 kPresentInterval = 15000;    // microseconds between immediate draws

int64 NowMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

BStatusBar::BStatusBar(BRect frame, const char* name, const char* label, const char* trailingLabel)
    : BView(frame, name, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW),
      fLabel(label ? label : ""), fTrailingLabel(trailingLabel ? trailingLabel : "") {
  SetViewColor(ControlLook::kViewColor);
  FitHeight();
}

void BStatusBar::AttachedToWindow() {
  if (BView* parent = Parent()) {
    if (parent->ViewColor() != B_TRANSPARENT_COLOR) SetViewColor(parent->ViewColor());
  }
}

BRect BStatusBar::BarFrame() const {
  BFont font;
  GetFont(&font);
  float top = ControlLook::LineHeight(font) + kTextGap;
  BRect bounds = Bounds();
  return BRect(bounds.left, bounds.top + top, bounds.right, bounds.top + top + fBarHeight - 1);
}

void BStatusBar::FitHeight() {
  BFont font;
  GetFont(&font);
  ResizeTo(std::max(Frame().Width(), 0.0f),
           ControlLook::LineHeight(font) + kTextGap + fBarHeight - 1);
}

void BStatusBar::SetFont(const BFont* font, uint32 mask) {
  BView::SetFont(font, mask);
  FitHeight();
  Invalidate();
}

void BStatusBar::Draw(BRect) {
  BRect bounds = Bounds();
  BFont font;
  GetFont(&font);
  BRect line(bounds.left, bounds.top, bounds.right, bounds.top + ControlLook::LineHeight(font) - 1);
  float baseline = ControlLook::CenteredBaseline(font, line);
  std::string left = fLabel;
  if (!fText.empty()) left += (left.empty() ? "" : " ") + fText;
  std::string right = fTrailingText;
  if (!fTrailingLabel.empty()) right += (right.empty() ? "" : " ") + fTrailingLabel;
  if (!left.empty()) ControlLook::DrawLabel(this, left.c_str(), BPoint(bounds.left, baseline));
  if (!right.empty())
    ControlLook::DrawLabel(
        this, right.c_str(),
        BPoint(std::floor(bounds.right + 1 - StringWidth(right.c_str())), baseline));

  BRect bar = BarFrame();
  ControlLook::DrawTextBox(this, bar, true, ControlLook::kDocument);
  BRect inside = bar.InsetByCopy(2, 2);
  if (!inside.IsValid() || fMax <= 0 || fValue <= 0) return;
  float width = inside.Width() + 1;
  float filled = std::round(width * std::min(fValue / fMax, 1.0f));
  if (filled < 1) return;
  rgb_color high = HighColor();
  SetHighColor(fBarColor);
  FillRect(BRect(inside.left, inside.top, inside.left + filled - 1, inside.bottom));
  SetHighColor(high);
}

void BStatusBar::Changed(bool atEnd) {
  Invalidate(BarFrame());
  BWindow* window = Window();
  if (!window || window->IsHidden() || !window->IsLocked()) return;
  int64 now = NowMicroseconds();
  if (!atEnd && now - fLastPresent < kPresentInterval) return;
  fLastPresent = now;
  window->UpdateIfNeeded();
}

void BStatusBar::Update(float delta, const char* text, const char* trailingText) {
  SetTo(fValue + delta, text, trailingText);
}

void BStatusBar::SetTo(float value, const char* text, const char* trailingText) {
  bool textChanged = false;
  if (text && fText != text) {
    fText = text;
    textChanged = true;
  }
  if (trailingText && fTrailingText != trailingText) {
    fTrailingText = trailingText;
    textChanged = true;
  }
  float clamped = std::clamp(value, 0.0f, std::max(fMax, 0.0f));
  if (std::isnan(value)) clamped = fValue;
  if (clamped == fValue && !textChanged) return;
  fValue = clamped;
  if (textChanged) Invalidate();
  Changed(fValue <= 0 || fValue >= fMax);
}

void BStatusBar::Reset(const char* label, const char* trailingLabel) {
  fLabel = label ? label : "";
  fTrailingLabel = trailingLabel ? trailingLabel : "";
  fText.clear();
  fTrailingText.clear();
  fValue = 0;
  Invalidate();
}

void BStatusBar::SetMaxValue(float max) {
  if (std::isnan(max)) return;
  fMax = max;
  fValue = std::clamp(fValue, 0.0f, std::max(fMax, 0.0f));
  Invalidate(BarFrame());
}

void BStatusBar::SetBarHeight(float height) {
  if (!(height >= 1)) return;
  Invalidate();
  fBarHeight = std::round(height);
  FitHeight();
  Invalidate();
}

void BStatusBar::SetBarColor(rgb_color color) {
  fBarColor = color;
  Invalidate(BarFrame());
}
