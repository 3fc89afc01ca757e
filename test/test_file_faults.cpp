/*
** test_file_faults.cpp - ExportPlan and the plan file against every fault
** a file system gives: paths it cannot open, the file as the system makes
** and shares it, writes and closes that fail, files that cannot grow and
** file systems that fill up. Every file fault of the suite is here, the
** POSIX-only and the Windows-only ones under #if; the paths, devices,
** limits and free spaces they use are file_faults.h's.
**
** Both platforms (UnopenablePaths): a missing folder, a folder, a path
** through a plain file, the empty path, names and paths too long (the
** table is UnopenablePaths in file_faults.h). Each must give 0, leave no
** handle open, leave the folder around it exactly as it was, and ask the
** host for nothing after the plan's count: a failed open writes and
** closes nothing, and reads no item. The empty path is relative to the
** current folder, so the test runs in a folder of its own, which its
** snapshot covers.
**
** POSIX (FileFaults, PlanFile): a test that looks at a folder makes one of
** its own, which no other test or test program writes in; a read-only file
** keeps its content (as root, whom permission bits do not stop, the file is
** made immutable instead); a file that cannot grow, or a full file system
** (a small tmpfs the test mounts, as root), gives 0 for every plan that
** does not fit, wherever in the file the write fails (in the first write or
** after writes that succeeded), and 1 with the whole file for every plan
** that does. Where the machine cannot give a test what it needs, the test
** skips and says why. The program is linked with -Wl,--wrap=close and
** -Wl,--wrap=write, and __wrap_close and __wrap_write below fail the calls
** a test asks them to: a close that fails after every write succeeded gives
** 0; a write that takes fewer bytes than asked is followed by one for the
** rest; a write that fails, or takes none, gives 0, and no write follows
** it. No failed export leaves a descriptor open. __wrap_write also records
** the size of each write while a test asks it to (write_record.h): every
** write of an export but the last takes exactly PLAN_BUFFER_SIZE bytes. A
** created file takes the mode 0666 less the umask, and an existing one
** keeps its own; a host that runs with descriptor 0 closed (a service, a
** program started without stdin) gets descriptor 0 for the file, and its
** export must still give 1, the whole file and no descriptor left open; an
** open that a signal interrupts (a FIFO, whose open waits for a reader, and
** a handler installed without SA_RESTART) is made again.
**
** Windows (PlanFile, WindowsFullDisk, WindowsFileLimit): the file is
** shared for reading and writing, as the C runtime's fopen shares it:
** another handle that shares it both ways, open before the export or
** opened while the module writes, stops nothing, and one that does not
** share writing is refused or refuses the export; the file is made with
** the attributes fopen gives it. A full file system and a file that cannot
** grow are set up around the test program by their ctest entries
** (wine_full_file_system, wine_file_cannot_grow) under Wine.
*/
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <map>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dirent.h>
#  include <errno.h>
#  include <fcntl.h>
#  include <pthread.h>
#  include <signal.h>
#  include <sys/ioctl.h>
#  include <sys/resource.h>
#  include <sys/stat.h>
#  include <sys/syscall.h>
#  include <sys/types.h>
#  include <unistd.h>
#  if defined(__linux__)
#    include <sys/mount.h>
#    include <linux/fs.h>
#  endif

#  include <atomic>
#  include <chrono>
#  include <thread>
#endif

#include "file_faults.h"
#include "plan_sizes.h"
#include "test_util.h"
#include "write_record.h"

/* ---- both platforms: paths that cannot be opened ---- */
namespace {

TEST(UnopenablePaths, GiveZeroAndLeaveTheFolderAsItWas) {
  tScratchDir Scratch("faults");
  ASSERT_NE("", Scratch.zPath) << "cannot make a scratch folder";
  std::string zRoot = Scratch.zPath;
  ASSERT_TRUE(MakeFolder(zRoot + "/folder"));
  ASSERT_TRUE(PutFile(zRoot + "/folder/inside.txt", "inside\n"));
  ASSERT_TRUE(PutFile(zRoot + "/plain.txt", "plain\n"));
  SetPlan(WorkedExample());

  std::map<std::string, std::string> aBefore = Snapshot(zRoot);
  ASSERT_EQ(3u, aBefore.size());
  tInFolder InRoot(zRoot);
  ASSERT_TRUE(InRoot.isIn) << "cannot change to " << zRoot;
  for (const tUnopenablePath &c : UnopenablePaths(zRoot)) {
    int nOpen = OpenHandleCount();
    int32_t iResult, nCall;
    tFlsuppCall aCall[1];
    {
      tCallTrace<8> Trace;
      iResult = ExportPlan(c.zPath.c_str());
      nCall = Trace.Count();
      aCall[0] = Trace.aCall[0];
    }
    EXPECT_EQ(0, iResult) << c.zWhat;
    EXPECT_EQ(nOpen, OpenHandleCount()) << c.zWhat << ": handles open";
    EXPECT_EQ(1, nCall) << c.zWhat << ": calls to the host, the count alone wanted";
    if (nCall >= 1) {
      EXPECT_EQ(0, aCall[0].isItem) << c.zWhat << ": the first call is not the count";
    }
    EXPECT_EQ(aBefore, Snapshot(zRoot)) << c.zWhat << " left the folder changed";
  }
}

}  // namespace

