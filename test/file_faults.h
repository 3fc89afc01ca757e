/*
** file_faults.h - what the tests of a failing file system share: the
** device that fails every write (/dev/full, or Z:\dev\full under Wine),
** the count of open handles that tells a failed export closed its file,
** the file-size limits and the check of a full file system, which the
** Linux tests and the Windows tests run under Wine share, over the plans
** of plan_sizes.h; and the
** private scratch folders, their snapshots and the paths no export can
** open, for the tests that look at a folder.
*/
#ifndef FILE_FAULTS_H
#define FILE_FAULTS_H

#include <gtest/gtest.h>

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "plan_sizes.h"
#include "test_util.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(_WIN32)
#  include <direct.h>
#  include <process.h>
#  include <windows.h>
#else
#  include <sys/statvfs.h>
#endif

/* Writes zText to the file zPath, replacing it; returns 1 on success. */
inline int PutFile(const std::string &zPath, const std::string &zText) {
  FILE *out = fopen(zPath.c_str(), "wb");
  if (!out) return 0;
  fwrite(zText.data(), 1, zText.size(), out);
  return fclose(out) == 0;
}

/* Makes the folder zPath; returns 1 on success. */
inline int MakeFolder(const std::string &zPath) {
#if defined(_WIN32)
  return _mkdir(zPath.c_str()) == 0;
#else
  return mkdir(zPath.c_str(), 0755) == 0;
#endif
}

/* Returns 1 if zPath names a folder, 0 if anything else, -1 if nothing
** (a link on POSIX is not followed). */
inline int IsFolder(const std::string &zPath) {
  struct stat st;
#if defined(_WIN32)
  if (stat(zPath.c_str(), &st) != 0) return -1;
#else
  if (lstat(zPath.c_str(), &st) != 0) return -1;
#endif
  return S_ISDIR(st.st_mode) ? 1 : 0;
}

/* Adds every entry under zDir (recursively) to *pMap: its path relative to
** zDir and its content, or "<dir>" for a folder. */
inline void Snapshot(const std::string &zDir, const std::string &zRel,
                     std::map<std::string, std::string> *pMap) {
  DIR *pDir = opendir((zDir + zRel).c_str());
  if (!pDir) return;
  while (struct dirent *pEnt = readdir(pDir)) {
    std::string zName = pEnt->d_name;
    if (zName == "." || zName == "..") continue;
    std::string zSub = zRel + "/" + zName;
    int isDir = IsFolder(zDir + zSub);
    if (isDir < 0) continue;
    if (isDir) {
      (*pMap)[zSub] = "<dir>";
      Snapshot(zDir, zSub, pMap);
    } else {
      (*pMap)[zSub] = ReadBytes(zDir + zSub);
    }
  }
  closedir(pDir);
}

/* Returns every entry under zDir with its content. */
inline std::map<std::string, std::string> Snapshot(const std::string &zDir) {
  std::map<std::string, std::string> aMap;
  Snapshot(zDir, "", &aMap);
  return aMap;
}

/* Removes zPath and, for a folder, everything under it. */
inline void RemoveTree(const std::string &zPath) {
  int isDir = IsFolder(zPath);
  if (isDir < 0) return;
  if (isDir) {
    if (DIR *pDir = opendir(zPath.c_str())) {
      while (struct dirent *pEnt = readdir(pDir)) {
        std::string zName = pEnt->d_name;
        if (zName != "." && zName != "..") RemoveTree(zPath + "/" + zName);
      }
      closedir(pDir);
    }
    rmdir(zPath.c_str());
  } else {
    unlink(zPath.c_str());
  }
}

/* A folder of one test's own, new and empty, made under the work folder
** and removed with everything in it when the test ends. Nothing else (no
** other test, no test program run beside this one) writes there, so what
** the test finds in it is what the test made. */
struct tScratchDir {
  std::string zPath;  /* the folder; "" if it could not be made */
  explicit tScratchDir(const char *zStem) {
#if defined(_WIN32)
    /* No mkdtemp: the process id and a count make the name, and a folder
    ** that is already there is passed over. */
    for (int i = 0; i < 1000 && zPath.empty(); i++) {
      std::string zTry = TestPath(zStem) + "-" + std::to_string(_getpid()) + "-" +
                         std::to_string(i);
      if (MakeFolder(zTry)) zPath = zTry;
    }
#else
    std::string zTemplate = TestPath(zStem) + "-XXXXXX";
    std::vector<char> sName(zTemplate.begin(), zTemplate.end());
    sName.push_back(0);
    if (mkdtemp(sName.data())) zPath = sName.data();
#endif
  }
  ~tScratchDir() {
    if (!zPath.empty()) RemoveTree(zPath);
  }
};

