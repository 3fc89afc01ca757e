/*
** test_faults.cpp - ExportPlan against a failing file system, and from
** several threads at once (POSIX only).
**
** A test that looks at a folder makes one of its own, which no other test
** or test program writes in (paths that cannot be opened are tested on
** both platforms, in test_unopenable_paths.cpp); a read-only file keeps
** its content (as root, whom permission bits do not stop, the
** file is made immutable instead); a file that cannot grow, or a full file
** system (a small tmpfs the test mounts, as root), gives 0 for every plan
** that does not fit, wherever in the file the write fails (in the first
** write or after writes that succeeded), and 1 with the whole file for
** every plan that does. Where the machine cannot give a
** test what it needs, the test skips and says why.
** The program is linked with -Wl,--wrap=close and -Wl,--wrap=write, and
** __wrap_close and __wrap_write below fail the calls a test asks them to:
** a close that fails after every write succeeded gives 0; a write that
** takes fewer bytes than asked is followed by one for the rest; a write
** that fails, or takes none, gives 0, and no write follows it. No failed
** export leaves a descriptor open. __wrap_write also records the size of
** each write while a test asks it to (write_record.h): every write of an
** export but the last takes exactly PLAN_BUFFER_SIZE bytes.
** Concurrent exports to different files must each give the whole file;
** the tsan preset runs this under ThreadSanitizer.
*/
#include <gtest/gtest.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#  include <sys/mount.h>
#  include <linux/fs.h>
#endif

#include <atomic>
#include <map>
#include <thread>

#include "file_faults.h"
#include "plan_sizes.h"
#include "test_util.h"
#include "write_record.h"

namespace {

/* Closes still to fail, as a test asked (tFailingCloses), and closes made
** so far, by every close of the program. */
std::atomic<int> nCloseFailures{0};
std::atomic<int> nCloses{0};

/* How the wrapped write behaves for a test (tWriteFaults): writes to let
** through whole before the fault, the fault, and the writes counted. */
enum tWriteFault {
  WRITE_WHOLE,       /* every write takes all it is asked */
  WRITE_SHORT_ONCE,  /* one write takes half, the rest go whole */
  WRITE_SHORT_ALWAYS, /* every write takes at most 7 bytes */
  WRITE_NONE,        /* a write takes nothing and returns 0, every time */
  WRITE_EINTR_ONCE,  /* one write is interrupted before it takes a byte */
  WRITE_ENOSPC,      /* a write fails with ENOSPC, and every one after it */
};
std::atomic<int> gWriteFault{WRITE_WHOLE};
std::atomic<int> nWritesBeforeFault{0};
std::atomic<int> nWrites{0};
std::atomic<int> nWritesAfterFault{0};
std::atomic<int> isFaulted{0};

/* Writes whose sizes a recording keeps; more are counted, not kept. */
const int kMaxRecordedWrites = 4096;

/* The recording of write sizes (write_record.h): on or off, the sizes
** kept and how many writes it saw. */
std::atomic<int> isRecording{0};
long long aRecordedSize[kMaxRecordedWrites];
std::atomic<int> nRecorded{0};

}  // namespace

void WriteRecordStart(void) {
  nRecorded = 0;
  isRecording = 1;
}

std::vector<long long> WriteRecordStop(void) {
  isRecording = 0;
  int n = nRecorded;
  std::vector<long long> a(aRecordedSize, aRecordedSize + (n < kMaxRecordedWrites ? n : kMaxRecordedWrites));
  if (n > kMaxRecordedWrites) a.push_back(-1);
  return a;
}

/* The C library's own close and write, under the names --wrap gives them. */
extern "C" int __real_close(int iFd);
extern "C" ssize_t __real_write(int iFd, const void *p, size_t n);

