/*
** plan_source.h - plan items as the host's plan-support library flsupp
** delivers them.
**
** The module has no plan of its own: it asks flsupp for the number of items
** in the host's current plan (PlanGetCount) and copies them one at a time
** into a tPlanRec (PlanGetItem). Item 0 is the departure, item count-1 the
** destination. The record layout is fixed by the host, byte for byte.
**
** One ExportPlan asks flsupp, in this order, for a plan of n items:
**   1. PlanGetCount, before the file is opened: a count of 0 or below is
**      refused here, and nothing else is asked;
**   2. PlanGetCount, then PlanGetItem for item 0 and item n-1 (departure
**      and destination; a one-item plan asks for item 0 twice);
**   3. PlanGetItem for items 0 to n-1 in turn (the highest altitude);
**   4. PlanGetCount, then PlanGetItem for items 0 to n-1 in turn (the
**      waypoint lines).
** That is 3 counts and 2n + 2 items; no index outside 0 to n-1 is asked.
** The steps take n from the count just asked, as the host gives it: from
** the second count steps 2 and 3, from the third step 4. A second count of
** 1 or less asks for item 0 as the destination, and one of 0 or below for
** no item in step 3, as a third of 0 or below for none in step 4; no index
** below 0 is asked, whatever the counts, and the file is written whole.
*/
#ifndef PLAN_SOURCE_H
#define PLAN_SOURCE_H

#include <stddef.h>
#include <stdint.h>

/* C has static_assert from <assert.h> (C11 on); C++ has it built in. */
#ifndef __cplusplus
#  include <assert.h>
#endif

/* Calling convention of flsupp's operations: stdcall on 32-bit Windows. */
#if defined(_WIN32)
#  define FLSUPP_CALL __stdcall
#else
#  define FLSUPP_CALL
#endif

/* Kinds of plan item (tPlanRec.navtype). Any other value is an item of a
** kind the plan file has no type letter for. */
#define ID_NDB      1
#define ID_VOR      3
#define ID_AIRPORT  4
#define ID_GPS      9
#define ID_TOC     11
#define ID_BOD     12
#define ID_JROUTE  13
#define ID_VAWY    14
#define SID_VOR    15
#define SID_NDB    16
#define SID_FIX    17
#define STAR_VOR   20
#define STAR_NDB   21
#define STAR_FIX   22

#pragma pack(push, 1)
/* One plan item, 205 bytes, packed, as the host fills it. */
typedef struct tPlanRec {
  int32_t navtype;           /* kind of item, one of the codes above */
  double lat;                /* latitude in decimal degrees, north positive */
  double lon;                /* longitude in decimal degrees, east positive */
  double alt;                /* altitude in feet */
  double freq;               /* radio frequency */
  char Id[6];                /* identifier, up to 5 characters and a NUL */
  char Name[31];             /* name, up to 30 characters and a NUL */
  double magdev;             /* magnetic deviation */
  double approach;           /* approach value */
  double range;              /* range */
  double windVel;            /* wind velocity */
  double windheading;        /* wind heading */
  double heading;            /* heading */
  double dist;               /* leg distance */
  double Tdist;              /* total distance */
  double ete;                /* leg time en route */
  double Tete;               /* total time en route */
  double fuel;               /* leg fuel */
  double Tfuel;              /* total fuel */
  double headingXXX;         /* spare heading value */
  double correctedheading;   /* heading corrected for wind */
  double correctedvelocity;  /* velocity corrected for wind */
  int32_t reserved[3];       /* reserved by the host */
} tPlanRec;
#pragma pack(pop)

static_assert(sizeof(tPlanRec) == 205, "tPlanRec is 205 bytes");
static_assert(offsetof(tPlanRec, navtype) == 0, "navtype at 0");
static_assert(offsetof(tPlanRec, lat) == 4, "lat at 4");
static_assert(offsetof(tPlanRec, lon) == 12, "lon at 12");
static_assert(offsetof(tPlanRec, alt) == 20, "alt at 20");
static_assert(offsetof(tPlanRec, freq) == 28, "freq at 28");
static_assert(offsetof(tPlanRec, Id) == 36, "Id at 36");
static_assert(offsetof(tPlanRec, Name) == 42, "Name at 42");
static_assert(offsetof(tPlanRec, magdev) == 73, "magdev at 73");
static_assert(offsetof(tPlanRec, approach) == 81, "approach at 81");
static_assert(offsetof(tPlanRec, range) == 89, "range at 89");
static_assert(offsetof(tPlanRec, windVel) == 97, "windVel at 97");
static_assert(offsetof(tPlanRec, windheading) == 105, "windheading at 105");
static_assert(offsetof(tPlanRec, heading) == 113, "heading at 113");
static_assert(offsetof(tPlanRec, dist) == 121, "dist at 121");
static_assert(offsetof(tPlanRec, Tdist) == 129, "Tdist at 129");
static_assert(offsetof(tPlanRec, ete) == 137, "ete at 137");
static_assert(offsetof(tPlanRec, Tete) == 145, "Tete at 145");
static_assert(offsetof(tPlanRec, fuel) == 153, "fuel at 153");
static_assert(offsetof(tPlanRec, Tfuel) == 161, "Tfuel at 161");
static_assert(offsetof(tPlanRec, headingXXX) == 169, "headingXXX at 169");
static_assert(offsetof(tPlanRec, correctedheading) == 177,
              "correctedheading at 177");
static_assert(offsetof(tPlanRec, correctedvelocity) == 185,
              "correctedvelocity at 185");
static_assert(offsetof(tPlanRec, reserved) == 193, "reserved at 193");

#ifdef __cplusplus
extern "C" {
#endif

/* Returns the number of items in the host's current plan. */
int32_t FLSUPP_CALL PlanGetCount(void);

/* Copies plan item number index (from 0, in route order) into *rec. The
** module does not look at the result. */
int32_t FLSUPP_CALL PlanGetItem(tPlanRec *rec, int32_t index);

#ifdef __cplusplus
}
#endif

#endif /* PLAN_SOURCE_H */