/* ---- the plan file as the system makes and shares it ---- */
namespace {

#if !defined(_WIN32)

/* Sets the process's umask for as long as it lives, then puts the old one
** back. */
struct tUmask {
  mode_t iOld;  /* the umask to put back */
  explicit tUmask(mode_t iMask) : iOld(umask(iMask)) {}
  ~tUmask() { umask(iOld); }
};

/* Returns the permission bits of zPath, or -1 if it cannot be read. */
int ModeOf(const std::string &zPath) {
  struct stat St;
  if (stat(zPath.c_str(), &St) != 0) return -1;
  return (int)(St.st_mode & 07777);
}

TEST(PlanFile, CreatedFileTakesTheUmaskAndAnExistingOneKeepsItsMode) {
  /* The mode fopen(..., "w") gives: 0666 less the umask for a new file. */
  std::string zPath = TestPath("plan_mode.pln");
  SetPlan(WorkedExample());
  for (mode_t iMask : {(mode_t)022, (mode_t)0, (mode_t)077, (mode_t)027}) {
    remove(zPath.c_str());
    int32_t iResult;
    {
      tUmask Mask(iMask);
      iResult = ExportPlan(zPath.c_str());
    }
    EXPECT_EQ(1, iResult) << "umask 0" << std::oct << iMask;
    EXPECT_EQ((int)(0666 & ~iMask), ModeOf(zPath)) << "umask 0" << std::oct << iMask;
  }
  /* A file that is there keeps its mode, whatever the umask. */
  remove(zPath.c_str());
  ASSERT_TRUE(PutFile(zPath, "earlier content\n"));
  ASSERT_EQ(0, chmod(zPath.c_str(), 0640));
  {
    tUmask Mask(0);
    EXPECT_EQ(1, ExportPlan(zPath.c_str()));
  }
  EXPECT_EQ(0640, ModeOf(zPath)) << "an existing file of mode 0640, umask 0";
  EXPECT_EQ(ReadText(DataPath("worked_example.pln")), ReadText(zPath));
}

/* Closes descriptor 0 for as long as it lives, having kept a copy of it
** elsewhere, and then puts it back (if it was open at all). */
struct tStdinClosed {
  int iSaved;  /* the copy of descriptor 0, or -1 if it was closed already */
  tStdinClosed() : iSaved(fcntl(0, F_DUPFD_CLOEXEC, 10)) {
    if (iSaved >= 0) close(0);
  }
  ~tStdinClosed() {
    if (iSaved < 0) return;
    if (dup2(iSaved, 0) != 0) ADD_FAILURE() << "cannot put descriptor 0 back: " << strerror(errno);
    close(iSaved);
  }
};

/* Returns 1 if iFd is an open descriptor of the process. */
int IsOpenFd(int iFd) { return fcntl(iFd, F_GETFD) != -1; }

TEST(PlanFile, HostWithDescriptorZeroClosedGetsTheWholeFile) {
  /* Descriptor 0 is a file like any other: the export that gets it writes
  ** the file, gives 1 and closes it. */
  std::string zPath = TestPath("plan_fd0.pln");
  for (const std::vector<tPlanRec> &aPlan :
       {WorkedExample(), std::vector<tPlanRec>(5000, SizeRec(""))}) {
    SetPlan(aPlan);
    std::string zWant = RunWriter("plan_fd0_reference.pln");
    remove(zPath.c_str());
    int32_t iResult;
    int nOpen, nOpenAfter, isZeroFree, isZeroLeft;
    {
      tStdinClosed Closed;
      isZeroFree = !IsOpenFd(0);
      nOpen = OpenHandleCount();
      iResult = ExportPlan(zPath.c_str());
      nOpenAfter = OpenHandleCount();
      isZeroLeft = IsOpenFd(0);
      if (isZeroLeft) close(0);
    }
    ASSERT_TRUE(isZeroFree) << "descriptor 0 could not be closed for the test";
    EXPECT_EQ(1, iResult) << aPlan.size() << " items";
    EXPECT_EQ(nOpen, nOpenAfter) << aPlan.size() << " items: descriptors open";
    EXPECT_FALSE(isZeroLeft) << aPlan.size() << " items: descriptor 0 left open";
    EXPECT_EQ(zWant, ReadBytes(zPath)) << aPlan.size() << " items";
  }
}

/* Signals the interrupting handler has taken. */
std::atomic<int> nInterrupts{0};

/* The handler that interrupts a blocked open: installed without
** SA_RESTART, so the open returns EINTR. It counts its calls. */
void CountInterrupt(int) { nInterrupts++; }

/* Returns the system call the thread iTid waits in, or -1 while it runs
** (or if it cannot be told): the first field of /proc/self/task/TID/syscall. */
long WaitingSyscall(pid_t iTid) {
  std::string zText = ReadBytes("/proc/self/task/" + std::to_string((long)iTid) + "/syscall");
  if (zText.empty() || zText[0] < '0' || zText[0] > '9') return -1;
  return strtol(zText.c_str(), nullptr, 10);
}

/* Returns 1 if iCall is the call an open waits in (openat, or open). */
int IsOpenCall(long iCall) {
#  if defined(SYS_open)
  if (iCall == SYS_open) return 1;
#  endif
  return iCall == SYS_openat;
}

/* The result of one open made in a thread of its own. */
struct tOpenRun {
  std::atomic<long> iTid{0};    /* the thread's id, once it runs */
  std::atomic<int> isDone{0};   /* 1 once the open has returned */
  int iResult = 0;              /* what the opener returned */
  int iErrno = 0;               /* errno after it */
};

TEST(PlanFile, OpenInterruptedBySignalIsMadeAgain) {
  /* A FIFO's open for writing waits until a reader opens it. A signal
  ** whose handler has no SA_RESTART makes the waiting open fail with
  ** EINTR: the export's open is made again, waits again, and the export
  ** writes the whole file to the reader that comes. The test's own open,
  ** made once, shows the signal did interrupt: it must fail with EINTR. */
  tScratchDir Scratch("fifo");
  ASSERT_NE("", Scratch.zPath) << "cannot make a scratch folder";
  std::string zFifo = Scratch.zPath + "/plan.fifo";
  ASSERT_EQ(0, mkfifo(zFifo.c_str(), 0600)) << strerror(errno);
  SetPlan(WorkedExample());
  std::string zWant = RunWriter("plan_fifo_reference.pln");

  struct sigaction Action, OldAction;
  memset(&Action, 0, sizeof(Action));
  Action.sa_handler = CountInterrupt;
  sigemptyset(&Action.sa_mask);
  Action.sa_flags = 0;  /* no SA_RESTART */
  ASSERT_EQ(0, sigaction(SIGUSR1, &Action, &OldAction));
  const struct {
    const char *zWhat;
    int isExport;  /* 1: ExportPlan opens; 0: the test's own open, once */
  } aCase[] = {{"the test's own open", 0}, {"ExportPlan", 1}};
  for (const auto &c : aCase) {
    nInterrupts = 0;
    int nOpen = OpenHandleCount();
    tOpenRun Run;
    std::thread Opener([&Run, &zFifo, &c] {
      Run.iTid = (long)syscall(SYS_gettid);
      if (c.isExport) {
        Run.iResult = ExportPlan(zFifo.c_str());
      } else {
        Run.iResult = open(zFifo.c_str(), O_WRONLY | O_CLOEXEC);
        Run.iErrno = errno;
        if (Run.iResult >= 0) close(Run.iResult);
      }
      Run.isDone = 1;
    });
    /* Waits until fnReady holds, or 10 s; returns whether it held. */
    auto WaitFor = [](auto fnReady) {
      auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!fnReady()) {
        if (std::chrono::steady_clock::now() > tEnd) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      return true;
    };
    bool isWaiting = WaitFor([&Run] {
      return Run.iTid != 0 && (Run.isDone || IsOpenCall(WaitingSyscall((pid_t)Run.iTid)));
    });
    EXPECT_TRUE(isWaiting && !Run.isDone) << c.zWhat << ": the open did not wait for a reader";
    pthread_kill(Opener.native_handle(), SIGUSR1);
    EXPECT_TRUE(WaitFor([] { return nInterrupts > 0; })) << c.zWhat << ": no signal taken";
    /* Made again, the open waits once more; given up, the opener ends. */
    bool isAgain = WaitFor([&Run] {
      return Run.isDone || IsOpenCall(WaitingSyscall((pid_t)Run.iTid));
    });
    EXPECT_TRUE(isAgain) << c.zWhat << ": neither waits again nor ends";
    /* The reader: it does not wait for a writer, and reads to the end. A
    ** read finds no writer (0) also in the moment between the open made
    ** again and its taking the FIFO, so the end is the one after the
    ** opener has returned, or 10 s. */
    std::string zGot;
    int iFd = open(zFifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_LE(0, iFd) << strerror(errno);
    if (iFd >= 0) {
      fcntl(iFd, F_SETFL, 0);
      auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      char aBuf[4096];
      for (;;) {
        int isDone = Run.isDone;
        ssize_t n = read(iFd, aBuf, sizeof(aBuf));
        if (n > 0) {
          zGot.append(aBuf, (size_t)n);
        } else if (n < 0 && errno != EINTR) {
          break;
        } else if (n == 0) {
          if (isDone || std::chrono::steady_clock::now() > tEnd) break;
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }
      close(iFd);
    }
    Opener.join();
    EXPECT_EQ(1, nInterrupts.load()) << c.zWhat;
    EXPECT_EQ(nOpen, OpenHandleCount()) << c.zWhat << ": descriptors open";
    if (c.isExport) {
      EXPECT_EQ(1, Run.iResult) << c.zWhat << ": the interrupted open was not made again";
      EXPECT_EQ(zWant, zGot) << c.zWhat;
    } else {
      EXPECT_EQ(-1, Run.iResult) << c.zWhat << ": the signal did not interrupt the open";
      EXPECT_EQ(EINTR, Run.iErrno) << c.zWhat;
      EXPECT_EQ("", zGot) << c.zWhat;
    }
  }
  sigaction(SIGUSR1, &OldAction, nullptr);
}

#else  /* _WIN32 */

/* Returns the bytes hFile gives from its start, read through it. */
std::string ReadThrough(HANDLE hFile) {
  std::string s;
  if (SetFilePointer(hFile, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return "<seek failed>";
  char aBuf[4096];
  DWORD nDone = 0;
  while (ReadFile(hFile, aBuf, sizeof(aBuf), &nDone, nullptr) && nDone > 0) s.append(aBuf, nDone);
  return s;
}

/* One other handle of the plan file: how it was opened, and whether the
** module's open and it can stand side by side. */
struct tOtherHandle {
  const char *zWhat;  /* who holds it, for messages */
  DWORD iAccess;      /* its access */
  DWORD iShare;       /* what it shares */
  int isTogether;     /* 1 if it and the module's file can both be open */
};

/* Other handles: those that share reading and writing stand beside the
** module's file, which shares both too; one that does not share writing
** cannot, as the module writes. */
const tOtherHandle kOtherHandles[] = {
    {"a viewer reading, sharing both", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 1},
    {"a writer, sharing both", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 1},
    {"a reader and writer, sharing both", GENERIC_READ | GENERIC_WRITE,
     FILE_SHARE_READ | FILE_SHARE_WRITE, 1},
    {"a reader sharing reading only", GENERIC_READ, FILE_SHARE_READ, 0},
    {"a reader sharing nothing", GENERIC_READ, 0, 0},
};

TEST(PlanFile, ExportGoesPastAHandleThatSharesTheFile) {
  /* The other handle is open first: the export gives 1 and the whole file
  ** beside one that shares both ways, else 0 and the file as it was. */
  std::string zPath = TestPath("plan_shared.pln");
  SetPlan(WorkedExample());
  std::string zRef = TestPath("plan_shared_reference.pln");
  ASSERT_TRUE(WriteWithWriter(zRef));
  std::string zWant = ReadBytes(zRef);
  for (const tOtherHandle &c : kOtherHandles) {
    ASSERT_TRUE(PutFile(zPath, "earlier content\r\n"));
    HANDLE hOther = CreateFileA(zPath.c_str(), c.iAccess, c.iShare, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hOther) << c.zWhat << ": error " << GetLastError();
    int nOpen = OpenHandleCount();
    EXPECT_EQ(c.isTogether, ExportPlan(zPath.c_str())) << c.zWhat;
    EXPECT_EQ(nOpen, OpenHandleCount()) << c.zWhat << ": handles open";
    if (c.iAccess & GENERIC_READ) {
      EXPECT_EQ(c.isTogether ? zWant : "earlier content\r\n", ReadThrough(hOther))
          << c.zWhat << ", read through its handle";
    }
    CloseHandle(hOther);
    EXPECT_EQ(c.isTogether ? zWant : "earlier content\r\n", ReadBytes(zPath)) << c.zWhat;
  }
}

TEST(PlanFile, HandleMayOpenTheFileWhileTheModuleWritesIt) {
  /* The module's file is open first: another handle that shares both ways
  ** opens beside it, and a reader reads what the module wrote; one that
  ** does not share writing is refused. The module's file closes with 1
  ** either way. */
  std::string zPath = TestPath("plan_writing.pln");
  const char sText[] = "written while another handle is open\r\n";
  const int32_t nText = (int32_t)sizeof(sText) - 1;
  for (const tOtherHandle &c : kOtherHandles) {
    remove(zPath.c_str());
    tPlanFile hFile = PlanFileOpen(zPath.c_str());
    ASSERT_NE(PLAN_FILE_NONE, hFile) << c.zWhat;
    HANDLE hOther = CreateFileA(zPath.c_str(), c.iAccess, c.iShare, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD iErr = GetLastError();
    EXPECT_EQ(1, PlanFileWrite(hFile, sText, nText)) << c.zWhat;
    if (c.isTogether) {
      EXPECT_NE(INVALID_HANDLE_VALUE, hOther) << c.zWhat << ": error " << iErr;
    } else {
      EXPECT_EQ(INVALID_HANDLE_VALUE, hOther) << c.zWhat << ": opened beside the module's file";
      EXPECT_EQ((DWORD)ERROR_SHARING_VIOLATION, iErr) << c.zWhat;
    }
    if (hOther != INVALID_HANDLE_VALUE) {
      if (c.iAccess & GENERIC_READ) {
        EXPECT_EQ(std::string(sText), ReadThrough(hOther)) << c.zWhat << ", read through its handle";
      }
      CloseHandle(hOther);
    }
    EXPECT_EQ(1, PlanFileClose(hFile)) << c.zWhat;
    EXPECT_EQ(std::string(sText), ReadBytes(zPath)) << c.zWhat;
  }
}

TEST(PlanFile, CreatedFileHasTheAttributesFopenGives) {
  /* A plain file, neither read-only nor hidden, system or temporary:
  ** what the C runtime's fopen(..., "w") makes. */
  std::string zPath = TestPath("plan_attributes.pln");
  std::string zFopen = TestPath("plan_attributes_fopen.txt");
  remove(zPath.c_str());
  remove(zFopen.c_str());
  SetPlan(WorkedExample());
  ASSERT_EQ(1, ExportPlan(zPath.c_str()));
  FILE *pOut = fopen(zFopen.c_str(), "w");
  ASSERT_NE(nullptr, pOut);
  fclose(pOut);
  DWORD iGot = GetFileAttributesA(zPath.c_str());
  ASSERT_NE(INVALID_FILE_ATTRIBUTES, iGot) << GetLastError();
  EXPECT_EQ(GetFileAttributesA(zFopen.c_str()), iGot);
  EXPECT_EQ(0u, iGot & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                        FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_DIRECTORY))
      << "attributes 0x" << std::hex << iGot;
}

#endif

}  // namespace

#if !defined(_WIN32)
/* ---- POSIX: failing writes and closes, read-only files, file-size
** limits, full file systems ---- */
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
** kept, the host calls traced before each, and how many writes it saw. */
std::atomic<int> isRecording{0};
long long aRecordedSize[kMaxRecordedWrites];
int32_t aRecordedCalls[kMaxRecordedWrites];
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

std::vector<int32_t> WriteRecordCalls(void) {
  int n = nRecorded;
  return std::vector<int32_t>(aRecordedCalls, aRecordedCalls + (n < kMaxRecordedWrites ? n : kMaxRecordedWrites));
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
    if (i < kMaxRecordedWrites) {
      aRecordedSize[i] = (long long)n;
      aRecordedCalls[i] = FlsuppTraceCount();
    }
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

}  // namespace
#else  /* _WIN32 */
/* ---- Windows: a full file system and a file that cannot grow, under Wine ---- */
namespace {

TEST(WindowsFullDisk, FullFileSystemGivesZero) {
  /* The ctest entry wine_full_file_system mounts a small tmpfs, as root,
  ** and names it (a Windows path, Z:\...) here. */
  const char *zDir = getenv("BRIVANTO_FULL_FS_DIR");
  if (!zDir || !*zDir) {
    GTEST_SKIP() << "BRIVANTO_FULL_FS_DIR is not set: the ctest entry wine_full_file_system "
                    "mounts a small file system for this test and names it there";
  }
  EXPECT_LT(0, CheckFullFileSystem(zDir, PlanSizeCases()));
}

/* Returns the path of case file iCase with the ending zExt in the folder
** zDir. */
std::string LimitCasePath(const char *zDir, size_t iCase, const char *zExt) {
  return std::string(zDir) + "\\case_" + std::to_string((unsigned long long)iCase) + zExt;
}

TEST(WindowsFileLimit, FileThatCannotGrowGivesZero) {
  /* The ctest entry wine_file_cannot_grow runs this test with the folder
  ** BRIVANTO_FILE_LIMIT_DIR: first with no limit, to lay down every plan of
  ** the size table and its whole file, and the limits of FileSizeLimits
  ** (limits.txt, a line each); then once for each limit
  ** BRIVANTO_FILE_LIMIT, a file-size limit the entry gives the Wine
  ** process (SIGXFSZ ignored), so writes past it fail as on a full disk:
  ** in the first write, or after writes that succeeded.
  ** Each plan gives 1 and its whole file when it fits under the limit,
  ** else 0 and the bytes that fitted, with no handle left open. */
  const char *zDir = getenv("BRIVANTO_FILE_LIMIT_DIR");
  if (!zDir || !*zDir) {
    GTEST_SKIP() << "BRIVANTO_FILE_LIMIT_DIR is not set: the ctest entry wine_file_cannot_grow "
                    "runs this test under a file-size limit and names its folder there";
  }
  const char *zLimit = getenv("BRIVANTO_FILE_LIMIT");
  if (!zLimit || !*zLimit) {
    std::vector<tSizeCase> aCase = PlanSizeCases();
    for (size_t i = 0; i < aCase.size(); i++) {
      SetPlan(aCase[i].aPlan);
      ASSERT_TRUE(WriteWithWriter(LimitCasePath(zDir, i, ".pln"))) << aCase[i].zWhat;
      FILE *pOut = fopen(LimitCasePath(zDir, i, ".plan").c_str(), "wb");
      ASSERT_NE(nullptr, pOut);
      fwrite(aCase[i].aPlan.data(), sizeof(tPlanRec), aCase[i].aPlan.size(), pOut);
      ASSERT_EQ(0, fclose(pOut));
    }
    std::string zLimits;
    for (long long nLimit : FileSizeLimits()) zLimits += std::to_string(nLimit) + "\n";
    ASSERT_TRUE(PutFile(std::string(zDir) + "\\limits.txt", zLimits));
    return;
  }
  size_t nLimit = (size_t)strtoull(zLimit, nullptr, 10);
  std::string zPath = std::string(zDir) + "\\limited.pln";
  size_t nRun = 0;
  for (size_t i = 0;; i++) {
    std::string zPlan = ReadBytes(LimitCasePath(zDir, i, ".plan"));
    if (zPlan.empty()) break;
    std::string zWant = ReadBytes(LimitCasePath(zDir, i, ".pln"));
    std::vector<tPlanRec> aPlan(zPlan.size() / sizeof(tPlanRec));
    memcpy(aPlan.data(), zPlan.data(), aPlan.size() * sizeof(tPlanRec));
    SetPlan(aPlan);
    bool isFit = zWant.size() <= nLimit;
    int nOpen = OpenHandleCount();
    EXPECT_EQ(isFit ? 1 : 0, ExportPlan(zPath.c_str()))
        << "limit " << nLimit << ", case " << i << ", " << zWant.size() << " bytes";
    EXPECT_EQ(nOpen, OpenHandleCount()) << "limit " << nLimit << ", case " << i << ": handles open";
    EXPECT_EQ(zWant.substr(0, isFit ? zWant.size() : nLimit), ReadBytes(zPath))
        << "limit " << nLimit << ", case " << i << ": the file keeps what fitted";
    nRun++;
  }
  EXPECT_LT(100u, nRun) << "the size table's files were not found in " << zDir;
}

}  // namespace
#endif