/* Every close of this program, the module's included: closes iFd for
** real, then returns -1 (EIO) while a test asks for failing closes, else
** the real close's result. */
extern "C" int __wrap_close(int iFd) {
  int iResult = __real_close(iFd);
  nCloses++;
  if (nCloseFailures > 0) {
    nCloseFailures--;
    errno = EIO;
    return -1;
  }
  return iResult;
}

/* Every write of this program, the module's included: recorded while a
** test records (write_record.h), then the real write, unless a test armed
** a fault (tWriteFaults), which takes effect after the writes it lets
** through whole. */
extern "C" ssize_t __wrap_write(int iFd, const void *p, size_t n) {
  if (isRecording && iFd > 2) {
    int i = nRecorded++;
    if (i < kMaxRecordedWrites) aRecordedSize[i] = (long long)n;
  }
  int iFault = gWriteFault;
  if (iFault == WRITE_WHOLE) return __real_write(iFd, p, n);
  nWrites++;
  if (isFaulted) nWritesAfterFault++;
  if (nWritesBeforeFault > 0) {
    nWritesBeforeFault--;
    return __real_write(iFd, p, n);
  }
  switch (iFault) {
    case WRITE_SHORT_ONCE:
      if (!isFaulted.exchange(1)) return __real_write(iFd, p, n > 1 ? n / 2 : n);
      return __real_write(iFd, p, n);
    case WRITE_SHORT_ALWAYS:
      isFaulted = 1;
      return __real_write(iFd, p, n > 7 ? 7 : n);
    case WRITE_NONE:
      isFaulted = 1;
      return 0;
    case WRITE_EINTR_ONCE:
      if (!isFaulted.exchange(1)) {
        errno = EINTR;
        return -1;
      }
      return __real_write(iFd, p, n);
    default:
      isFaulted = 1;
      errno = ENOSPC;
      return -1;
  }
}

