// Internal to the kit: one running instance per executable file.
//
// The instances of one user meet in a private folder ($XDG_RUNTIME_DIR when it
// is a folder of the user's alone, else /tmp/morvane-UID, made 0700 and checked
// to be the user's own and not a link). For a key (the executable's device and
// inode) there are two files:
//   KEY.lock   held with flock by the running instance for as long as it lives
//              (the system releases it when the process ends, even by a crash);
//   KEY.sock   a Unix-domain socket the running instance listens on.
//
//   launch                      lock free               lock held
//   ---------------------------------------------------------------------------
//   Claim()                     take it, replace a      connect to KEY.sock, send
//                               stale socket, listen:   "AREL", the payload's
//                               kFirst                  length (4 bytes, little-
//                                                       endian) and the payload,
//                                                       wait for the 1-byte
//                                                       answer: kOtherInstance
//   socket not there yet, or    -                       retry every 10 ms, taking the
//   no answer                                           lock if it is freed meanwhile;
//                                                       after 5 s: kOtherInstance
//
// The listener accepts only peers of the same user, and payloads of at most
// kMaxPayload bytes. It answers a request only when the relaunch callback
// (called on the listener's thread with the payload) reports that the
// running instance took it; an instance that is already quitting does not
// answer, and the new launch keeps waiting for the lock instead of ending.
#ifndef KIT_APP_SINGLELAUNCH_H
#define KIT_APP_SINGLELAUNCH_H

#include <functional>
#include <string>
#include <thread>

#include "SupportDefs.h"

namespace kit {

class SingleLaunch {
 public:
  enum Outcome { kFirst, kOtherInstance, kUnavailable };
  static constexpr uint32 kMaxPayload = 1 << 20;
  using RelaunchHandler = std::function<bool(const std::string& payload)>;

  SingleLaunch() = default;
  ~SingleLaunch();
  SingleLaunch(const SingleLaunch&) = delete;
  SingleLaunch& operator=(const SingleLaunch&) = delete;

  // kUnavailable when no private folder or lock can be had: the caller then
  // runs as if launches were multiple. `payload` goes to the running
  // instance, if there is one; `onRelaunch` receives later launches'.
  Outcome Claim(const std::string& key, RelaunchHandler onRelaunch,
                const std::string& payload = "");

  // The folder the files go to, created if needed; empty when none is safe.
  static std::string RuntimeFolder();

 private:
  bool Listen();
  void Serve();
  Outcome AskFirst(const std::string& payload);

  std::string fLockPath;
  std::string fSocketPath;
  RelaunchHandler fOnRelaunch;
  int fLockFd = -1;
  int fListenFd = -1;
  int fWakeFds[2] = {-1, -1};
  std::thread fListener;
};

}  // namespace kit

#endif
