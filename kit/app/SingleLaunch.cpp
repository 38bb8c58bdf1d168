/*
 * Decides through an flock whether this launch is the first for its key, and hands the payload of
 * a later launch to the first over a Unix socket. Claim takes the lock and starts a thread running
 * Serve, or, when the lock is held, lets AskFirst alternate between connecting and retrying the
 * lock. The lock alone settles ownership; the socket only carries requests, and only the lock's
 * holder may replace or remove its file. The destructor stops the thread before it closes the
 * descriptors that thread uses.
 */
#include "SingleLaunch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace kit {

namespace {

constexpr char kRequest[4] = {'A', 'R', 'E', 'L'};
// Bounds each single wait for bytes, not a whole exchange: a peer that keeps sending small pieces
// restarts it every time.
constexpr int kAnswerTimeoutMs = 5000;
constexpr int kStartupWaitMs = 5000;

// A folder only this user can reach: ours, a folder, not a link, not writable
// by others.
bool IsPrivateFolder(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0)
    return false;
  // Any group or other permission bit disqualifies the folder: 0700 & 0077 is 0 and passes, while
  // 0750 leaves 0050 and fails.
  return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 0077) == 0;
}

bool FillAddress(const std::string& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  // The path needs room for its NUL as well, so a length equal to the array's size is already too
  // long.
  if (path.size() >= sizeof address->sun_path)
    return false;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Also true on hang-up or error, since poll counts those as events; the read that follows then
// reports the end. A signal restarts the wait with the full timeout.
bool WaitReadable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  int r;
  do
    r = poll(&p, 1, timeoutMs);
  while (r < 0 && errno == EINTR);
  return r > 0;
}

