/*
** file_faults.h - what the tests of a failing file system share: the
** device that fails every write (/dev/full, or Z:\dev\full under Wine),
** the count of open handles that tells a failed export closed its file,
** and the check of a full file system, which the Linux test and the
** Windows test run under Wine share, over the plans of plan_sizes.h.
*/
#ifndef FILE_FAULTS_H
#define FILE_FAULTS_H

#include <gtest/gtest.h>

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "plan_sizes.h"
#include "test_util.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dirent.h>
#  include <sys/statvfs.h>
#  include <unistd.h>
#endif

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

#endif /* FILE_FAULTS_H */
