// The process's application object: a looper whose loop runs on the thread
// that calls Run(). Constructing it sets be_app and be_app_messenger.
//
// Launch: the executable's launch flags (its "BEOS:APP_FLAGS" resource; multiple
// launch when there is none) decide whether another instance may run. For a
// single-launch executable that already runs, the constructor hands this
// launch to the running instance and then ends this process with status 0,
// before the caller can open anything: the running instance comes to the
// front and receives B_SILENT_RELAUNCH, or, when this launch was given files
// (SetLaunchFiles), B_REFS_RECEIVED with them.
#ifndef KIT_APP_APPLICATION_H
#define KIT_APP_APPLICATION_H

#include <memory>
#include <string>
#include <vector>

#include "AppDefs.h"
#include "Looper.h"
#include "Messenger.h"
#include "Roster.h"

class BResources;
class BWindow;

namespace kit {
class SingleLaunch;
}

class BApplication : public BLooper {
 public:
  explicit BApplication(const char* signature);
  BApplication(const char* signature, status_t* error);
  ~BApplication() override;

  // B_BAD_VALUE for a signature not of the form "application/...".
  status_t InitCheck() const { return fInitStatus; }

  // Runs the loop on the calling thread: ReadyToRun comes first, and Run
  // returns once the application has quit. Returns the thread's id.
  thread_id Run() override;
  // On the loop's thread: the loop ends after the current message. From
  // another thread: tells the loop to end. The object is not deleted.
  void Quit() override;
  // Locks and quits every window, first to last, and answers true.
  bool QuitRequested() override;
  virtual void ReadyToRun();
  virtual void AboutRequested();
  // B_REFS_RECEIVED: files to open, an entry_ref "refs" each, from a launch
  // (this one's come after ReadyToRun) or dropped on the application.
  virtual void RefsReceived(BMessage* message);
  void MessageReceived(BMessage* message) override;
  // Handles B_READY_TO_RUN, B_ABOUT_REQUESTED, B_REFS_RECEIVED and
  // B_SILENT_RELAUNCH (which brings the windows forward and then reaches
  // MessageReceived too; a relaunch with files brings them forward too).
  void DispatchMessage(BMessage* message, BHandler* target) override;

  // Windows in creation order; a window that has quit is no longer counted.
  int32 CountWindows() const;
  BWindow* WindowAt(int32 index) const;

  // The files this launch is to open, as its command line named them
  // (relative to the working directory): main sets them before the
  // application object is constructed.
  static void SetLaunchFiles(const std::vector<std::string>& paths);

  status_t GetAppInfo(app_info* info) const;
  const char* Signature() const { return fSignature.c_str(); }
  // The resources of the running executable, read once and owned by the kit;
  // never null: when they cannot be read, every lookup fails.
  static BResources* AppResources();

 private:
  void Init(const char* signature);

  std::string fSignature;
  status_t fInitStatus = B_OK;
  uint32 fFlags = B_MULTIPLE_LAUNCH;
  thread_id fMainThread = -1;
  std::unique_ptr<kit::SingleLaunch> fSingleLaunch;
  std::unique_ptr<BMessage> fLaunchRefs;  // this launch's files, until the loop runs
};

extern BApplication* be_app;
extern BMessenger be_app_messenger;

#endif