/* Makes zDir the process's current folder until the end of the scope, then
** returns to the folder it was called in. */
struct tInFolder {
  char sOld[4096];  /* the folder to return to; "" if unknown */
  int isIn = 0;     /* 1 once the change of folder succeeded */
  explicit tInFolder(const std::string &zDir) {
    if (!getcwd(sOld, sizeof(sOld))) sOld[0] = 0;
    isIn = sOld[0] && chdir(zDir.c_str()) == 0;
  }
  ~tInFolder() {
    if (isIn && chdir(sOld) != 0) ADD_FAILURE() << "cannot return to " << sOld;
  }
};

/* One path an export cannot open. */
typedef struct tUnopenablePath {
  const char *zWhat;  /* what the path is, for messages */
  std::string zPath;  /* the path, under the test's folder */
} tUnopenablePath;

/* Returns the paths no export can open, under the folder zRoot that holds
** the folder "folder" (with a file in it) and the plain file "plain.txt";
** the empty path is taken relative to the current folder. */
inline std::vector<tUnopenablePath> UnopenablePaths(const std::string &zRoot) {
  std::vector<tUnopenablePath> aCase = {
      {"a path in a missing folder", zRoot + "/missing/out.pln"},
      {"a path in two missing folders", zRoot + "/missing/deeper/out.pln"},
      {"a folder", zRoot + "/folder"},
      {"a folder, with a trailing slash", zRoot + "/folder/"},
      {"a file name ending in a slash", zRoot + "/new.pln/"},
      {"a path through a plain file", zRoot + "/plain.txt/out.pln"},
      {"an empty path", ""},
      {"a file name longer than a folder entry can hold",
       zRoot + "/" + std::string(300, 'n') + ".pln"},
      {"a path longer than the system takes", zRoot + "/" + std::string(5000, 'p')},
  };
#if defined(_WIN32)
  /* The same with Windows' own separator. */
  aCase.push_back({"a path in a missing folder, backslashes", zRoot + "\\missing\\out.pln"});
  aCase.push_back({"a folder, with a trailing backslash", zRoot + "\\folder\\"});
  aCase.push_back({"a path through a plain file, backslashes",
                   zRoot + "\\plain.txt\\out.pln"});
#endif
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

/* Returns the file-size limits a file that cannot grow is tested under,
** in bytes. The first five fall in the first write (the output buffer is
** far larger): at its start, inside a page, at a page's edge, past it, at
** two pages. The last three let the first write through whole, as every
** write but the last is exactly PLAN_BUFFER_SIZE bytes: a limit of one
** buffer fails the second write of a file longer than the buffer at its
** first byte, one of one and a half buffers halfway through it, and one
** of two and a half buffers the third write of a file of many buffers
** halfway through. */
inline std::vector<long long> FileSizeLimits(void) {
  return {0,
          100,
          4096,
          5000,
          8192,
          PLAN_BUFFER_SIZE,
          PLAN_BUFFER_SIZE + PLAN_BUFFER_SIZE / 2,
          2 * PLAN_BUFFER_SIZE + PLAN_BUFFER_SIZE / 2};
}

/* Returns the bytes a full file system is tested with free, for a file
** system that hands out blocks of nBlock bytes (a tmpfs: pages): filled
** to the last byte, one block and two blocks free (the first write, one
** buffer, fails); the buffer rounded up to blocks (the first write goes
** through whole, the second, as every write but the last is exactly one
** buffer, fails at its first byte where the buffer is whole blocks), one
** block more (the second write fails partway), and two such buffers and a
** block (the third fails partway). */
inline std::vector<long long> FullFileSystemFreeBytes(long long nBlock) {
  long long nBuffer = (PLAN_BUFFER_SIZE + nBlock - 1) / nBlock * nBlock;
  return {0, nBlock, 2 * nBlock, nBuffer, nBuffer + nBlock, 2 * nBuffer + nBlock};
}

/* Returns the size of the small file system CheckFullFileSystem is run
** on: four output buffers, room for every free space it leaves. */
inline long long FullFileSystemBytes(void) { return 4LL * PLAN_BUFFER_SIZE; }

/* Returns the bytes of the blocks the file system holding the folder zDir
** hands out (a tmpfs: the page size), or -1 if it cannot be told. */
inline long long BlockBytes(const std::string &zDir) {
#if defined(_WIN32)
  DWORD nSectorsPerCluster = 0, nBytesPerSector = 0, nFreeClusters = 0, nClusters = 0;
  if (!GetDiskFreeSpaceA((zDir + "\\").c_str(), &nSectorsPerCluster, &nBytesPerSector,
                         &nFreeClusters, &nClusters)) {
    return -1;
  }
  return (long long)nSectorsPerCluster * (long long)nBytesPerSector;
#else
  struct statvfs St;
  if (statvfs(zDir.c_str(), &St) != 0) return -1;
  return (long long)St.f_frsize;
#endif
}

/* Exports every plan of aCase into the empty file system at zDir (the
** mount point of a small one, of no other use) with each free space of
** FullFileSystemFreeBytes left, and checks the results: 1 and the whole
** file for a plan that fits; for one that does not, 0 and exactly the
** bytes the free space took, the start of the file the same plan gives on
** a good disk (with a buffer or more free, the first write, one buffer,
** went through whole: the failure came after a write that succeeded); and no handle
** left open. Every file written is removed again: on Windows a file still
** open cannot be. Returns the number of exports run. */
inline int CheckFullFileSystem(const std::string &zDir, const std::vector<tSizeCase> &aCase) {
  std::string zFiller = InFolder(zDir, "filler.bin");
  std::string zPlan = InFolder(zDir, "plan.pln");
  long long nEmpty = FreeBytes(zDir);
  long long nBlock = BlockBytes(zDir);
  if (nEmpty <= 0 || nBlock <= 0) {
    ADD_FAILURE() << zDir << ": cannot tell its free space (" << nEmpty << ") or its blocks ("
                  << nBlock << ")";
    return 0;
  }
  std::vector<long long> aLeave = FullFileSystemFreeBytes(nBlock);
  if (nEmpty <= aLeave.back()) {
    ADD_FAILURE() << zDir << ": " << nEmpty << " bytes free when empty, no more than the "
                  << aLeave.back() << " the check leaves";
    return 0;
  }
  /* Each case's whole file, as written on a good disk, made once. */
  std::vector<std::string> aWant;
  for (const tSizeCase &c : aCase) {
    SetPlan(c.aPlan);
    std::string zRef = TestPath("full_fs_reference.pln");
    aWant.push_back(WriteWithWriter(zRef) ? ReadBytes(zRef) : "<cannot write " + zRef + ">");
  }
  int nRun = 0;
  for (long long nLeave : aLeave) {
    std::string zState = nLeave ? std::to_string(nLeave) + " bytes free" : "filled to the last byte";
    /* Filled to the last byte, then a filler only as large as leaves the
    ** blocks wanted free. */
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
    for (size_t iCase = 0; iCase < aCase.size(); iCase++) {
      const tSizeCase &c = aCase[iCase];
      const std::string &zWant = aWant[iCase];
      bool isFit = (long long)zWant.size() <= nFree;
      SetPlan(c.aPlan);
      int nOpen = OpenHandleCount();
      EXPECT_EQ(isFit ? 1 : 0, ExportPlan(zPlan.c_str()))
          << zState << ", " << c.zWhat << ", " << zWant.size() << " bytes";
      EXPECT_EQ(nOpen, OpenHandleCount()) << zState << ", " << c.zWhat << ": handles open";
      nRun++;
      EXPECT_TRUE(PathExists(zPlan)) << zState << ", " << c.zWhat << ": the file was removed";
      EXPECT_EQ(zWant.substr(0, isFit ? zWant.size() : (size_t)nFree), ReadBytes(zPlan))
          << zState << ", " << c.zWhat << ": the file keeps what fitted";
      EXPECT_EQ(0, remove(zPlan.c_str())) << zState << ", " << c.zWhat << ": cannot remove "
                                          << zPlan;
    }
    remove(zFiller.c_str());
  }
  EXPECT_EQ(nEmpty, FreeBytes(zDir)) << "files left behind in " << zDir;
  return nRun;
}

#endif /* FILE_FAULTS_H */
