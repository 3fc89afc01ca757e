/*
** assert.h - the one piece of <assert.h> the project's headers use,
** static_assert, for the freestanding pe_loader.
**
** The loader is built with the host's gcc for 32-bit x86 without a C
** library; this machine has no 32-bit C library headers, and
** brivanto.h and plan_source.h include <assert.h> in C for static_assert
** alone. The loader's build puts this folder before the system's.
*/
#ifndef PE_LOADER_ASSERT_H
#define PE_LOADER_ASSERT_H

#define static_assert _Static_assert

#endif /* PE_LOADER_ASSERT_H */
