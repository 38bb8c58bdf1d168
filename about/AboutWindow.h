// The About box: a fixed-size window, modal to the application, naming an
// application, its version, a credit line and a text of credits, over an
// AboutView. Built hidden and centred on the main screen; closing it
// destroys it.
#ifndef MORVANE_ABOUT_ABOUTWINDOW_H
#define MORVANE_ABOUT_ABOUTWINDOW_H

#include "Window.h"

class AboutView;
class BBitmap;
class BStringView;
class BTextView;

class AboutWindow : public BWindow {
 public:
  explicit AboutWindow(const char* title);
  ~AboutWindow() override;

  // Quits the window at once and answers false.
  bool QuitRequested() override;
  // Escape, Enter and Ctrl+W close the box.
  void DispatchMessage(BMessage* message, BHandler* target) override;

  // Sets the name and moves the version view to follow it, 5 pixels after
  // its end.
  void SetApplicationName(const char* name);
  void SetVersionNumber(const char* version);
  void SetCopyrightString(const char* copyright);
  void SetText(const char* text);
  // Copies the icon's pixels into the about view; the caller keeps the icon.
  void SetIcon(BBitmap* icon);

  // The views, owned by the window's view tree.
  AboutView* View() const { return fAboutView; }
  BStringView* NameView() const { return fName; }
  BStringView* VersionView() const { return fVersion; }
  BStringView* CopyrightView() const { return fCopyright; }
  BTextView* TextView() const { return fText; }

 private:
  AboutView* fAboutView = nullptr;
  BStringView* fName = nullptr;
  BStringView* fVersion = nullptr;
  BStringView* fCopyright = nullptr;
  BTextView* fText = nullptr;
};

#endif
