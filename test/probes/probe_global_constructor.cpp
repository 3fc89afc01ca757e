/*
** probe_global_constructor.cpp - linked into a copy of brivanto.dll, gives it
** one C++ global constructor: the PE check must refuse the copy for that alone.
** The DLL's own entry runs no constructor, so this one never would.
*/
#include <string.h>

/* A record whose constructor must run before the DLL is used. */
struct tProbeInit {
  char sName[16]; /* a name set by the constructor */
  /* Sets the name. */
  tProbeInit() { memcpy(sName, "probe", 6); }
};

/* The global whose constructor lands in the .ctors list. */
tProbeInit gProbeInit;
