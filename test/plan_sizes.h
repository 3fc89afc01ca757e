/*
** plan_sizes.h - plans of known file sizes, for the tests of writes that
** fail: every plan of 1 to 100 items, and plans whose files end just
** before, at and just after the edges of file-system pages and of the
** module's output buffer (4 and 8 KiB and beyond), up to many buffers. A
** write can fail in the middle of the file, at a page's edge or only with
** the last buffer, and a table of sizes covers every one.
**
** Also here: the device that fails every write (/dev/full, or Z:\dev\full
** under Wine), the count of open handles that tells a failed export closed
** its file, and the check of a full file system, which the Linux test and
** the Windows test run under Wine share.
*/
#ifndef PLAN_SIZES_H
#define PLAN_SIZES_H

#include <gtest/gtest.h>

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "test_util.h"

#if defined(_WIN32)
#  include <process.h>
#  include <windows.h>
#else
#  include <dirent.h>
#  include <sys/statvfs.h>
#  include <unistd.h>
#endif

/* One plan of the size table. */
typedef struct tSizeCase {
  std::string zWhat;            /* "12 items" or "4096 bytes, 70 items" */
  std::vector<tPlanRec> aPlan;  /* the plan */
  size_t nBytes;                /* size of its file, line ends included */
  size_t nWantedBytes;          /* the file size it was made for, or 0 */
} tSizeCase;

/* Returns the item every plan of the table is made of: the same line each
** time but for its number. Names are written only for the departure and
** the destination, so they pad a file without changing its lines. */
inline tPlanRec SizeRec(const char *zName) {
  return MakeRec(ID_VOR, "SEA", zName, 47.435, -122.31, 12000.0);
}

/* Returns the bytes the plan aPlan is written as, by writing it to a
** scratch file of this process's own. */
inline size_t PlanFileSize(const std::vector<tPlanRec> &aPlan) {
#if defined(_WIN32)
  int iPid = _getpid();
#else
  int iPid = (int)getpid();
#endif
  std::string zPath = TestPath(("size_probe_" + std::to_string(iPid) + ".pln").c_str());
  SetPlan(aPlan);
  if (!WriteWithWriter(zPath)) return 0;
  size_t n = ReadBytes(zPath).size();
  remove(zPath.c_str());
  return n;
}

/* Returns a plan of nItem table items (at least 2) whose first and last
** items carry Names of nPad bytes between them (at most 60). */
inline std::vector<tPlanRec> PaddedPlan(int nItem, int nPad) {
  std::vector<tPlanRec> aPlan((size_t)nItem, SizeRec(""));
  int nFirst = nPad < 30 ? nPad : 30;
  aPlan.front() = SizeRec(std::string((size_t)nFirst, 'F').c_str());
  aPlan.back() = SizeRec(std::string((size_t)(nPad - nFirst), 'L').c_str());
  return aPlan;
}

/* Returns a case of the plan aPlan, named zWhat, with its sizes measured. */
inline tSizeCase MeasuredCase(const std::string &zWhat, const std::vector<tPlanRec> &aPlan) {
  tSizeCase Case;
  Case.zWhat = zWhat;
  Case.aPlan = aPlan;
  Case.nBytes = PlanFileSize(aPlan);
  Case.nWantedBytes = 0;
  return Case;
}

/* Returns the plan whose file is exactly nTarget bytes: as many items as
** fit, the rest made up by the Names. */
inline tSizeCase SizedCase(size_t nTarget) {
  size_t nTwo = PlanFileSize(PaddedPlan(2, 0));
  size_t nLine = PlanFileSize(PaddedPlan(3, 0)) - nTwo;
  int nItem = nTarget > nTwo ? 2 + (int)((nTarget - nTwo) / nLine) : 2;
  while (nItem > 2 && PlanFileSize(PaddedPlan(nItem, 0)) > nTarget) nItem--;
  while (PlanFileSize(PaddedPlan(nItem + 1, 0)) <= nTarget) nItem++;
  size_t nBase = PlanFileSize(PaddedPlan(nItem, 0));
  int nPad = nTarget > nBase ? (int)(nTarget - nBase) : 0;
  if (nPad > 60) nPad = 60;
  tSizeCase Case = MeasuredCase(std::to_string((unsigned long long)nTarget) + " bytes, " +
                                    std::to_string(nItem) + " items",
                                PaddedPlan(nItem, nPad));
  Case.nWantedBytes = nTarget;
  return Case;
}

