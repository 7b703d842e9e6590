// The saved point of return behind the ExtractGuard.
//
// The stub has no C runtime, so it uses the compiler's own setjmp/longjmp
// pair, which needs no library. The native build uses the C library's pair,
// which the sanitizers understand. Either way only the value 1 travels
// through the jump; the unwinding code is kept beside the context.
#ifndef QUONDA_PLATFORM_GUARD_CONTEXT_H
#define QUONDA_PLATFORM_GUARD_CONTEXT_H

#ifdef _WIN32
typedef void* GuardContext[5];
#define SAVE_GUARD_CONTEXT(context) __builtin_setjmp(context)
#define JUMP_TO_GUARD_CONTEXT(context) __builtin_longjmp(context, 1)
#else
#include <setjmp.h>
typedef jmp_buf GuardContext;
#define SAVE_GUARD_CONTEXT(context) setjmp(context)
#define JUMP_TO_GUARD_CONTEXT(context) longjmp(context, 1)
#endif

#endif
