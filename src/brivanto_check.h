/*
** brivanto_check.h - BRIVANTO_INVARIANT checked, for the check builds.
**
** brivanto_int.h includes this header alone, and only where
** BRIVANTO_CHECK_INVARIANTS is defined (the sanitize and fuzz presets):
** there a broken invariant is reported on stderr with its place and the
** process aborts. The shipped module never includes it, so neither
** <stdio.h> nor <stdlib.h> is in its sources.
*/
#ifndef BRIVANTO_CHECK_H
#define BRIVANTO_CHECK_H

#if !defined(BRIVANTO_CHECK_INVARIANTS)
#  error "brivanto_check.h is for the builds that check invariants"
#endif

#include <stdio.h>
#include <stdlib.h>

#define BRIVANTO_INVARIANT(cond)                                           \
  do {                                                                     \
    if (!(cond)) {                                                         \
      fprintf(stderr, "brivanto: invariant broken at %s:%d: %s\n",         \
              __FILE__, __LINE__, #cond);                                  \
      abort();                                                             \
    }                                                                      \
  } while (0)

#endif /* BRIVANTO_CHECK_H */
