/*
 * Builds the panel's views once, then lets fFolder, a plain absolute path, decide what they show.
 * The buttons, the name field and the list post messages to the window, and MessageReceived()
 * turns these into a change of folder, a new name or a save. SetFolder() is the one place that
 * changes fFolder, and it brings the list, the path and the parent button into line with it.
 * Save() resolves the typed text, then either opens the folder it names or sends the answer to the
 * target.
 */
#include "FilePanelWindow.h"

#include <dirent.h>
#include <pwd.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Alert.h"
#include "AppDefs.h"
#include "Button.h"
#include "Node.h"
#include "NodeInfo.h"
#include "Screen.h"
#include "StorageDefs.h"
#include "String.h"
#include "StringView.h"
#include "TextControl.h"

namespace kit {

namespace {

constexpr uint32 kMsgSave = '_fps';
constexpr uint32 kMsgCancel = '_fpc';
constexpr uint32 kMsgParent = '_fpp';
constexpr uint32 kMsgActivate = '_fpa';

constexpr float kWidth = 480;
constexpr float kHeight = 360;
constexpr float kMargin = 10;

// The root is a case of its own because it already ends in a slash: "/" and "a" give "/a", not
// "//a".
std::string Join(const std::string& folder, const std::string& leaf) {
  return folder == "/" ? "/" + leaf : folder + "/" + leaf;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0)
    return "/";
  return path.substr(0, slash);
}

BRect CentredFrame() {
  BRect screen = BScreen().Frame();
  if (!screen.IsValid())
    screen = BRect(0, 0, 1023, 767);
  // A BRect includes both edges, so a screen from 0 to 1023 is Width() + 1 = 1024 wide: left is
  // (1024 - 480) / 2 = 272 and right 272 + 479 = 751.
  float left = std::floor(screen.left + (screen.Width() + 1 - kWidth) / 2);
  float top = std::floor(screen.top + (screen.Height() + 1 - kHeight) / 2);
  return BRect(left, top, left + kWidth - 1, top + kHeight - 1);
}

}  // namespace

FilePanelWindow::FilePanelWindow(file_panel_mode mode, const BMessenger& target,
                                 const std::string& folder, BMessage* message, BRefFilter* filter,
                                 bool modal, bool hideWhenDone)
    : BWindow(CentredFrame(), mode == B_SAVE_PANEL ? "Save" : "Open", B_MODAL_WINDOW_LOOK,
              modal ? B_MODAL_APP_WINDOW_FEEL : B_NORMAL_WINDOW_FEEL,
              B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE),
      fTarget(target),
      fMessage(message ? new BMessage(*message) : nullptr),
      fFilter(filter),
      fHideWhenDone(hideWhenDone) {
  BView* back = new BView(Bounds(), "panel", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
  back->SetViewColor(B_PANEL_BACKGROUND_COLOR);
  AddChild(back);
  const BFont& font = *be_plain_font;
  float buttonHeight = BButton::NaturalHeight(font);
  BRect b = Bounds();

  float parentWidth = std::ceil(font.StringWidth("Parent folder")) + 24;
  fParent = new BButton(BRect(b.right - kMargin - parentWidth + 1, kMargin, b.right - kMargin,
                              kMargin + buttonHeight - 1),
                        "parent", "Parent folder", new BMessage(kMsgParent));
  back->AddChild(fParent);
  fPath = new BStringView(
      BRect(kMargin, kMargin, fParent->Frame().left - 10, kMargin + buttonHeight - 1), "path", "");
  back->AddChild(fPath);

  float nameHeight = BTextControl::NaturalHeight(font);
  // The lower controls are measured up from the bottom edge, and the list gets what is left
  // between the parent button and the name field. With buttons 24 high, their top is 359 - 10 - 24
  // + 1 = 326 and their last pixel row 349.
  float buttonsTop = b.bottom - kMargin - buttonHeight + 1;
  float nameTop = buttonsTop - 10 - nameHeight;
  fList = new FolderListView(
      BRect(kMargin, kMargin + buttonHeight + 8, b.right - kMargin, nameTop - 10), "entries");
  back->AddChild(fList);
  fName = new BTextControl(BRect(kMargin, nameTop, b.right - kMargin, nameTop + nameHeight - 1),
                           "name", "Name:", "", new BMessage(kMsgSave));
  fName->SetDivider(std::ceil(font.StringWidth("Name:")) + 8);
  back->AddChild(fName);

  float buttonWidth = 80;
  const char* action = mode == B_SAVE_PANEL ? "Save" : "Open";
  fSave = new BButton(BRect(b.right - kMargin - buttonWidth + 1, buttonsTop, b.right - kMargin,
                            buttonsTop + buttonHeight - 1),
                      "save", action, new BMessage(kMsgSave));
  fSave->MakeDefault(true);
  fCancel = new BButton(BRect(fSave->Frame().left - 8 - buttonWidth, buttonsTop,
                              fSave->Frame().left - 9, buttonsTop + buttonHeight - 1),
                        "cancel", "Cancel", new BMessage(kMsgCancel));
  back->AddChild(fCancel);
  back->AddChild(fSave);

  // Must come after the list, the path and the parent button exist, since it writes to all three.
  SetFolder(folder);
  fName->MakeFocus(true);
}

// --- names and folders ------------------------------------------------------

bool FilePanelWindow::ResolveName(const std::string& current, const std::string& typed,
                                  const std::string& home, std::string* folder, std::string* leaf) {
  if (typed.empty())
    return false;
  std::string path = typed;
  // Only "~" alone or before a slash means the home folder; "~x" is an ordinary name. For "~" the
  // rest is empty, so the path ends in a slash and names a folder.
  if (path == "~" || path.compare(0, 2, "~/") == 0)
    path = home + "/" + path.substr(path.size() > 1 ? 2 : 1);
  else if (path[0] != '/')
    path = current + "/" + path;
  bool namesFolder = path.back() == '/';

  std::vector<std::string> parts;
  size_t start = 0;
  // The bound includes path.size(), and start passes it only after the last part, which is how a
  // closing "." or ".." is recognised below. With "/home/u" as current, "../x/./y" leaves home, x
  // and y: folder "/home/x", leaf "y".
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos)
      slash = path.size();
    std::string part = path.substr(start, slash - start);
    start = slash + 1;
    if (part.empty() || part == ".") {
      if (part == "." && start > path.size())
        namesFolder = true;
      continue;
    }
    // Resolved on the text alone, without looking at links on disk; at the root there is nothing
    // to drop and the path stays there.
    if (part == "..") {
      if (!parts.empty())
        parts.pop_back();
      if (start > path.size())
        namesFolder = true;
      continue;
    }
    parts.push_back(part);
  }
  leaf->clear();
  if (!namesFolder && !parts.empty()) {
    *leaf = parts.back();
    parts.pop_back();
  }
  folder->clear();
  for (const std::string& part : parts)
    *folder += "/" + part;
  if (folder->empty())
    *folder = "/";
  return true;
}

