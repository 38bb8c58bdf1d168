// Status codes. B_OK is 0; errors are negative. Errors that come from the
// operating system are the negated errno value, so that their text is the
// system's own (see StatusText).
#ifndef KIT_SUPPORT_ERRORS_H
#define KIT_SUPPORT_ERRORS_H

#include <cerrno>
#include <cstdint>

enum : int32_t {
  B_OK = 0,
  B_ERROR = -1,

  B_GENERAL_ERROR_BASE = INT32_MIN,
  B_BAD_INDEX = B_GENERAL_ERROR_BASE + 1,
  B_BAD_TYPE,
  B_BAD_VALUE,
  B_MISMATCHED_VALUES,
  B_NAME_NOT_FOUND,
  B_NAME_IN_USE,
  B_TIMED_OUT,
  B_INTERRUPTED,
  B_WOULD_BLOCK,
  B_CANCELED,
  B_NO_INIT,
  B_BAD_DATA,
  B_DONT_DO_THAT,
  B_NOT_ALLOWED,
  B_UNSUPPORTED,
  B_BAD_PORT_ID,
  B_BAD_THREAD_ID,
  B_BAD_HANDLER,
  B_DUPLICATE_REPLY,
  B_MESSAGE_TO_SELF,
  B_NOT_A_REGULAR_FILE,  // a FIFO, a socket or a device where a file is wanted

  // Errors of the operating system, as negated errno values.
  B_NO_MEMORY = -ENOMEM,
  B_IO_ERROR = -EIO,
  B_PERMISSION_DENIED = -EACCES,
  B_FILE_ERROR = -EBADF,
  B_FILE_EXISTS = -EEXIST,
  B_ENTRY_NOT_FOUND = -ENOENT,
  B_NOT_A_DIRECTORY = -ENOTDIR,
  B_IS_A_DIRECTORY = -EISDIR,
  B_DEVICE_FULL = -ENOSPC,
  B_READ_ONLY_DEVICE = -EROFS,
  B_NAME_TOO_LONG = -ENAMETOOLONG,
  B_LINK_LIMIT = -ELOOP,
  B_BUSY = -EBUSY,
};

// The status for an errno value (B_OK for 0).
// EPERM would read as B_ERROR, so it becomes B_NOT_ALLOWED.
inline int32_t StatusFromErrno(int err) {
  return err == 0 ? B_OK : err == EPERM ? B_NOT_ALLOWED : -err;
}

// A human-readable text for a status: the system's text for system errors.
const char* StatusText(int32_t status);

#endif
