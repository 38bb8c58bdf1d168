// Internal to the kit: the window of a BFilePanel (see FilePanel.h for what
// the user sees). Every member is used with the window locked.
#ifndef KIT_TRACKER_FILEPANELWINDOW_H
#define KIT_TRACKER_FILEPANELWINDOW_H

#include <memory>
#include <string>
#include <vector>

#include "FilePanel.h"
#include "FolderListView.h"
#include "Message.h"
#include "Window.h"

class BButton;
class BStringView;
class BTextControl;

namespace kit {

class FilePanelWindow : public BWindow {
 public:
  FilePanelWindow(file_panel_mode mode, const BMessenger& target, const std::string& folder,
                  BMessage* message, BRefFilter* filter, bool modal, bool hideWhenDone);

  void DispatchMessage(BMessage* message, BHandler* target) override;
  void MessageReceived(BMessage* message) override;
  // The close box hides the panel; only its owner quits it.
  bool QuitRequested() override;

  // Reads the folder again, shows the window and focuses the selected name.
  void ShowPanel();
  void SetFolder(const std::string& path);
  const std::string& Folder() const { return fFolder; }
  void Refresh() { SetFolder(fFolder); }
  void SetSaveText(const char* text);
  void SetTarget(const BMessenger& target) { fTarget = target; }
  BMessenger Target() const { return fTarget; }
  void SetMessage(BMessage* message);
  void SetHideWhenDone(bool hide) { fHideWhenDone = hide; }
  bool HidesWhenDone() const { return fHideWhenDone; }

  // The folder and leaf a typed name stands for. `typed` may hold slashes:
  // absolute, "~" or "~/..." (in `home`), or relative to `current`; "." and
  // ".." are resolved and repeated slashes merged. The leaf is empty when the
  // name ends with a slash or with "." or "..": it names a folder. False for
  // an empty name.
  static bool ResolveName(const std::string& current, const std::string& typed,
                          const std::string& home, std::string* folder, std::string* leaf);
  // The entries of a folder as the panel lists them; false when it cannot
  // be read.
  static bool ReadFolder(const std::string& path, BRefFilter* filter,
                         std::vector<FolderEntry>* entries);
  static std::string HomeFolder();

 private:
  void Save();
  void Cancel();
  void OpenRow(int32 index);
  void Message(const std::string& text);

  BMessenger fTarget;
  std::unique_ptr<BMessage> fMessage;  // null: B_SAVE_REQUESTED
  BRefFilter* fFilter = nullptr;       // not owned
  bool fHideWhenDone = true;
  std::string fFolder;

  BStringView* fPath = nullptr;  // the views belong to the window
  BButton* fParent = nullptr;
  FolderListView* fList = nullptr;
  BTextControl* fName = nullptr;
  BButton* fSave = nullptr;
  BButton* fCancel = nullptr;
};

}  // namespace kit

#endif
