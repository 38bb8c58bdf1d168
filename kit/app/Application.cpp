/*
 * Keeps the process-wide window list and sets up, runs and ends the application's looper.
 * Construction reads the launch flags, packs this launch's files into a message and, for single or
 * exclusive launch, claims a key: the process either carries on as the running instance or hands
 * its files over and exits. Later launches arrive as queued messages, so windows are activated and
 * files received on the loop's thread. The window list has its own mutex, separate from any
 * looper's lock.
 */
#include "Application.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "AppWindows.h"
#include "Executable.h"
#include "GLibLoop.h"
#include "LooperCore.h"
#include "Message.h"
#include "PathUtil.h"
#include "Resources.h"
#include "SingleLaunch.h"

BApplication* be_app = nullptr;
BMessenger be_app_messenger;

namespace kit {

namespace {

// The looper pointer is kept beside the window so the list can look it up and post to it without
// BWindow's definition.
struct WindowEntry {
  BWindow* window;
  BLooper* looper;
};

struct WindowList {
  std::mutex mutex;
  std::vector<WindowEntry> entries;

  // Drops windows whose looper has gone without removing itself.
  void Prune() {
    // The caller holds the mutex. FindLooper searches by address, so an entry whose window is gone
    // is compared, not followed.
    entries.erase(
        std::remove_if(entries.begin(), entries.end(),
                       [](const WindowEntry& e) { return FindLooper(e.looper) == nullptr; }),
        entries.end());
  }
};

WindowList& Windows() {
  // Never deleted, so a window destroyed while the process shuts down still finds a valid list.
  static WindowList* list = new WindowList;
  return *list;
}

std::atomic<void (*)(BWindow*)> sActivator{nullptr};
std::mutex sOverrideMutex;
bool sHasOverride = false;
uint32 sOverrideFlags = 0;

}  // namespace

void AddWindow(BWindow* window, BLooper* looper) {
  if (window == nullptr || looper == nullptr)
    return;
  WindowList& w = Windows();
  std::lock_guard<std::mutex> l(w.mutex);
  w.entries.push_back({window, looper});
}

void RemoveWindow(BWindow* window) {
  WindowList& w = Windows();
  std::lock_guard<std::mutex> l(w.mutex);
  // Takes out every entry for the window and does nothing if there is none, so a window already
  // pruned may still call this.
  w.entries.erase(std::remove_if(w.entries.begin(), w.entries.end(),
                                 [window](const WindowEntry& e) { return e.window == window; }),
                  w.entries.end());
}

int32 CountWindows() {
  WindowList& w = Windows();
  std::lock_guard<std::mutex> l(w.mutex);
  w.Prune();
  return static_cast<int32>(w.entries.size());
}

BWindow* WindowAt(int32 index) {
  WindowList& w = Windows();
  std::lock_guard<std::mutex> l(w.mutex);
  w.Prune();
  return index >= 0 && static_cast<size_t>(index) < w.entries.size()
             ? w.entries[static_cast<size_t>(index)].window
             : nullptr;
}

BLooper* WindowLooperAt(int32 index) {
  WindowList& w = Windows();
  std::lock_guard<std::mutex> l(w.mutex);
  w.Prune();
  return index >= 0 && static_cast<size_t>(index) < w.entries.size()
             ? w.entries[static_cast<size_t>(index)].looper
             : nullptr;
}

// Messengers are gathered under the list's lock but used after it is released, so sending never
// holds up a window that is adding or removing itself.
void PostToWindows(uint32 what) {
  std::vector<BMessenger> targets;
  {
    WindowList& w = Windows();
    std::lock_guard<std::mutex> l(w.mutex);
    w.Prune();
    // A window leaves the list, under this lock, before it goes away.
    for (const WindowEntry& e : w.entries)
      targets.emplace_back(nullptr, e.looper);
  }
  for (const BMessenger& target : targets)
    target.SendMessage(what);
}

void SetWindowActivator(void (*activate)(BWindow*)) { sActivator = activate; }

void OverrideAppFlags(uint32 flags) {
  std::lock_guard<std::mutex> l(sOverrideMutex);
  // Stays set for the rest of the process: LaunchFlags reads the override without clearing it.
  sHasOverride = true;
  sOverrideFlags = flags;
}

}  // namespace kit

