/*
** expected_texts.h - the texts the tests expect the module to hand out,
** written once for every test program, test host, probe module and the
** freestanding PE loader (plain C macros, so C and C++ alike include it).
**
** The texts naming the version are made from the version the tests expect
** (BRIVANTO_EXPECTED_VERSION_TEXT, from test/expected_version.cmake), not
** from the module's own: a module that names another version fails them.
*/
#ifndef EXPECTED_TEXTS_H
#define EXPECTED_TEXTS_H

/* ModuleSpec's description, filter and default file name. */
#define EXPECTED_DESC "Tolvane v" BRIVANTO_EXPECTED_VERSION_TEXT
#define EXPECTED_FILTER "fs2000 plan File *.pln|*.pln"
#define EXPECTED_FNAME "brivanto.pln"

/* The closing line of every plan file: its start, and the whole line
** without its line end. */
#define EXPECTED_CLOSING_START \
  ";created using ** brivanto v" BRIVANTO_EXPECTED_VERSION_TEXT " ** "
#define EXPECTED_CLOSING_LINE EXPECTED_CLOSING_START "FS2000 flight plan export"

#endif /* EXPECTED_TEXTS_H */
