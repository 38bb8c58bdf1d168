// Internal to the kit: the running executable, as the system reports it
// (/proc/self/exe), whatever the current directory or argv[0].
#ifndef KIT_APP_EXECUTABLE_H
#define KIT_APP_EXECUTABLE_H

#include <sys/types.h>
#include <string>

#include "SupportDefs.h"

namespace kit {

status_t ExecutablePath(std::string* path);
status_t ExecutableIdentity(dev_t* device, ino_t* inode);

}  // namespace kit

#endif