namespace {

// The launch flags of the running executable.
uint32 LaunchFlags() {
  {
    std::lock_guard<std::mutex> l(kit::sOverrideMutex);
    if (kit::sHasOverride)
      return kit::sOverrideFlags;
  }
  size_t size = 0;
  const void* data = BApplication::AppResources()->LoadResource('APPF', "BEOS:APP_FLAGS", &size);
  // A missing or wrongly sized resource means multiple launch, so no key is claimed.
  if (data == nullptr || size != 4)
    return B_MULTIPLE_LAUNCH;
  const uint8* b = static_cast<const uint8*>(data);  // stored little-endian
  // Put together byte by byte, so the host's byte order does not matter: 06 00 00 00 gives 6,
  // which is B_EXCLUSIVE_LAUNCH (2) plus B_BACKGROUND_APP (4).
  return uint32(b[0]) | uint32(b[1]) << 8 | uint32(b[2]) << 16 | uint32(b[3]) << 24;
}

std::mutex sLaunchFilesMutex;
std::vector<std::string> sLaunchFiles;

// This launch's files as the message they reach an instance in, or null.
std::unique_ptr<BMessage> LaunchRefs() {
  std::lock_guard<std::mutex> l(sLaunchFilesMutex);
  if (sLaunchFiles.empty())
    return nullptr;
  auto refs = std::make_unique<BMessage>(B_REFS_RECEIVED);
  for (const std::string& path : sLaunchFiles) {
    std::string absolute;
    // The instance that opens the files may have another working directory, so paths are made
    // absolute here. One that cannot be resolved goes as given.
    if (kit_storage::AbsolutePath(path, &absolute) != B_OK)
      absolute = path;
    entry_ref ref(absolute);
    refs->AddRef("refs", &ref);
  }
  return refs;
}

// What a later launch handed over: its files, if it sent any, and nothing else.
std::unique_ptr<BMessage> RefsOf(const std::string& payload) {
  // Builds a fresh message from the refs alone, so other fields of the payload go no further.
  // Null, for an empty or unreadable payload or one with no usable ref, makes the caller send
  // B_SILENT_RELAUNCH instead.
  BMessage sent;
  if (payload.empty() ||
      sent.Unflatten(payload.data(), static_cast<ssize_t>(payload.size())) != B_OK ||
      sent.what != B_REFS_RECEIVED)
    return nullptr;
  auto refs = std::make_unique<BMessage>(B_REFS_RECEIVED);
  entry_ref ref;
  for (int32 i = 0; sent.FindRef("refs", i, &ref) == B_OK; i++) {
    // A relative path would be resolved against this process's directory, not the sender's. From
    // "/a/b" and "c" only "/a/b" is kept.
    if (ref.path.starts_with("/"))
      refs->AddRef("refs", &ref);
  }
  return refs->IsEmpty() ? nullptr : std::move(refs);
}

// Single launch is per executable file; exclusive launch per signature.
std::string LaunchKey(uint32 flags, const std::string& signature) {
  if ((flags & B_LAUNCH_MASK) == B_EXCLUSIVE_LAUNCH) {
    // Hashing gives a key of fixed length and plain characters whatever the signature holds. Every
    // instance must compute it alike, or two of them would not find each other.
    uint64 h = 1469598103934665603ull;
    for (unsigned char c : signature)
      h = (h ^ c) * 1099511628211ull;
    char key[40];
    std::snprintf(key, sizeof key, "morvane-sig-%016llx", static_cast<unsigned long long>(h));
    return key;
  }
  // Device and inode name the file itself, so links to one executable share a key while a copy
  // gets its own.
  dev_t device;
  ino_t inode;
  // With an empty key Init skips the claim, and the application starts as if multiple launch were
  // allowed.
  if (kit::ExecutableIdentity(&device, &inode) != B_OK)
    return "";
  char key[64];
  std::snprintf(key, sizeof key, "morvane-exe-%llx-%llx", static_cast<unsigned long long>(device),
                static_cast<unsigned long long>(inode));
  return key;
}

}  // namespace

