/*
 * Asks /proc/self/exe for the running program's path and for the device and inode numbers that
 * identify its file.
 */
#include "Executable.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace kit {

status_t ExecutablePath(std::string* path) {
  if (path == nullptr)
    return B_BAD_VALUE;
  std::vector<char> buffer(256);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0)
      return StatusFromErrno(errno);
    // readlink cuts a long path without an error and adds no NUL, so a full buffer may hold only a
    // part and is doubled, from 256 up to 65536 bytes.
    if (static_cast<size_t>(n) < buffer.size()) {
      path->assign(buffer.data(), static_cast<size_t>(n));
      return B_OK;
    }
    if (buffer.size() >= 65536)
      return B_NAME_TOO_LONG;
    buffer.resize(buffer.size() * 2);
  }
}

status_t ExecutableIdentity(dev_t* device, ino_t* inode) {
  struct stat st;
  if (stat("/proc/self/exe", &st) != 0)
    return StatusFromErrno(errno);
  if (device != nullptr)
    *device = st.st_dev;
  if (inode != nullptr)
    *inode = st.st_ino;
  return B_OK;
}

}  // namespace kit
