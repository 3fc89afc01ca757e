/*
** probe_module_source_stdio.cpp - a module source that takes <stdio.h>.
**
** Holds the one fault ctest module_source_check_rejects_stdio shows the
** module source header check refusing: <stdio.h> after the module's own
** header. It declares no test-only function. Preprocessed only, never
** compiled into anything.
*/
#include "brivanto_int.h"

#include <stdio.h>
