/*
 * Maps a status to text, with fixed strings for the kit's own codes and the system's wording for
 * negated errno values.
 */
#include "Errors.h"

#include <cstring>

const char* StatusText(int32_t status) {
  switch (status) {
    case B_OK:
      return "No error";
    // On Linux this value is also the negated EPERM, so the case takes it before strerror could.
    case B_ERROR:
      return "General error";
    case B_BAD_INDEX:
      return "Index out of range";
    case B_BAD_TYPE:
      return "Bad type";
    case B_BAD_VALUE:
      return "Invalid argument";
    case B_MISMATCHED_VALUES:
      return "Mismatched values";
    case B_NAME_NOT_FOUND:
      return "Name not found";
    case B_NAME_IN_USE:
      return "Name in use";
    case B_TIMED_OUT:
      return "Operation timed out";
    case B_INTERRUPTED:
      return "Interrupted";
    case B_WOULD_BLOCK:
      return "Operation would block";
    case B_CANCELED:
      return "Operation canceled";
    case B_NO_INIT:
      return "Not initialized";
    case B_BAD_DATA:
      return "Bad data";
    case B_DONT_DO_THAT:
      return "Operation not allowed";
    case B_NOT_ALLOWED:
      return "Not allowed";
    case B_UNSUPPORTED:
      return "Operation not supported";
    case B_NOT_A_REGULAR_FILE:
      return "Not a regular file";
    default:
      break;
  }
  // Only small negatives are errno values: -2 becomes strerror(2). Kit codes without a case lie
  // near INT32_MIN and fall through to the last line. A later strerror call may overwrite the
  // returned text.
  if (status < 0 && status > -4096)
    return std::strerror(-status);
  return "Unknown error";
}
