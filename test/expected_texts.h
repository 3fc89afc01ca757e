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

/* The position text of a whole number of degrees, the hemisphere letter
** zHemi ("N", "S", "E" or "W") and the degrees iDeg as digits: minutes
** 0.00 ("N10* 0.00'"). The tests whose plans sit on whole degrees and
** whose subject is not the text itself (the host's fields and counts, the
** process state, the records the DLL is handed as bits) take their
** positions from it, so a change of the minutes' text edits it here
** alone; the text's own case tables (test_writer.cpp) stay literal. */
#define EXPECTED_WHOLE_POSITION(zHemi, iDeg) zHemi #iDeg "* 0.00'"

/* The place fields of a position north and east on whole degrees, iLat
** and iLon, and the altitude field zAlt ("+001000.00"). */
#define EXPECTED_WHOLE_PLACE(iLat, iLon, zAlt)                              \
  EXPECTED_WHOLE_POSITION("N", iLat) ", " EXPECTED_WHOLE_POSITION("E", iLon) \
  ", " zAlt

/* The place fields of a record of zeros. */
#define EXPECTED_ZERO_PLACE EXPECTED_WHOLE_PLACE(0, 0, "+000000.00")

#endif /* EXPECTED_TEXTS_H */
