/*
** probe_tls_directory.cpp - linked into a copy of brivanto.dll, gives it a TLS
** directory and nothing else: the PE check must refuse the copy for that alone.
**
** MinGW's gcc emulates __thread through libgcc, so a thread-local variable
** makes no TLS directory by itself; the runtime start-up's TLS support
** does, by defining _tls_used, the directory that the linker enters as
** data directory entry 9. This file defines it as the start-up does, over
** a one-word template of its own.
*/
#include <windows.h>

/* The thread-local data's template, and the loader's slot index. */
static const DWORD aTlsTemplate[1] = {0};
static DWORD iTlsIndex;

/* The TLS directory: template bounds, index slot, no callbacks. */
extern "C" const IMAGE_TLS_DIRECTORY32 _tls_used = {
    (DWORD)(ULONG_PTR)&aTlsTemplate[0], (DWORD)(ULONG_PTR)&aTlsTemplate[1],
    (DWORD)(ULONG_PTR)&iTlsIndex, 0, 0, 0};
