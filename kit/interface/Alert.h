// A modal window with a message, an icon for its kind and one to three
// buttons, centred on the screen and sized to its word-wrapped text.
//
// Go() shows it and blocks the calling thread until a button is pressed, then
// returns that button's index (0 for the first), or -1 when the alert was
// quit by other means (the application quitting). The alert quits itself when
// a button is pressed and is gone once Go() has returned; do not touch it
// afterwards. Called on a window's thread (inside a handler), Go() keeps that
// window's lock: the window keeps its pixels and draws what is invalidated,
// input that reaches it meanwhile is dropped, and other messages wait in its
// queue. Nothing Go() waits for needs another looper's lock, so a thread that
// is waiting for the calling window's lock only waits for the alert to end.
//
// Keys: Enter presses the focused button, else the last one (the default);
// Escape presses the first when there are several.
#ifndef KIT_INTERFACE_ALERT_H
#define KIT_INTERFACE_ALERT_H

#include <memory>
#include <string>
#include <vector>

#include "Window.h"

enum alert_type {
  B_EMPTY_ALERT = 0,
  B_INFO_ALERT = 1,
  B_IDEA_ALERT = 2,
  B_WARNING_ALERT = 3,
  B_STOP_ALERT = 4,
};

// How wide the buttons are: at least the usual width (and as wide as the
// label needs), all of the widest one's width, or each just its label's.
enum button_width {
  B_WIDTH_AS_USUAL = 0,
  B_WIDTH_FIXED = 1,
  B_WIDTH_FROM_WIDEST = 2,
  B_WIDTH_FROM_LABEL = 3,
};

class BButton;
class BView;

class BAlert : public BWindow {
 public:
  // Null labels end the list of buttons; a first label that is null gives a
  // single "OK" button.
  BAlert(const char* title, const char* text, const char* button0, const char* button1 = nullptr,
         const char* button2 = nullptr, button_width width = B_WIDTH_AS_USUAL,
         alert_type type = B_INFO_ALERT);
  ~BAlert() override;

  int32 Go();

  int32 CountButtons() const { return static_cast<int32>(fButtons.size()); }
  // Valid until the alert is gone.
  BButton* ButtonAt(int32 index) const;
  const char* Text() const { return fText.c_str(); }
  alert_type Type() const { return fType; }

  void DispatchMessage(BMessage* message, BHandler* target) override;
  void MessageReceived(BMessage* message) override;
  // The close box counts as the first button.
  bool QuitRequested() override;
  // An alert, named by its title and described by its text.
  void GetAccessInfo(access_info* info) const override;

  // Draws the icon of an alert of the type, 32 x 32, its left top at `where`
  // in the view's coordinates: for a window that gives a warning of its own.
  static void DrawIcon(BView* view, alert_type type, BPoint where);

  // The lines the text is broken into for a given width, breaking at spaces
  // and, inside a word too long for the line, between characters; "\n"
  // always breaks.
  static std::vector<std::string> WrapText(const BFont& font, const std::string& text, float width);

 private:
  struct Outcome;
  class AlertView;

  void Press(int32 index);

  std::string fText;
  alert_type fType = B_INFO_ALERT;
  std::vector<BButton*> fButtons;  // owned by the view tree
  std::shared_ptr<Outcome> fOutcome;
};

#endif
