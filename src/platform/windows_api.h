// The one header through which the core reaches the system.
//
// The Windows build gets the real API. The native build gets our own POSIX
// implementation of the subset the core calls (see posix/win_api.h), so the
// same core source compiles unchanged for both.
#ifndef QUONDA_PLATFORM_WINDOWS_API_H
#define QUONDA_PLATFORM_WINDOWS_API_H

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include "posix/win_api.h"
#endif

#endif
