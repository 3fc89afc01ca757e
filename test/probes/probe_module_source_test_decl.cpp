/*
** probe_module_source_test_decl.cpp - a module source that declares a
** test-only function.
**
** Holds the one fault ctest module_source_check_rejects_test_declaration
** shows the module source header check refusing: a declaration of
** DeciToMin, which only the tests call. It takes no <stdio.h>.
** Preprocessed only, never compiled into anything.
*/
#include "brivanto_int.h"

void DeciToMin(double dCurValue, int isLat, char *sCurValue);