namespace {

/* Makes the next nFail closes report -1 for as long as it lives (after
** closing their descriptors), and counts the closes made meanwhile. */
struct tFailingCloses {
  int nAtStart;  /* nCloses when it was made */
  explicit tFailingCloses(int nFail) : nAtStart(nCloses) { nCloseFailures = nFail; }
  ~tFailingCloses() { nCloseFailures = 0; }
  /* Returns the closes made since it was made. */
  int Closed() const { return nCloses - nAtStart; }
  /* Returns the failures asked for that no close has used yet. */
  int Unused() const { return nCloseFailures; }
};

/* Arms the write fault iFault after nWhole whole writes for as long as it
** lives, and counts the writes made meanwhile. */
struct tWriteFaults {
  tWriteFaults(int iFault, int nWhole) {
    nWrites = 0;
    nWritesAfterFault = 0;
    isFaulted = 0;
    nWritesBeforeFault = nWhole;
    gWriteFault = iFault;
  }
  ~tWriteFaults() { gWriteFault = WRITE_WHOLE; }
};

/* A plan and what it is, for messages. */
struct tNamedPlan {
  const char *zWhat;            /* "the worked example" */
  std::vector<tPlanRec> aPlan;  /* the plan */
};

/* Returns a plan whose file fits one output buffer and one of many. */
std::vector<tNamedPlan> OneAndManyBuffers(void) {
  return {{"the worked example", WorkedExample()},
          {"5000 items", std::vector<tPlanRec>(5000, SizeRec(""))}};
}

/* Sets or clears the immutable attribute of zPath; returns 1 on success. */
int SetImmutable(const std::string &zPath, bool isOn) {
#if defined(__linux__) && defined(FS_IOC_SETFLAGS)
  int fd = open(zPath.c_str(), O_RDONLY);
  if (fd < 0) return 0;
  int iFlags = 0;
  int isOk = ioctl(fd, FS_IOC_GETFLAGS, &iFlags) == 0;
  if (isOk) {
    iFlags = isOn ? (iFlags | FS_IMMUTABLE_FL) : (iFlags & ~FS_IMMUTABLE_FL);
    isOk = ioctl(fd, FS_IOC_SETFLAGS, &iFlags) == 0;
  }
  close(fd);
  return isOk;
#else
  (void)zPath;
  (void)isOn;
  return 0;
#endif
}

/* Returns 1 if zPath can be opened for writing (nothing is written). */
int Writable(const std::string &zPath) {
  int fd = open(zPath.c_str(), O_WRONLY);
  if (fd >= 0) close(fd);
  return fd >= 0;
}

/* A file made read-only, made writable again when the test ends. */
struct tReadOnlyFile {
  std::string zPath;
  bool isImmutable = false;
  ~tReadOnlyFile() {
    if (isImmutable) SetImmutable(zPath, false);
    chmod(zPath.c_str(), 0644);
  }
};

TEST(FileFaults, ReadOnlyFileGivesZeroAndKeepsItsContent) {
  tReadOnlyFile File;
  File.zPath = TestPath("read_only.pln");
  SetImmutable(File.zPath, false);  /* left over from an interrupted run */
  chmod(File.zPath.c_str(), 0644);
  ASSERT_TRUE(PutFile(File.zPath, "earlier content\n"));
  ASSERT_EQ(0, chmod(File.zPath.c_str(), 0444));
  if (Writable(File.zPath)) {
    /* Permission bits do not stop root (CAP_DAC_OVERRIDE): make the file
    ** immutable, which stops everyone. */
    File.isImmutable = SetImmutable(File.zPath, true);
    if (!File.isImmutable || Writable(File.zPath)) {
      GTEST_SKIP() << "running as root (euid " << geteuid()
                   << "), whom a read-only mode does not stop, and the file system or the "
                      "missing CAP_LINUX_IMMUTABLE does not allow an immutable file";
    }
  }
  SetPlan(WorkedExample());
  EXPECT_EQ(0, ExportPlan(File.zPath.c_str()));
  EXPECT_EQ("earlier content\n", ReadBytes(File.zPath));
}

TEST(FileFaults, FileThatCannotGrowGivesZero) {
  /* A file-size limit fails the writes as a full disk would, wherever in
  ** the file the limit falls, in the first write or after writes that
  ** succeeded (FileSizeLimits): every plan of the size table under each
  ** limit gives 1 and the whole file when it fits, else 0 and the bytes
  ** that fitted. */
  std::string zPath = TestPath("size_limit.pln");
  remove(zPath.c_str());
  std::vector<tSizeCase> aCase = PlanSizeCases();
  std::vector<std::string> aWant;  /* each case's whole file, made once */
  for (const tSizeCase &c : aCase) {
    SetPlan(c.aPlan);
    aWant.push_back(RunWriter("size_limit_reference.pln"));
  }
  struct rlimit Old;
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &Old));
  std::string zDropped;  /* the limits the hard limit did not allow */
  for (long long nEachLimit : FileSizeLimits()) {
    rlim_t nLimit = (rlim_t)nEachLimit;
    if (Old.rlim_max != RLIM_INFINITY && Old.rlim_max < nLimit) {
      zDropped += " " + std::to_string((unsigned long long)nLimit);
      continue;
    }
    for (size_t iCase = 0; iCase < aCase.size(); iCase++) {
      const tSizeCase &c = aCase[iCase];
      const std::string &zWant = aWant[iCase];
      SetPlan(c.aPlan);
      bool isFit = c.nBytes <= nLimit;
      struct sigaction Ignore, OldAction;
      memset(&Ignore, 0, sizeof(Ignore));
      Ignore.sa_handler = SIG_IGN;
      sigaction(SIGXFSZ, &Ignore, &OldAction);
      struct rlimit Lim = Old;
      Lim.rlim_cur = nLimit;
      int nOpen = OpenHandleCount();
      ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &Lim));
      int32_t r = ExportPlan(zPath.c_str());
      setrlimit(RLIMIT_FSIZE, &Old);
      sigaction(SIGXFSZ, &OldAction, nullptr);
      EXPECT_EQ(isFit ? 1 : 0, r) << "limit " << nLimit << ", " << c.zWhat << ", " << c.nBytes << " bytes";
      EXPECT_EQ(nOpen, OpenHandleCount()) << "limit " << nLimit << ", " << c.zWhat << ": descriptors open";
      std::string zGot = ReadBytes(zPath);
      EXPECT_EQ(zWant.substr(0, isFit ? zWant.size() : (size_t)nLimit), zGot)
          << "limit " << nLimit << ", " << c.zWhat << ": the file keeps what fitted";
    }
  }
  if (!zDropped.empty()) {
    GTEST_SKIP() << "the hard file-size limit is " << (unsigned long long)Old.rlim_max
                 << " bytes, below the limits" << zDropped
                 << " bytes, whose cases did not run";
  }
}