bool TakeLock(int fd) { return flock(fd, LOCK_EX | LOCK_NB) == 0; }

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL makes a vanished peer an error return here instead of a SIGPIPE that would end
    // the process. A short send just advances done.
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Reads exactly `size` bytes, each wait for more bounded by the timeout.
bool ReadAll(int fd, char* out, size_t size, int timeoutMs) {
  size_t done = 0;
  // A size of 0 succeeds without waiting, which is how an empty payload gets through.
  while (done < size) {
    if (!WaitReadable(fd, timeoutMs))
      return false;
    ssize_t n = read(fd, out + done, size - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string SingleLaunch::RuntimeFolder() {
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/' && IsPrivateFolder(runtime))
    return runtime;
  std::string fallback = "/tmp/morvane-" + std::to_string(getuid());
  // An existing folder is acceptable at this point because the check below still has to approve
  // it; anyone can create names in /tmp.
  if (mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST)
    return "";
  return IsPrivateFolder(fallback) ? fallback : "";
}

SingleLaunch::Outcome SingleLaunch::Claim(const std::string& key, RelaunchHandler onRelaunch,
                                          const std::string& payload) {
  std::string folder = RuntimeFolder();
  if (folder.empty())
    return kUnavailable;
  fLockPath = folder + "/" + key + ".lock";
  fSocketPath = folder + "/" + key + ".sock";
  fOnRelaunch = std::move(onRelaunch);
  fLockFd = open(fLockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fLockFd < 0)
    return kUnavailable;
  if (!TakeLock(fLockFd)) {
    // A payload over the limit would be refused by the listener and never answered, so it is sent
    // as an empty one: the running instance still learns of the launch. A result of kFirst means
    // AskFirst obtained the lock on fLockFd, and control goes on to Listen as if it had been free
    // from the start.
    Outcome asked = AskFirst(payload.size() <= kMaxPayload ? payload : std::string());
    if (asked != kFirst) {
      close(fLockFd);
      fLockFd = -1;
      return asked;
    }
  }
  // The lock is ours: any socket file left is stale.
  if (!Listen())
    return kFirst;  // still the only instance; a relaunch cannot reach us
  fListener = std::thread([this] { Serve(); });
  return kFirst;
}

SingleLaunch::Outcome SingleLaunch::AskFirst(const std::string& payload) {
  std::string request(kRequest, sizeof kRequest);
  const uint32 length = static_cast<uint32>(payload.size());
  // Lowest byte first: a length of 300 (0x12C) goes out as 2C 01 00 00, which Serve reassembles as
  // 0x2C | 0x01 << 8.
  for (int shift = 0; shift < 32; shift += 8)
    request += static_cast<char>(length >> shift & 0xff);
  request += payload;
  sockaddr_un address;
  if (!FillAddress(fSocketPath, &address))
    return kOtherInstance;
  // Checked only between attempts, so an attempt begun just before the deadline may still spend
  // its own answer timeout.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartupWaitMs);
  for (;;) {
    // Each round uses a fresh socket, as the previous one has been closed whether or not it
    // connected.
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
      return kOtherInstance;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      bool sent = WriteAll(fd, request);
      char answer = 0;
      bool answered = sent && WaitReadable(fd, kAnswerTimeoutMs) && read(fd, &answer, 1) == 1;
      close(fd);
      if (answered)
        return kOtherInstance;
      // No answer: the running instance is on its way out; wait for its lock.
    } else {
      close(fd);
    }
    // The first instance may be between taking the lock and listening, or may
    // have ended; in that case the lock is free and this launch is the first.
    if (TakeLock(fLockFd))
      return kFirst;
    if (std::chrono::steady_clock::now() > deadline)
      return kOtherInstance;
    usleep(10000);
  }
}

// Must be called with the lock held, because it removes whatever socket file is there; bind would
// fail on an existing one. On false no descriptor stays open, and Claim starts no thread.
bool SingleLaunch::Listen() {
  sockaddr_un address;
  if (!FillAddress(fSocketPath, &address))
    return false;
  unlink(fSocketPath.c_str());
  fListenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fListenFd < 0)
    return false;
  // The folder is the user's alone; the listener checks each peer's user too.
  bool bound = bind(fListenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  // The pipe comes last in the chain, so whichever step fails, only the listening socket needs
  // closing.
  if (!bound || listen(fListenFd, 16) != 0 || pipe2(fWakeFds, O_CLOEXEC) != 0) {
    close(fListenFd);
    fListenFd = -1;
    return false;
  }
  return true;
}

// Handles one peer at a time, so a slow one delays the others and also the destructor, which joins
// this thread.
void SingleLaunch::Serve() {
  for (;;) {
    pollfd p[2] = {{fListenFd, POLLIN, 0}, {fWakeFds[0], POLLIN, 0}};
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR)
        continue;
      return;
    }
    // The wake pipe is looked at before the socket, so a shutdown wins over connections still
    // waiting.
    if (p[1].revents != 0)
      return;
    if ((p[0].revents & POLLIN) == 0)
      continue;
    int peer = accept4(fListenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0)
      continue;
    ucred credentials{};
    socklen_t length = sizeof credentials;
    char request[sizeof kRequest + 4];
    std::string payload;
    // The kernel supplies these credentials, so the peer can't choose them; a peer of another user
    // is closed before any of its bytes are read.
    bool sameUser = getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
                    credentials.uid == getuid();
    bool heard = sameUser && ReadAll(peer, request, sizeof request, kAnswerTimeoutMs) &&
                 std::memcmp(request, kRequest, sizeof kRequest) == 0;
    if (heard) {
      uint32 size = 0;
      for (int i = 0; i < 4; i++)
        size |= uint32(static_cast<unsigned char>(request[sizeof kRequest + i])) << (8 * i);
      // The size comes from the peer and is checked before memory is reserved for it: 1048576 is
      // accepted, 1048577 leaves the payload empty and the request unheard.
      payload.resize(size <= kMaxPayload ? size : 0);
      heard = size <= kMaxPayload && ReadAll(peer, payload.data(), size, kAnswerTimeoutMs);
    }
    // Closing without the answer byte is the refusal: the other side's read returns 0 and it goes
    // back to trying the lock.
    if (heard && fOnRelaunch && fOnRelaunch(payload)) {
      char answer = 1;
      (void)!write(peer, &answer, 1);
    }
    close(peer);
  }
}

SingleLaunch::~SingleLaunch() {
  // The thread exists only if Listen succeeded. It sleeps in poll without a timeout, so the byte
  // in the pipe is what lets join return.
  if (fListener.joinable()) {
    char wake = 1;
    (void)!write(fWakeFds[1], &wake, 1);
    fListener.join();
  }
  if (fListenFd >= 0) {
    unlink(fSocketPath.c_str());  // before the lock goes, so no newer owner loses its socket
    close(fListenFd);
  }
  for (int fd : fWakeFds)
    if (fd >= 0)
      close(fd);
  // Closed last: this releases the lock, and from then on another launch may create its own socket
  // at the same path.
  if (fLockFd >= 0)
    close(fLockFd);
}

}  // namespace kit