BApplication::BApplication(const char* signature) : BLooper(signature) { Init(signature); }

BApplication::BApplication(const char* signature, status_t* error) : BLooper(signature) {
  Init(signature);
  if (error != nullptr)
    *error = fInitStatus;
}

void BApplication::Init(const char* signature) {
  fSignature = signature != nullptr ? signature : "";
  // rfind with position 0 only accepts the prefix at the very start. A bad signature is just
  // recorded: the rest of the setup still runs, the launch claim included.
  if (fSignature.rfind("application/", 0) != 0 || fSignature.size() >= B_MIME_TYPE_LENGTH)
    fInitStatus = B_BAD_VALUE;
  fMainThread = kit::CurrentThread();
  be_app = this;
  // Must be set before the claim below, whose callback takes a copy of it.
  be_app_messenger = BMessenger(this);

  fFlags = LaunchFlags();
  fLaunchRefs = LaunchRefs();
  uint32 launch = fFlags & B_LAUNCH_MASK;
  if (launch == B_SINGLE_LAUNCH || launch == B_EXCLUSIVE_LAUNCH) {
    std::string key = LaunchKey(fFlags, fSignature);
    if (!key.empty()) {
      fSingleLaunch = std::make_unique<kit::SingleLaunch>();
      BMessenger self = be_app_messenger;
      std::string payload;
      if (fLaunchRefs) {
        payload.resize(static_cast<size_t>(fLaunchRefs->FlattenedSize()));
        // An empty payload reads as a launch without files, so after a failed Flatten the running
        // instance is still told of the relaunch.
        if (fLaunchRefs->Flatten(payload.data(), static_cast<ssize_t>(payload.size())) != B_OK)
          payload.clear();
      }
      auto outcome = fSingleLaunch->Claim(
          key,
          [self](const std::string& handed) {
            // Only posts to the loop through its own copy of the messenger, so it touches neither
            // this object nor the windows, whichever thread it runs on.
            std::unique_ptr<BMessage> refs = RefsOf(handed);
            return refs ? self.SendMessage(refs.get()) == B_OK
                        : self.SendMessage(B_SILENT_RELAUNCH) == B_OK;
          },
          payload);
      // Any other outcome lets this process carry on as an instance of its own.
      if (outcome == kit::SingleLaunch::kOtherInstance) {
        // The running instance has been told; this one ends here, quietly.
        std::fflush(nullptr);
        // Skips destructors and exit handlers, which is why the output streams are flushed by hand
        // just before.
        _exit(0);
      }
    }
  }
}

BApplication::~BApplication() {
  // What the desktop's services deliver through GLib ends with the program.
  GLibLoop::Stop();
  fSingleLaunch.reset();
  // If another application object was constructed since, the globals name that one and are left
  // alone.
  if (be_app == this) {
    be_app = nullptr;
    be_app_messenger = BMessenger();
  }
}

thread_id BApplication::Run() {
  // From here Thread() names this thread, which is how Quit tells a call from inside the loop from
  // one outside it.
  AdoptCallingThread();
  if (IsLocked())
    Unlock();  // the lock taken at construction
  // Goes ahead of whatever was queued since construction, such as a relaunch. This launch's own
  // files go to the back of the queue.
  PostFirst(B_READY_TO_RUN);
  if (fLaunchRefs) {
    PostMessage(fLaunchRefs.get());
    fLaunchRefs.reset();
  }
  // Loop returns true with the lock held and the last message's work still open; EndLoop settles
  // both.
  EndLoop(Loop());
  return kit::CurrentThread();
}