TEST(FileFaults, CloseThatFailsGivesZero) {
  /* When only the close fails, every write has taken all its bytes and
  ** the whole file has reached the system: the close's result alone tells
  ** the export failed. Each export closes its file once, failing or not;
  ** a plan of one buffer and one of many. */
  const std::vector<tNamedPlan> aCase = OneAndManyBuffers();
  std::string zPath = TestPath("failing_close.pln");
  for (const auto &c : aCase) {
    SetPlan(c.aPlan);
    std::string zWant = RunWriter("failing_close_reference.pln");
    for (int isFailing : {1, 0}) {
      int32_t iResult;
      int nClosed, nUnused;
      int nOpen = OpenHandleCount();
      {
        tFailingCloses Fail(isFailing);
        iResult = ExportPlan(zPath.c_str());
        nClosed = Fail.Closed();
        nUnused = Fail.Unused();
      }
      const char *zHow = isFailing ? ", the close failing" : "";
      EXPECT_EQ(isFailing ? 0 : 1, iResult) << c.zWhat << zHow;
      EXPECT_EQ(1, nClosed) << c.zWhat << zHow << ": closes made";
      EXPECT_EQ(0, nUnused) << c.zWhat << zHow << ": the failure was not used";
      EXPECT_EQ(nOpen, OpenHandleCount()) << c.zWhat << zHow << ": descriptors open";
      EXPECT_EQ(zWant, ReadBytes(zPath)) << c.zWhat << zHow;
    }
  }
}