/* Returns the size table: 1 to 100 items, each exact size around the
** page and buffer edges (the output buffer is PLAN_BUFFER_SIZE bytes),
** and a plan of many buffers. The sizes are measured;
** PlanSizes.ExactCasesHaveTheirSize checks that the exact ones came out
** exact. */
inline std::vector<tSizeCase> PlanSizeCases(void) {
  std::vector<tSizeCase> aCase;
  for (int nItem = 1; nItem <= 100; nItem++) {
    aCase.push_back(MeasuredCase(std::to_string(nItem) + " items",
                                 std::vector<tPlanRec>((size_t)nItem, SizeRec(""))));
  }
  static_assert(PLAN_BUFFER_SIZE % 4096 == 0 && PLAN_BUFFER_SIZE <= 16384,
                "the buffer's edges are among the page edges");
  for (size_t nEdge : {4096u, 8192u, 12288u, 16384u}) {
    for (size_t nTarget : {nEdge - 1, nEdge, nEdge + 1}) aCase.push_back(SizedCase(nTarget));
  }
  aCase.push_back(MeasuredCase("5000 items", std::vector<tPlanRec>(5000, SizeRec(""))));
  return aCase;
}

/* Returns the path of a device that fails every write, or "" with the
** reason in *pzWhyNot. */
inline std::string FullDevicePath(std::string *pzWhyNot) {
#if defined(_WIN32)
  HMODULE hNtdll = GetModuleHandleA("ntdll.dll");
  if (!hNtdll || !GetProcAddress(hNtdll, "wine_get_version")) {
    *pzWhyNot = "not running under Wine: Windows has no device that fails every write";
    return "";
  }
  const char *zPath = "Z:\\dev\\full";
  if (!PathExists(zPath)) {
    *pzWhyNot = "under Wine, but Z:\\dev\\full is missing (drive Z: is not the Unix root)";
    return "";
  }
  return zPath;
#else
  if (!PathExists("/dev/full")) {
    *pzWhyNot = "no /dev/full";
    return "";
  }
  return "/dev/full";
#endif
}

/* Returns how many handles the process holds open: on Windows the count
** GetProcessHandleCount gives, on Linux the descriptors in /proc/self/fd.
** An export, failed or not, leaves the count as it found it. */
inline int OpenHandleCount(void) {
#if defined(_WIN32)
  DWORD nHandle = 0;
  if (!GetProcessHandleCount(GetCurrentProcess(), &nHandle)) {
    ADD_FAILURE() << "GetProcessHandleCount failed: error " << GetLastError();
    return -1;
  }
  return (int)nHandle;
#else
  DIR *pDir = opendir("/proc/self/fd");
  if (!pDir) {
    ADD_FAILURE() << "cannot list /proc/self/fd: " << strerror(errno);
    return -1;
  }
  int n = 0;
  while (struct dirent *pEnt = readdir(pDir)) n += pEnt->d_name[0] != '.';
  closedir(pDir);
  return n;
#endif
}

/* Returns the bytes the file system holding the folder zDir still takes,
** or -1 if it cannot be told. */
inline long long FreeBytes(const std::string &zDir) {
#if defined(_WIN32)
  ULARGE_INTEGER nFree, nTotal, nAllFree;
  if (!GetDiskFreeSpaceExA((zDir + "\\").c_str(), &nFree, &nTotal, &nAllFree)) return -1;
  return (long long)nFree.QuadPart;
#else
  struct statvfs St;
  if (statvfs(zDir.c_str(), &St) != 0) return -1;
  return (long long)St.f_bavail * (long long)St.f_frsize;
#endif
}

/* Joins the folder zDir and the file name zName with the platform's
** separator. */
inline std::string InFolder(const std::string &zDir, const char *zName) {
#if defined(_WIN32)
  return zDir + "\\" + zName;
#else
  return zDir + "/" + zName;
#endif
}

