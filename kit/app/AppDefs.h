// Command codes the kit itself sends or understands, and launch flags.
#ifndef KIT_APP_APPDEFS_H
#define KIT_APP_APPDEFS_H

#include "SupportDefs.h"

enum : uint32 {
  B_ABOUT_REQUESTED = '_ABR',
  B_QUIT_REQUESTED = '_QRQ',
  B_READY_TO_RUN = '_RTR',
  B_SAVE_REQUESTED = 'SAVE',
  B_CANCEL = '_CNC',
  B_APP_ACTIVATED = '_ACT',
  B_ARGV_RECEIVED = '_ARG',
  B_REFS_RECEIVED = '_RRC',
  // A second launch of a single-launch application reached this instance.
  B_SILENT_RELAUNCH = 'AREL',
  B_KEY_DOWN = '_KYD',
  B_KEY_UP = '_KYU',
  B_MOUSE_DOWN = '_MDN',
  B_MOUSE_UP = '_MUP',
  B_MOUSE_MOVED = '_MMV',
  B_WINDOW_ACTIVATED = '_WAC',
  B_SIMPLE_DATA = 'DATA',
  B_COPY = 'COPY',
  B_NO_REPLY = '_NRP',
};

// Application flags, as stored in the executable's "BEOS:APP_FLAGS" resource.
enum : uint32 {
  B_SINGLE_LAUNCH = 0x0,  // one running instance per executable file
  B_MULTIPLE_LAUNCH = 0x1,
  B_EXCLUSIVE_LAUNCH = 0x2,  // one running instance per signature
  B_LAUNCH_MASK = 0x3,
  B_BACKGROUND_APP = 0x4,
  B_ARGV_ONLY = 0x8,
};

#endif