bool FilePanelWindow::ReadFolder(const std::string& path, BRefFilter* filter,
                                 std::vector<FolderEntry>* entries) {
  entries->clear();
  DIR* dir = opendir(path.c_str());
  if (!dir)
    return false;
  while (dirent* d = readdir(dir)) {
    if (d->d_name[0] == '.')
      continue;  // ".", ".." and hidden entries
    std::string full = Join(path, d->d_name);
    struct stat st;
    // A link whose target is missing fails stat() but passes lstat(), so it is still listed, as a
    // file.
    bool known = stat(full.c_str(), &st) == 0 || lstat(full.c_str(), &st) == 0;
    FolderEntry e;
    e.name = d->d_name;
    e.folder = known && S_ISDIR(st.st_mode);
    if (filter) {
      entry_ref ref(full);
      BNode node(full.c_str());
      char type[B_MIME_TYPE_LENGTH] = "";
      if (node.InitCheck() == B_OK) {
        BNodeInfo info(&node);
        if (info.GetType(type) != B_OK)
          type[0] = 0;
      }
      // When both calls failed, st holds nothing defined, so the filter is given zeros.
      if (!known)
        std::memset(&st, 0, sizeof st);
      if (!filter->Filter(&ref, &node, &st, type))
        continue;
    }
    entries->push_back(std::move(e));
  }
  closedir(dir);
  // The last comparison orders names that differ only in case, "A" before "a", so that the order
  // does not depend on how readdir() returned them.
  std::sort(entries->begin(), entries->end(), [](const FolderEntry& a, const FolderEntry& b) {
    if (a.folder != b.folder)
      return a.folder;
    int c = strcasecmp(a.name.c_str(), b.name.c_str());
    return c != 0 ? c < 0 : a.name < b.name;
  });
  return true;
}

// A HOME that is unset or not absolute is passed over for the password database, and that for the
// root, so the result starts with a slash.
std::string FilePanelWindow::HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/')
    return home;
  if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
    return pw->pw_dir;
  return "/";
}

void FilePanelWindow::SetFolder(const std::string& path) {
  // Worked out in locals, because path may be fFolder itself, as it is from Refresh(). The slash
  // added to it makes ResolveName() treat the last part as a folder, which leaves leaf empty.
  std::string folder, leaf;
  // Kept in a plain form: absolute, no "." or "..", no trailing slash.
  if (!ResolveName("/", path.empty() ? "/" : path + "/", HomeFolder(), &folder, &leaf))
    folder = "/";
  fFolder = folder;
  std::vector<FolderEntry> entries;
  bool readable = ReadFolder(fFolder, fFilter, &entries);
  fList->SetEntries(std::move(entries));
  fList->SetEmptyText(readable ? "" : "This folder cannot be read.");
  BFont font;
  fPath->GetFont(&font);
  BString shown(fFolder.c_str());
  // Cut at the front, so that the end of a long path, with the folder's own name, stays in sight.
  font.TruncateString(&shown, B_TRUNCATE_BEGINNING, fPath->Bounds().Width() + 1);
  fPath->SetText(shown.String());
  fParent->SetEnabled(fFolder != "/");
}

void FilePanelWindow::SetSaveText(const char* text) {
  fName->SetText(text ? text : "");
  fName->SelectAll();
}