void BApplication::Quit() {
  if (Thread() == kit::CurrentThread()) {
    BLooper::Quit();  // on the loop's thread this only marks the loop to end
    return;
  }
  // BLooper::Quit would delete the object here, so only the loop is stopped. Called before Run,
  // this makes the loop end before its first message.
  StopLoop();
}

bool BApplication::QuitRequested() {
  // Index 0 is taken afresh each round because the list shrinks: with windows A and B, A quits, B
  // moves to 0 and quits, then null ends the loop. The windows' QuitRequested is not called here.
  for (;;) {
    BLooper* window = kit::WindowLooperAt(0);
    if (window == nullptr)
      break;
    if (window->Lock())
      window->Quit();  // returns once the window is gone and out of the list
    else
      std::this_thread::yield();  // it is going away on its own
  }
  return true;
}

void BApplication::ReadyToRun() {}

void BApplication::AboutRequested() {}

void BApplication::RefsReceived(BMessage*) {}

void BApplication::SetLaunchFiles(const std::vector<std::string>& paths) {
  std::lock_guard<std::mutex> l(sLaunchFilesMutex);
  sLaunchFiles = paths;
}

void BApplication::MessageReceived(BMessage* message) { BLooper::MessageReceived(message); }

void BApplication::DispatchMessage(BMessage* message, BHandler* target) {
  // Messages for other handlers take the plain looper route, even when they carry one of the codes
  // below.
  if (message == nullptr || target != this) {
    BLooper::DispatchMessage(message, target);
    return;
  }
  switch (message->what) {
    case B_READY_TO_RUN:
      ReadyToRun();
      return;
    case B_ABOUT_REQUESTED:
      AboutRequested();
      return;
    case B_SILENT_RELAUNCH:
    case B_REFS_RECEIVED:
      if (auto activate = kit::sActivator.load()) {
        // The list is asked again at each step and null ends the walk, so with no windows nothing
        // is activated.
        for (int32 i = 0; BWindow* w = kit::WindowAt(i); i++)
          activate(w);
      }
      if (message->what == B_REFS_RECEIVED)
        RefsReceived(message);
      else
        MessageReceived(message);
      return;
    default:
      // B_QUIT_REQUESTED comes this way: the base asks QuitRequested, which closes the windows,
      // and then calls Quit.
      BLooper::DispatchMessage(message, target);
  }
}

int32 BApplication::CountWindows() const { return kit::CountWindows(); }

BWindow* BApplication::WindowAt(int32 index) const { return kit::WindowAt(index); }

status_t BApplication::GetAppInfo(app_info* info) const {
  if (info == nullptr)
    return B_BAD_VALUE;
  std::string path;
  // Done before anything is written, so on failure the caller's info is unchanged.
  status_t status = kit::ExecutablePath(&path);
  if (status != B_OK)
    return status;
  thread_id loop = Thread();
  // Until Run has adopted a thread, the one that constructed the application is reported.
  info->thread = loop != -1 ? loop : fMainThread;
  info->team = static_cast<team_id>(getpid());
  info->port = LooperId();
  info->flags = fFlags;
  info->ref = entry_ref(path);
  std::memset(info->signature, 0, sizeof info->signature);
  // Copies at most one byte less than the field holds; the zeroed last byte ends a signature that
  // had to be cut.
  std::strncpy(info->signature, fSignature.c_str(), sizeof info->signature - 1);
  return B_OK;
}

BResources* BApplication::AppResources() {
  // Read once; an executable whose resources cannot be read gets an empty set.
  static BResources* resources = [] {
    auto* r = new BResources;
    r->SetToRunningExecutable();
    return r;
  }();
  return resources;
}
