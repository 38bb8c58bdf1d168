// What the kit knows about a running application.
#ifndef KIT_APP_ROSTER_H
#define KIT_APP_ROSTER_H

#include "EntryRef.h"
#include "StorageDefs.h"
#include "SupportDefs.h"

struct app_info {
  thread_id thread = -1;  // the thread running the application's loop
  team_id team = -1;      // the process id
  port_id port = -1;      // the application looper's id
  uint32 flags = 0;       // launch flags (AppDefs.h)
  entry_ref ref;          // the running executable, as the system reports it
  char signature[B_MIME_TYPE_LENGTH] = {};
};

#endif