TEST(FileFaults, WrappedCallsHandOnTheRealResults) {
  /* Unless a test asks for failures, the wrapped close and write are the
  ** C library's: a descriptor closes once with 0, a second close of it
  ** gives -1 (EBADF), and a write to it then fails too. */
  std::string zPath = TestPath("wrapped_calls.txt");
  int iFd = open(zPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_LE(0, iFd) << zPath;
  EXPECT_EQ(3, write(iFd, "ab\n", 3));
  tFailingCloses Count(0);
  EXPECT_EQ(0, close(iFd));
  errno = 0;
  EXPECT_EQ(-1, write(iFd, "x", 1));
  EXPECT_EQ(EBADF, errno);
  EXPECT_EQ(-1, close(iFd));
  EXPECT_EQ(EBADF, errno);
  EXPECT_EQ(2, Count.Closed());
  EXPECT_EQ("ab\n", ReadBytes(zPath));
}

TEST(FileFaults, WritesThatTakeLessOrFail) {
  /* A write that takes fewer bytes than asked, or is interrupted, is
  ** followed by one for the rest, and the file comes out whole. A write
  ** that fails or takes nothing ends the export: 0, not one write after
  ** it, and the file closed. For a plan of one buffer and one of many
  ** buffers, the fault at the first write and at a later one. */
  const struct {
    const char *zWhat;
    int iFault;
    int isWritten;
  } aFault[] = {
      {"a write taking half, once", WRITE_SHORT_ONCE, 1},
      {"every write taking 7 bytes at most", WRITE_SHORT_ALWAYS, 1},
      {"a write interrupted, once", WRITE_EINTR_ONCE, 1},
      {"writes taking nothing", WRITE_NONE, 0},
      {"writes failing with ENOSPC", WRITE_ENOSPC, 0},
  };
  const std::vector<tNamedPlan> aPlanCase = OneAndManyBuffers();
  std::string zPath = TestPath("write_faults.pln");
  for (const auto &p : aPlanCase) {
    SetPlan(p.aPlan);
    std::string zWant = RunWriter("write_faults_reference.pln");
    for (const auto &f : aFault) {
      for (int nWhole : {0, 3}) {
        std::string zWhat = std::string(p.zWhat) + ", " + f.zWhat + " after " +
                            std::to_string(nWhole) + " whole writes";
        int nOpen = OpenHandleCount();
        int32_t iResult;
        {
          tWriteFaults Faults(f.iFault, nWhole);
          iResult = ExportPlan(zPath.c_str());
        }
        EXPECT_EQ(nOpen, OpenHandleCount()) << zWhat << ": descriptors open";
        std::string zGot = ReadBytes(zPath);
        if (nWhole > 0 && zWant.size() <= (size_t)PLAN_BUFFER_SIZE) {
          /* One write holds the whole file: the fault never comes. */
          EXPECT_EQ(1, iResult) << zWhat;
          EXPECT_EQ(zWant, zGot) << zWhat;
          continue;
        }
        EXPECT_EQ(f.isWritten, iResult) << zWhat;
        if (f.isWritten) {
          EXPECT_EQ(zWant, zGot) << zWhat;
        } else {
          EXPECT_EQ(0, nWritesAfterFault.load()) << zWhat << ": writes after the failed one";
          /* What the whole writes before the fault took, and no more. */
          EXPECT_EQ(zWant.substr(0, zGot.size()), zGot) << zWhat << ": not the file's start";
          EXPECT_LT(zGot.size(), zWant.size()) << zWhat;
          if (nWhole == 0) {
            EXPECT_EQ("", zGot) << zWhat;
          }
        }
      }
    }
  }
}

/* A small tmpfs mounted on a private folder for one test, unmounted and
** removed when the test ends. */
struct tSmallTmpfs {
  tScratchDir Dir;      /* the mount point */
  int isMounted = 0;    /* 1 once the mount succeeded */
  std::string zWhyNot;  /* why it is not mounted, when it is not */
  explicit tSmallTmpfs(const char *zOptions) : Dir("tmpfs") {
    if (Dir.zPath.empty()) {
      zWhyNot = "cannot make a scratch folder";
      return;
    }
#if defined(__linux__)
    if (mount("tmpfs", Dir.zPath.c_str(), "tmpfs", 0, zOptions) == 0) {
      isMounted = 1;
    } else {
      int iErr = errno;
      zWhyNot = std::string("mounting a tmpfs (") + zOptions + ") on " + Dir.zPath + " failed: " +
                strerror(iErr) + " (euid " + std::to_string((int)geteuid()) +
                "; mounting needs root, or CAP_SYS_ADMIN)";
    }
#else
    (void)zOptions;
    zWhyNot = "mounting a tmpfs is Linux only";
#endif
  }
  ~tSmallTmpfs() {
#if defined(__linux__)
    if (isMounted && umount2(Dir.zPath.c_str(), 0) != 0) {
      ADD_FAILURE() << "cannot unmount " << Dir.zPath << ": " << strerror(errno);
      umount2(Dir.zPath.c_str(), MNT_DETACH);
    }
#endif
  }
};

TEST(FileFaults, FullFileSystemGivesZero) {
  /* A real file system that fills up: a tmpfs of four output buffers,
  ** with each free space of FullFileSystemFreeBytes left. */
  std::string zOptions = "size=" + std::to_string(FullFileSystemBytes()) + ",mode=0700";
  tSmallTmpfs Fs(zOptions.c_str());
  if (!Fs.isMounted) GTEST_SKIP() << Fs.zWhyNot;
  std::vector<tSizeCase> aCase = PlanSizeCases();
  EXPECT_LT(0, CheckFullFileSystem(Fs.Dir.zPath, aCase));
}

TEST(WriteSizes, EveryWriteButTheLastIsOneBuffer) {
  /* Over the size table (files that end a byte before, at and after each
  ** multiple of the buffer, and one of many buffers): the export's writes
  ** are the file cut into pieces of PLAN_BUFFER_SIZE bytes, each at a
  ** multiple of it in the file. */
  std::string zPath = TestPath("write_sizes.pln");
  for (const tSizeCase &c : PlanSizeCases()) {
    SetPlan(c.aPlan);
    std::string zWant = RunWriter("write_sizes_reference.pln");
    WriteRecordStart();
    int32_t iResult = ExportPlan(zPath.c_str());
    std::vector<long long> aSize = WriteRecordStop();
    EXPECT_EQ(1, iResult) << c.zWhat;
    EXPECT_EQ(zWant, ReadBytes(zPath)) << c.zWhat;
    EXPECT_EQ(WritePieces((long long)zWant.size()), aSize)
        << c.zWhat << ", " << zWant.size() << " bytes";
  }
}

TEST(WriteSizes, RecorderSeesEveryWriteToAFile) {
  /* The recorder itself: writes to a file are recorded with the sizes
  ** asked, in order; none outside a recording. */
  std::string zPath = TestPath("write_record.txt");
  int iFd = open(zPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_LE(0, iFd) << zPath;
  EXPECT_EQ(1, write(iFd, "a", 1));
  WriteRecordStart();
  EXPECT_EQ(3, write(iFd, "bcd", 3));
  EXPECT_EQ(2, write(iFd, "ef", 2));
  std::vector<long long> aSize = WriteRecordStop();
  EXPECT_EQ(1, write(iFd, "g", 1));
  EXPECT_EQ(0, close(iFd));
  EXPECT_EQ((std::vector<long long>{3, 2}), aSize);
  EXPECT_EQ("abcdefg", ReadBytes(zPath));
}

TEST(Concurrency, ExportsToDifferentFilesFromSeveralThreads) {
  std::vector<tPlanRec> aPlan;
  for (int i = 0; i < 300; i++) {
    aPlan.push_back(MakeRec(i % 4 == 3 ? 2 : ID_VOR, "WP", "NAME", 40.0 + i * 0.01, -120.0 - i * 0.01,
                            1000.0 * (i % 30)));
  }
  SetPlan(aPlan);  /* before any thread reads it */
  std::string zWant = RunWriter("threads_reference.pln");
  ASSERT_NE(std::string::npos, zWant.find("waypoint.224=")) << zWant.substr(0, 200);

  const int nThread = 6;
  const int nRound = 20;
  std::vector<int> aFailed(nThread, 0);
  std::vector<std::thread> aThread;
  for (int t = 0; t < nThread; t++) {
    aThread.emplace_back([t, &zWant, &aFailed] {
      std::string zPath = TestPath(("thread_" + std::to_string(t) + ".pln").c_str());
      for (int i = 0; i < nRound; i++) {
        tModspec ModSpec;
        memset(&ModSpec, 0, sizeof(ModSpec));
        ModuleSpec(&ModSpec);
        if (ExportPlan(zPath.c_str()) != 1 || ReadText(zPath) != zWant ||
            strcmp(ModSpec.Fname, "brivanto.pln") != 0) {
          aFailed[(size_t)t]++;
        }
      }
    });
  }
  for (std::thread &th : aThread) th.join();
  for (int t = 0; t < nThread; t++) EXPECT_EQ(0, aFailed[(size_t)t]) << "thread " << t;
}

}  // namespace
