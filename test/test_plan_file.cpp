/*
** test_plan_file.cpp - the plan file as the system sees it, through
** plan_file.cpp's calls and ExportPlan.
**
** POSIX: a created file takes the mode 0666 less the umask, and an
** existing one keeps its own; a host that runs with descriptor 0 closed
** (a service, a program started without stdin) gets descriptor 0 for the
** file, and its export must still give 1, the whole file and no
** descriptor left open; an open that a signal interrupts (a FIFO, whose
** open waits for a reader, and a handler installed without SA_RESTART) is
** made again.
** Windows: the file is shared for reading and writing, as the C runtime's
** fopen shares it: another handle that shares it both ways, open before
** the export or opened while the module writes, stops nothing, and one
** that does not share writing is refused or refuses the export; the file
** is made with the attributes fopen gives it.
*/
#include <gtest/gtest.h>

#include "file_faults.h"
#include "test_util.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <errno.h>
#  include <fcntl.h>
#  include <pthread.h>
#  include <signal.h>
#  include <sys/stat.h>
#  include <sys/syscall.h>
#  include <sys/types.h>
#  include <unistd.h>

#  include <atomic>
#  include <chrono>
#  include <thread>
#endif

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
