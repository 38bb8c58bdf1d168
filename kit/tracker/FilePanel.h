// The panel in which the user names a file to save: a window of its own
// (with its own thread) showing a folder's path, its sub-folders and files
// (folders first, each group sorted by name, hidden entries left out), a
// parent-folder button, a name field and Save / Cancel buttons.
//
// The name field has the focus when the panel is shown, its text selected.
// A name with a slash names a folder as well: "/abs/path/name", "~/name"
// (in the home folder) or "sub/name" (under the folder shown); a name that
// ends with a slash, or names an existing folder, opens that folder instead.
// Enter or Save saves: after asking, when the file exists already, whether to
// replace it, the panel sends its message (B_SAVE_REQUESTED unless another
// was given) with the folder as the entry_ref "directory" and the file name
// as the string "name" to the target, and hides when hide_when_done is set.
// Cancel, Escape or the close box hide the panel and send nothing.
//
// Only the save mode is provided: an open panel shows the same window (its
// button reads "Open") and answers the same way.
// The panel owns its window and quits it when destroyed. All calls lock the
// panel's window; as with any window, the thread that constructs the panel
// holds that lock until its first Show(), so other threads reach the panel
// only after it has been shown once.
#ifndef KIT_TRACKER_FILEPANEL_H
#define KIT_TRACKER_FILEPANEL_H

#include <sys/stat.h>

#include <string>

#include "EntryRef.h"
#include "Messenger.h"
#include "StorageDefs.h"  // the node flavours, B_FILE_NODE...
#include "SupportDefs.h"

class BMessage;
class BNode;
class BWindow;

namespace kit {
class FilePanelWindow;
}

enum file_panel_mode {
  B_OPEN_PANEL = 0,
  B_SAVE_PANEL = 1,
};

// Decides which entries the panel lists; `node` is open on the entry.
class BRefFilter {
 public:
  virtual ~BRefFilter() = default;
  virtual bool Filter(const entry_ref* ref, BNode* node, struct stat* st, const char* mimeType) = 0;
};

class BFilePanel {
 public:
  // The target defaults to the application; the start directory to the
  // user's home folder. The message and the filter are not owned (the
  // message is copied).
  BFilePanel(file_panel_mode mode = B_OPEN_PANEL, BMessenger* target = nullptr,
             const entry_ref* start_directory = nullptr, uint32 node_flavors = 0,
             bool allow_multiple_selection = true, BMessage* message = nullptr,
             BRefFilter* filter = nullptr, bool modal = false, bool hide_when_done = true);
  virtual ~BFilePanel();
  BFilePanel(const BFilePanel&) = delete;
  BFilePanel& operator=(const BFilePanel&) = delete;

  // Shows the panel (reading its folder again) with the name field focused.
  void Show();
  void Hide();
  bool IsShowing() const;
  // The panel's window, for as long as the panel exists.
  BWindow* Window() const;

  // The proposed file name.
  void SetSaveText(const char* text);
  void SetTarget(BMessenger target);
  BMessenger Messenger() const;
  // Copied; null goes back to B_SAVE_REQUESTED.
  void SetMessage(BMessage* message);
  void SetPanelDirectory(const char* path);
  void SetPanelDirectory(const entry_ref* ref);
  void GetPanelDirectory(entry_ref* ref) const;
  void Refresh();
  void SetHideWhenDone(bool hide);
  bool HidesWhenDone() const;
  file_panel_mode PanelMode() const { return fMode; }

 private:
  // Locks the window; false when it has gone (the application quit it).
  bool LockWindow() const;
  void UnlockWindow() const;

  file_panel_mode fMode;
  kit::FilePanelWindow* fWindow = nullptr;  // quit by the destructor
  BMessenger fWindowMessenger;
};

#endif
