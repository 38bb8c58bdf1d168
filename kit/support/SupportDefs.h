// Fixed-width types, status codes and small helpers shared by every part of the kit.
#ifndef KIT_SUPPORT_SUPPORTDEFS_H
#define KIT_SUPPORT_SUPPORTDEFS_H

#include <sys/types.h>
#include <cstddef>
#include <cstdint>

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;

typedef int32 status_t;
typedef int64 bigtime_t;
typedef uint32 type_code;
typedef int32 thread_id;
typedef int32 team_id;
typedef int32 port_id;

constexpr bigtime_t B_INFINITE_TIMEOUT = INT64_MAX;

#include "Errors.h"

#endif
