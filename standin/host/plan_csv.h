/*
** plan_csv.h - reads a plan for the stand-in host from a CSV file.
**
** The file has the header line "navtype,id,name,lat,lon,alt", then one line
** per plan item in route order. navtype is a number or a constant name such
** as ID_AIRPORT; lat, lon and alt are decimal numbers; id holds at most 5
** characters and name at most 30. Fields are separated by commas and
** trimmed of surrounding blanks; they cannot contain commas. Blank lines
** and lines starting with '#' are skipped.
*/
#ifndef PLAN_CSV_H
#define PLAN_CSV_H

#include <stddef.h>

#include <vector>

#include "plan_source.h"

/* Reads the plan in file zPath into *pPlan. Returns 1 on success; on any
** error returns 0 and leaves a message naming the file and line in zErr. */
int ReadPlanCsv(const char *zPath, std::vector<tPlanRec> *pPlan, char *zErr,
                size_t nErr);

/* Returns the item-kind code of a constant name such as "ID_VOR", or -1
** when zName is not one. */
int NavTypeFromName(const char *zName);

#endif /* PLAN_CSV_H */