/* Writes the file zPath, nBytes long, unbuffered (nBytes < 0: until the
** file system refuses a byte); returns the bytes written. */
inline long long WriteFiller(const std::string &zPath, long long nBytes) {
  FILE *out = fopen(zPath.c_str(), "wb");
  if (!out) return 0;
  setvbuf(out, nullptr, _IONBF, 0);
  static const char sChunk[4096] = {0};
  long long nDone = 0;
  for (size_t nStep : {sizeof(sChunk), (size_t)512, (size_t)64, (size_t)1}) {
    while (nBytes < 0 || nDone + (long long)nStep <= nBytes) {
      size_t n = fwrite(sChunk, 1, nStep, out);
      nDone += (long long)n;
      if (n < nStep) {
        clearerr(out);
        break;
      }
    }
  }
  fclose(out);
  return nDone;
}

/* Exports every plan of aCase into the empty file system at zDir (the
** mount point of a small one, of no other use) while it is filled to the
** last byte and while it has one page or two pages free, and checks the
** results: 1 and the right bytes for a plan that fits, 0 for one that does
** not, whose file stays as the failure left it, and no handle left open.
** Every file written is removed again: on Windows a file still open
** cannot be. Returns the number of exports run. */
inline int CheckFullFileSystem(const std::string &zDir, const std::vector<tSizeCase> &aCase) {
  std::string zFiller = InFolder(zDir, "filler.bin");
  std::string zPlan = InFolder(zDir, "plan.pln");
  long long nEmpty = FreeBytes(zDir);
  if (nEmpty <= 0) {
    ADD_FAILURE() << zDir << ": cannot tell its free space";
    return 0;
  }
  const long long nPage = 4096;
  int nRun = 0;
  for (long long nLeave : {0LL, nPage, 2 * nPage}) {
    std::string zState = nLeave ? std::to_string(nLeave) + " bytes free" : "filled to the last byte";
    /* Filled to the last byte, then a filler only as large as leaves the
    ** pages wanted free. */
    long long nFill = WriteFiller(zFiller, -1);
    if (nLeave) {
      remove(zFiller.c_str());
      nFill = WriteFiller(zFiller, nFill - nLeave);
    }
    long long nFree = FreeBytes(zDir);
    EXPECT_EQ(nLeave, nFree) << zState << ": the filler took " << nFill << " of " << nEmpty
                             << " bytes";
    if (nFree != nLeave) {
      remove(zFiller.c_str());
      continue;
    }
    for (const tSizeCase &c : aCase) {
      bool isFit = (long long)c.nBytes <= nFree;
      SetPlan(c.aPlan);
      std::string zWant = isFit ? RunWriter("full_fs_reference.pln") : "";
      SetPlan(c.aPlan);
      int nOpen = OpenHandleCount();
      EXPECT_EQ(isFit ? 1 : 0, ExportPlan(zPlan.c_str()))
          << zState << ", " << c.zWhat << ", " << c.nBytes << " bytes";
      EXPECT_EQ(nOpen, OpenHandleCount()) << zState << ", " << c.zWhat << ": handles open";
      nRun++;
      std::string zGot = ReadBytes(zPlan);
      if (isFit) {
        EXPECT_EQ(c.nBytes, zGot.size()) << zState << ", " << c.zWhat;
        EXPECT_EQ(zWant, ReadText(zPlan)) << zState << ", " << c.zWhat;
      } else {
        EXPECT_TRUE(PathExists(zPlan)) << zState << ", " << c.zWhat << ": the file was removed";
        EXPECT_LE((long long)zGot.size(), nFree) << zState << ", " << c.zWhat;
      }
      EXPECT_EQ(0, remove(zPlan.c_str())) << zState << ", " << c.zWhat << ": cannot remove "
                                          << zPlan;
    }
    remove(zFiller.c_str());
  }
  EXPECT_EQ(nEmpty, FreeBytes(zDir)) << "files left behind in " << zDir;
  return nRun;
}

#endif /* PLAN_SIZES_H */