void FilePanelWindow::SetMessage(BMessage* message) {
  fMessage.reset(message ? new BMessage(*message) : nullptr);
}

void FilePanelWindow::ShowPanel() {
  Refresh();
  fName->MakeFocus(true);
  fName->SelectAll();
  Show();
  // Queued behind the showing, so the panel takes the keyboard once it is up.
  PostMessage(kMsgActivate);
}

// --- commands -----------------------------------------------------------------

void FilePanelWindow::Message(const std::string& text) {
  // Go() without an invoker waits for the button, so the caller carries on only after the user has
  // answered; the alert deletes itself.
  auto* alert =
      new BAlert("Save", text.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
  alert->Go();
}

void FilePanelWindow::Save() {
  std::string folder, leaf;
  if (!ResolveName(fFolder, fName->Text(), HomeFolder(), &folder, &leaf))
    return;
  if (leaf.empty() || IsFolder(Join(folder, leaf))) {
    // A folder was named: open it.
    std::string target = leaf.empty() ? folder : Join(folder, leaf);
    // Needed for a name such as "new/", whose empty leaf skipped the folder test above.
    if (!IsFolder(target)) {
      Message("The folder \"" + target + "\" does not exist.");
      return;
    }
    SetFolder(target);
    fName->SetText("");
    return;
  }
  if (!IsFolder(folder)) {
    Message("The folder \"" + folder + "\" does not exist.");
    return;
  }
  if (leaf.size() > NAME_MAX) {
    Message("The name \"" + leaf + "\" is too long.");
    return;
  }
  std::string path = Join(folder, leaf);
  struct stat st;
  // lstat() also finds a link with a missing target, which stat() would report as no file.
  if (lstat(path.c_str(), &st) == 0) {
    std::string text = "A file named \"" + leaf + "\" already exists in \"" + folder +
                       "\". Do you want to replace it?";
    auto* alert = new BAlert("Replace", text.c_str(), "Cancel", "Replace", nullptr,
                             B_WIDTH_AS_USUAL, B_WARNING_ALERT);
    if (alert->Go() != 1)
      return;
  }
  // A copy, so that fMessage stays as given for the next save.
  BMessage answer = fMessage ? *fMessage : BMessage(B_SAVE_REQUESTED);
  entry_ref directory(folder);
  // Fields are appended, so values of these names already in the message would be found before the
  // ones added here.
  answer.RemoveName("directory");
  answer.RemoveName("name");
  answer.AddRef("directory", &directory);
  answer.AddString("name", leaf.c_str());
  fTarget.SendMessage(&answer);
  if (folder != fFolder)
    SetFolder(folder);
  fName->SetText(leaf.c_str());
  if (fHideWhenDone)
    Hide();
}

void FilePanelWindow::Cancel() { Hide(); }

void FilePanelWindow::OpenRow(int32 index) {
  const FolderEntry* e = fList->EntryAt(index);
  if (!e)
    return;
  if (e->folder) {
    // The entry lies in the list's own storage, which SetFolder() replaces; Join() has built its
    // string by then, and e is not used again.
    SetFolder(Join(fFolder, e->name));
    return;
  }
  fName->SetText(e->name.c_str());
  Save();
}

void FilePanelWindow::DispatchMessage(BMessage* message, BHandler* target) {
  if (message && target == this && message->what == B_KEY_DOWN) {
    const char* bytes = nullptr;
    if (message->FindString("bytes", &bytes) == B_OK && bytes && bytes[0] == B_ESCAPE &&
        !bytes[1]) {
      Cancel();
      return;
    }
  }
  BWindow::DispatchMessage(message, target);
}

void FilePanelWindow::MessageReceived(BMessage* message) {
  switch (message->what) {
    case kMsgSave:
      Save();
      return;
    case kMsgCancel:
      Cancel();
      return;
    case kMsgActivate:
      Activate();
      return;
    case kMsgParent: {
      // Kept before SetFolder() changes fFolder, to select the folder just left: going up from
      // "/home/u" selects "u" in "/home".
      std::string from = fFolder;
      SetFolder(ParentOf(fFolder));
      std::string name = from.substr(from.find_last_of('/') + 1);
      for (int32 i = 0; i < fList->CountEntries(); i++)
        if (fList->EntryAt(i)->folder && fList->EntryAt(i)->name == name)
          fList->Select(i);
      return;
    }
    case kMsgFolderListSelected: {
      int32 index = -1;
      message->FindInt32("index", &index);
      const FolderEntry* e = fList->EntryAt(index);
      // A folder leaves the typed name alone. The index may come from a list replaced since the
      // message was posted; EntryAt() gives null when it is out of range.
      if (e && !e->folder)
        fName->SetText(e->name.c_str());
      return;
    }
    case kMsgFolderListOpened: {
      int32 index = -1;
      message->FindInt32("index", &index);
      OpenRow(index);
      return;
    }
    default:
      BWindow::MessageReceived(message);
  }
}

bool FilePanelWindow::QuitRequested() {
  Cancel();
  return false;
}

}  // namespace kit
