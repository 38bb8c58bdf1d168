// The running executable, as the system reports it (/proc/self/exe), whatever
// the current directory or argv[0]: the one way the kit and the programs find
// the program's own file and folder.
#ifndef KIT_STORAGE_EXECUTABLE_H
#define KIT_STORAGE_EXECUTABLE_H

#include <sys/types.h>
#include <string>

#include "SupportDefs.h"

namespace kit {

// The executable file's full path, links resolved.
status_t ExecutablePath(std::string* path);
status_t ExecutableIdentity(dev_t* device, ino_t* inode);

}  // namespace kit

#endif
