#include "ResourceDefinition.h"

std::vector<uint8> ArchiveBitmap(const std::vector<uint8>&, int) { return {}; }
