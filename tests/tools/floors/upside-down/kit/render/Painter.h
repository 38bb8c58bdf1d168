#include "Rect.h"
