/*
** pe_loader.c - loads brivanto.dll as Windows would and calls it, in a
** freestanding 32-bit Linux program meant to run under
** "qemu-i386 -cpu pentium", where the Pentium Pro's instructions and SSE
** raise SIGILL.
**
** Usage:
**   pe_loader DLL PLAN OUT [relocate] [cw=0xNNNN] [FAULT]
**     DLL       the PE image to load (brivanto.dll or a copy of it)
**     PLAN      raw 205-byte tPlanRec records, served by PlanGetCount and
**               PlanGetItem
**     OUT       the file ExportPlan is asked to write
**     relocate  map the image away from its ImageBase and apply its base
**               relocations (default: at ImageBase)
**     cw=       the x87 control word the caller holds (default 0x027F,
**               Windows' own; Delphi's is 0x1332)
**     FAULT     one of short-at=K (the K-th WriteFile takes one byte less
**               than asked), short-all (every WriteFile does), fail-at=K
**               (the K-th WriteFile fails), close-fails (CloseHandle fails
**               after closing the file); ExportPlan must then return 0
**
** The image is mapped, its sections copied, relocated, and its imports
** bound to this program's own stand-ins: KERNEL32.dll CreateFileA,
** WriteFile, CloseHandle and flsupp.dll PlanGetCount, PlanGetItem. Any
** other import is a load failure. It then calls DllMain(attach),
** ModuleSpec, ExportPlan and DllMain(detach), each through a thunk that
** checks the stdcall return (ESP, EBX, ESI, EDI, EBP) and the x87 state
** (control, status and tag words, the loaded registers). The stand-ins
** check their calls too: WriteFile refuses a call of 0 bytes, as every
** call the module makes holds at least one. Every failure is
** reported on stderr; the last line is "pe_loader: OK ..." when all held.
** Exit status: 0 every check held, 1 a check failed, 2 bad usage or a
** load failure.
**
** Built with the host's gcc for i586 without MMX or SSE, with no C library
** (int 0x80 system calls) and no 64-bit division (there is no libgcc).
*/
#include <stddef.h>
#include <stdint.h>

#include "brivanto.h"
#include "plan_source.h"
#include "expected_texts.h"

/* Linux i386 system call numbers. */
#define SYS_EXIT_GROUP 252
#define SYS_READ 3
#define SYS_WRITE 4
#define SYS_OPEN 5
#define SYS_CLOSE 6
#define SYS_MUNMAP 91
#define SYS_MMAP2 192

#define O_RDONLY 0
#define O_WRONLY 1
#define O_CREAT 0100
#define O_TRUNC 01000
#define PROT_RWX 7
#define MAP_PRIVATE 0x02
#define MAP_FIXED 0x10
#define MAP_ANONYMOUS 0x20

/* Room for the files read whole: the image and the plan. */
#define IMAGE_FILE_MAX (4u << 20)
#define PLAN_FILE_MAX (64u << 20)

/* Where the image goes when it is loaded away from its ImageBase. */
#define RELOCATED_HINT 0x20000000u

/* Windows' values the stand-ins check and return. */
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_RW 3u
#define CREATE_ALWAYS 2u
#define FILE_ATTRIBUTE_NORMAL 0x80u
#define INVALID_HANDLE ((uint32_t)-1)
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1

/* Values the thunk puts in the callee-saved registers before each call. */
#define MARK_EBX 0x1B1B1B1Bu
#define MARK_ESI 0x5E5E5E5Eu
#define MARK_EDI 0xD1D1D1D1u
#define MARK_EBP 0xB0B0B0B0u

/* Size of the image fnsave stores in 32-bit protected mode. */
#define FNSAVE_SIZE 108

/* ---- system calls ---- */

/* Makes system call iNr with up to six arguments; returns the kernel's
** result (a negative errno on failure). */
extern int32_t Sys6(int32_t iNr, uint32_t a1, uint32_t a2, uint32_t a3,
                    uint32_t a4, uint32_t a5, uint32_t a6);
__asm__(".text\n"
        ".globl Sys6\n"
        "Sys6:\n\t"
        "pushl %ebp\n\tpushl %edi\n\tpushl %esi\n\tpushl %ebx\n\t"
        "movl 20(%esp), %eax\n\tmovl 24(%esp), %ebx\n\t"
        "movl 28(%esp), %ecx\n\tmovl 32(%esp), %edx\n\t"
        "movl 36(%esp), %esi\n\tmovl 40(%esp), %edi\n\t"
        "movl 44(%esp), %ebp\n\t"
        "int $0x80\n\t"
        "popl %ebx\n\tpopl %esi\n\tpopl %edi\n\tpopl %ebp\n\t"
        "ret\n");

/* Ends the process with status iStatus; never returns. */
static void __attribute__((noreturn)) SysExit(int32_t iStatus) {
  for (;;) Sys6(SYS_EXIT_GROUP, (uint32_t)iStatus, 0, 0, 0, 0, 0);
}

/* Maps nSize bytes read-write-execute, anonymous, at pAt (fixed when
** isFixed); returns the address or NULL. */
static uint8_t *SysMap(uint32_t pAt, uint32_t nSize, int isFixed) {
  int32_t iAddr = Sys6(SYS_MMAP2, pAt, nSize, PROT_RWX,
                       MAP_PRIVATE | MAP_ANONYMOUS | (isFixed ? MAP_FIXED : 0),
                       (uint32_t)-1, 0);
  if (iAddr < 0 && iAddr > -4096) return NULL;
  return (uint8_t *)(uintptr_t)(uint32_t)iAddr;
}

/* ---- text output ---- */

/* Returns the length of the NUL-terminated text z. */
static uint32_t TextLen(const char *z) {
  uint32_t n = 0;
  while (z[n]) n++;
  return n;
}

/* Writes text z to stderr. */
static void Put(const char *z) {
  Sys6(SYS_WRITE, 2, (uint32_t)(uintptr_t)z, TextLen(z), 0, 0, 0);
}

/* Writes iValue to stderr as 0x and eight hexadecimal digits. */
static void PutHex(uint32_t iValue) {
  char sText[11];
  sText[0] = '0';
  sText[1] = 'x';
  for (int i = 0; i < 8; i++) {
    sText[2 + i] = "0123456789ABCDEF"[(iValue >> (28 - 4 * i)) & 15];
  }
  sText[10] = 0;
  Put(sText);
}

/* Writes iValue to stderr in decimal. */
static void PutDec(int32_t iValue) {
  char sText[12];
  int iAt = 11;
  uint32_t iMag = iValue < 0 ? 0u - (uint32_t)iValue : (uint32_t)iValue;
  sText[iAt] = 0;
  do {
    sText[--iAt] = (char)('0' + iMag % 10u);
    iMag /= 10u;
  } while (iMag);
  if (iValue < 0) sText[--iAt] = '-';
  Put(sText + iAt);
}

/* Counts the failed checks; the exit status is 1 when there is one. */
static int32_t gnFailed = 0;

/* Reports a failed check: "pe_loader: FAIL " and the text z (the caller
** may add more and must end the line). */
static void Fail(const char *z) {
  gnFailed++;
  Put("pe_loader: FAIL ");
  Put(z);
}

/* Reports a load failure with the texts zA and zB and ends the process
** with status 2. */
static void __attribute__((noreturn)) LoadFail(const char *zA, const char *zB) {
  Put("pe_loader: load failed: ");
  Put(zA);
  Put(zB);
  Put("\n");
  SysExit(2);
}

/* ---- small helpers (no C library) ---- */

/* Copies n bytes from pSrc to pDst. */
static void CopyBytes(void *pDst, const void *pSrc, uint32_t n) {
  uint8_t *p = (uint8_t *)pDst;
  const uint8_t *q = (const uint8_t *)pSrc;
  for (uint32_t i = 0; i < n; i++) p[i] = q[i];
}

/* Sets n bytes at pDst to c. */
static void FillBytes(void *pDst, uint8_t c, uint32_t n) {
  uint8_t *p = (uint8_t *)pDst;
  for (uint32_t i = 0; i < n; i++) p[i] = c;
}

/* Returns whether the n bytes at pA and pB are equal. */
static int SameBytes(const void *pA, const void *pB, uint32_t n) {
  const uint8_t *p = (const uint8_t *)pA;
  const uint8_t *q = (const uint8_t *)pB;
  for (uint32_t i = 0; i < n; i++) {
    if (p[i] != q[i]) return 0;
  }
  return 1;
}

/* Returns whether texts zA and zB are equal, letters compared without
** regard to case. */
static int SameTextNoCase(const char *zA, const char *zB) {
  for (;; zA++, zB++) {
    char cA = (*zA >= 'a' && *zA <= 'z') ? (char)(*zA - 32) : *zA;
    char cB = (*zB >= 'a' && *zB <= 'z') ? (char)(*zB - 32) : *zB;
    if (cA != cB) return 0;
    if (!cA) return 1;
  }
}

/* Returns whether texts zA and zB are equal. */
static int SameText(const char *zA, const char *zB) {
  while (*zA && *zA == *zB) zA++, zB++;
  return *zA == *zB;
}

/* Returns whether text z starts with zPrefix. */
static int StartsWith(const char *z, const char *zPrefix) {
  while (*zPrefix) {
    if (*z++ != *zPrefix++) return 0;
  }
  return 1;
}

/* Reads a decimal or 0x-prefixed hexadecimal number from z into *pValue;
** returns 1 when z is such a number and nothing else. */
static int ParseNumber(const char *z, uint32_t *pValue) {
  uint32_t iValue = 0;
  uint32_t nDigits = 0;
  if (z[0] == '0' && (z[1] == 'x' || z[1] == 'X')) {
    for (z += 2; *z; z++, nDigits++) {
      uint32_t iDigit;
      if (*z >= '0' && *z <= '9') iDigit = (uint32_t)(*z - '0');
      else if (*z >= 'a' && *z <= 'f') iDigit = (uint32_t)(*z - 'a' + 10);
      else if (*z >= 'A' && *z <= 'F') iDigit = (uint32_t)(*z - 'A' + 10);
      else return 0;
      if (nDigits >= 8) return 0;
      iValue = iValue * 16u + iDigit;
    }
  } else {
    for (; *z; z++, nDigits++) {
      if (*z < '0' || *z > '9' || nDigits >= 9) return 0;
      iValue = iValue * 10u + (uint32_t)(*z - '0');
    }
  }
  *pValue = iValue;
  return nDigits > 0;
}

/* Reads file zPath whole into a fresh mapping of room nMax; returns it and
** its size in *pSize, or stops the process with a load failure. */
static uint8_t *ReadWhole(const char *zPath, uint32_t nMax, uint32_t *pSize) {
  int32_t iFd = Sys6(SYS_OPEN, (uint32_t)(uintptr_t)zPath, O_RDONLY, 0, 0, 0, 0);
  if (iFd < 0) LoadFail("cannot open ", zPath);
  uint8_t *pBuf = SysMap(0, nMax, 0);
  if (!pBuf) LoadFail("no memory to read ", zPath);
  uint32_t nSize = 0;
  for (;;) {
    if (nSize == nMax) LoadFail("file too large: ", zPath);
    int32_t nGot = Sys6(SYS_READ, (uint32_t)iFd, (uint32_t)(uintptr_t)(pBuf + nSize),
                        nMax - nSize, 0, 0, 0);
    if (nGot < 0) LoadFail("cannot read ", zPath);
    if (nGot == 0) break;
    nSize += (uint32_t)nGot;
  }
  Sys6(SYS_CLOSE, (uint32_t)iFd, 0, 0, 0, 0, 0);
  *pSize = nSize;
  return pBuf;
}

/* ---- the plan: flsupp.dll's stand-ins ---- */

/* The plan read from the PLAN file, and its number of records. */
static const tPlanRec *gpPlan = NULL;
static int32_t gnPlan = 0;

/* Counts of the module's plan calls. */
static int32_t gnCountCalls = 0;
static int32_t gnItemCalls = 0;

/* flsupp's PlanGetCount: returns the number of records in the plan. */
static int32_t __attribute__((stdcall)) StandinPlanGetCount(void) {
  gnCountCalls++;
  return gnPlan;
}

/* flsupp's PlanGetItem: copies record iIndex into *pRec and returns 1; an
** index outside the plan is reported (the module never asks one), the
** record zero-filled and 0 returned. */
static int32_t __attribute__((stdcall)) StandinPlanGetItem(tPlanRec *pRec,
                                                           int32_t iIndex) {
  gnItemCalls++;
  if (iIndex < 0 || iIndex >= gnPlan) {
    Fail("PlanGetItem asked for item ");
    PutDec(iIndex);
    Put(" of a plan of ");
    PutDec(gnPlan);
    Put("\n");
    FillBytes(pRec, 0, sizeof(*pRec));
    return 0;
  }
  CopyBytes(pRec, &gpPlan[iIndex], sizeof(*pRec));
  return 1;
}

/* ---- the file: KERNEL32.dll's stand-ins ---- */

/* Fault modes of the file stand-ins. */
enum {
  FAULT_NONE,     /* every call succeeds */
  FAULT_SHORT_AT, /* WriteFile number giFaultAt takes one byte less */
  FAULT_SHORT_ALL,/* every WriteFile takes one byte less */
  FAULT_FAIL_AT,  /* WriteFile number giFaultAt fails */
  FAULT_CLOSE     /* CloseHandle closes the file but fails */
};
static int32_t giFault = FAULT_NONE;
static int32_t giFaultAt = 0;

/* The handle CreateFileA gave (the file descriptor), -1 when none is open. */
static int32_t giOpenFd = -1;

/* Counts of the module's file calls, and of those after the first failed
** or short WriteFile. */
static int32_t gnOpens = 0;
static int32_t gnWrites = 0;
static int32_t gnCloses = 0;
static int32_t gnBytes = 0;
static int32_t giFirstFault = 0;
static int32_t gnWritesAfterFault = 0;

/* KERNEL32's CreateFileA: checks that the module asks for writing, shared
** read and write, no security, create-always, normal attributes and no
** template, then opens zName for writing (created, truncated); returns the
** handle or INVALID_HANDLE_VALUE. */
static uint32_t __attribute__((stdcall)) StandinCreateFileA(
    const char *zName, uint32_t iAccess, uint32_t iShare, void *pSecurity,
    uint32_t iCreation, uint32_t iFlags, uint32_t hTemplate) {
  gnOpens++;
  if (iAccess != GENERIC_WRITE || iShare != FILE_SHARE_RW || pSecurity ||
      iCreation != CREATE_ALWAYS || iFlags != FILE_ATTRIBUTE_NORMAL ||
      hTemplate) {
    Fail("CreateFileA asked access ");
    PutHex(iAccess);
    Put(" share ");
    PutHex(iShare);
    Put(" security ");
    PutHex((uint32_t)(uintptr_t)pSecurity);
    Put(" creation ");
    PutHex(iCreation);
    Put(" flags ");
    PutHex(iFlags);
    Put(" template ");
    PutHex(hTemplate);
    Put(" (want 0x40000000 3 0 2 0x80 0)\n");
    return INVALID_HANDLE;
  }
  if (giOpenFd >= 0) {
    Fail("CreateFileA while a file is still open\n");
    return INVALID_HANDLE;
  }
  int32_t iFd = Sys6(SYS_OPEN, (uint32_t)(uintptr_t)zName,
                     O_WRONLY | O_CREAT | O_TRUNC, 0666, 0, 0, 0);
  if (iFd < 0) return INVALID_HANDLE;
  giOpenFd = iFd;
  return (uint32_t)iFd;
}

/* KERNEL32's WriteFile: writes n bytes of p to the open handle h and sets
** *pWritten; returns 1 (TRUE), or 0 on a failure, real or the fault mode's.
** A call of 0 bytes is reported as a failed check (and written as
** Windows would, as nothing). */
static int32_t __attribute__((stdcall)) StandinWriteFile(
    uint32_t h, const void *p, uint32_t n, uint32_t *pWritten,
    void *pOverlapped) {
  gnWrites++;
  if (giFirstFault) gnWritesAfterFault++;
  if (giOpenFd < 0 || h != (uint32_t)giOpenFd || !pWritten || pOverlapped) {
    Fail("WriteFile on handle ");
    PutHex(h);
    Put(" (open: ");
    PutDec(giOpenFd);
    Put("), written ");
    PutHex((uint32_t)(uintptr_t)pWritten);
    Put(", overlapped ");
    PutHex((uint32_t)(uintptr_t)pOverlapped);
    Put("\n");
    if (pWritten) *pWritten = 0;
    return 0;
  }
  *pWritten = 0;
  if (n == 0) {
    /* Windows takes it, but the module never has 0 bytes to write. */
    Fail("WriteFile number ");
    PutDec(gnWrites);
    Put(" asked to write 0 bytes\n");
  }
  if (giFault == FAULT_FAIL_AT && gnWrites == giFaultAt) {
    if (!giFirstFault) giFirstFault = gnWrites;
    return 0;
  }
  uint32_t nTake = n;
  if (n > 0 && (giFault == FAULT_SHORT_ALL ||
                (giFault == FAULT_SHORT_AT && gnWrites == giFaultAt))) {
    nTake = n - 1;
    if (!giFirstFault) giFirstFault = gnWrites;
  }
  uint32_t nDone = 0;
  while (nDone < nTake) {
    int32_t nGot = Sys6(SYS_WRITE, h, (uint32_t)(uintptr_t)p + nDone,
                        nTake - nDone, 0, 0, 0);
    if (nGot <= 0) {
      if (!giFirstFault) giFirstFault = gnWrites;
      *pWritten = nDone;
      return 0;
    }
    nDone += (uint32_t)nGot;
  }
  *pWritten = nDone;
  gnBytes += (int32_t)nDone;
  return 1;
}

/* KERNEL32's CloseHandle: closes the open handle h; returns 1 (TRUE), or 0
** when h is not open or the fault mode fails the close. */
static int32_t __attribute__((stdcall)) StandinCloseHandle(uint32_t h) {
  gnCloses++;
  if (giOpenFd < 0 || h != (uint32_t)giOpenFd) {
    Fail("CloseHandle on handle ");
    PutHex(h);
    Put(", not the open one\n");
    return 0;
  }
  int32_t iRc = Sys6(SYS_CLOSE, h, 0, 0, 0, 0, 0);
  giOpenFd = -1;
  if (giFault == FAULT_CLOSE) return 0;
  return iRc == 0;
}

/* ---- loading the image ---- */

/* One import the image may ask for: its DLL, its name and the stand-in. */
typedef struct tStandin {
  const char *zDll;   /* DLL name, compared without regard to case */
  const char *zName;  /* the function's name */
  void *pFn;          /* the stand-in bound in its place */
} tStandin;

static const tStandin aStandin[] = {
    {"KERNEL32.dll", "CreateFileA", (void *)StandinCreateFileA},
    {"KERNEL32.dll", "WriteFile", (void *)StandinWriteFile},
    {"KERNEL32.dll", "CloseHandle", (void *)StandinCloseHandle},
    {"flsupp.dll", "PlanGetCount", (void *)StandinPlanGetCount},
    {"flsupp.dll", "PlanGetItem", (void *)StandinPlanGetItem},
};
#define N_STANDIN ((uint32_t)(sizeof(aStandin) / sizeof(aStandin[0])))

/* The loaded image: where it is and what the calls need of it. */
typedef struct tImage {
  uint8_t *pBase;        /* where the image is mapped */
  uint32_t nSize;        /* SizeOfImage */
  uint32_t iImageBase;   /* the ImageBase it was linked for */
  uint32_t nRelocs;      /* HIGHLOW relocations applied */
  void *pEntry;          /* DllMain */
  void *pModuleSpec;     /* the export ModuleSpec */
  void *pExportPlan;     /* the export ExportPlan */
} tImage;

/* Reads a 16-bit little-endian value at p. */
static uint32_t Get16(const uint8_t *p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }

/* Reads a 32-bit little-endian value at p. */
static uint32_t Get32(const uint8_t *p) { return Get16(p) | Get16(p + 2) << 16; }

/* Returns the address of nLen bytes at iRva of the image, or stops the
** process with a load failure naming zWhat when they are not all in it. */
static uint8_t *At(const tImage *pImg, uint32_t iRva, uint32_t nLen,
                   const char *zWhat) {
  if (iRva > pImg->nSize || nLen > pImg->nSize - iRva) {
    LoadFail("outside the image: ", zWhat);
  }
  return pImg->pBase + iRva;
}

/* Returns the NUL-terminated text at iRva of the image, checked to end
** inside it, or stops with a load failure naming zWhat. */
static const char *TextAt(const tImage *pImg, uint32_t iRva, const char *zWhat) {
  const char *z = (const char *)At(pImg, iRva, 1, zWhat);
  for (uint32_t i = iRva; i < pImg->nSize; i++) {
    if (!pImg->pBase[i]) return z;
  }
  LoadFail("unterminated text: ", zWhat);
}

/* Applies the base relocations in directory (iRva, nDirSize) for the
** image's distance iDelta from its ImageBase; refuses every type but
** HIGHLOW and the ABSOLUTE padding. */
static void Relocate(tImage *pImg, uint32_t iRva, uint32_t nDirSize, uint32_t iDelta) {
  if (!nDirSize) LoadFail("loaded away from ImageBase, but the image has no ",
                          "base relocations");
  const uint8_t *pDir = At(pImg, iRva, nDirSize, "base relocation directory");
  uint32_t iAt = 0;
  while (iAt + 8 <= nDirSize) {
    uint32_t iPage = Get32(pDir + iAt);
    uint32_t nBlock = Get32(pDir + iAt + 4);
    if (nBlock < 8 || nBlock > nDirSize - iAt || (nBlock & 1)) {
      LoadFail("bad base relocation block size", "");
    }
    for (uint32_t i = 8; i < nBlock; i += 2) {
      uint32_t iEntry = Get16(pDir + iAt + i);
      uint32_t iType = iEntry >> 12;
      if (iType == 0) continue; /* IMAGE_REL_BASED_ABSOLUTE: padding */
      if (iType != 3) LoadFail("base relocation type other than HIGHLOW", "");
      uint8_t *pFix = At(pImg, iPage + (iEntry & 0xFFFu), 4, "relocated address");
      uint32_t iValue = Get32(pFix) + iDelta;
      CopyBytes(pFix, &iValue, 4);
      pImg->nRelocs++;
    }
    iAt += nBlock;
  }
}

/* Binds every import of directory iRva to the stand-ins; an import with no
** stand-in, by ordinal or from another DLL, stops with a load failure. */
static void BindImports(tImage *pImg, uint32_t iRva) {
  for (;; iRva += 20) {
    const uint8_t *pDesc = At(pImg, iRva, 20, "import descriptor");
    uint32_t iLookup = Get32(pDesc);
    uint32_t iNameRva = Get32(pDesc + 12);
    uint32_t iIat = Get32(pDesc + 16);
    if (!iNameRva && !iIat) break;
    const char *zDll = TextAt(pImg, iNameRva, "import DLL name");
    int isKnownDll = 0;
    for (uint32_t i = 0; i < N_STANDIN; i++) {
      if (SameTextNoCase(zDll, aStandin[i].zDll)) isKnownDll = 1;
    }
    if (!isKnownDll) LoadFail("import from an unexpected DLL: ", zDll);
    if (!iLookup) iLookup = iIat;
    for (uint32_t iSlot = 0;; iSlot += 4) {
      uint32_t iThunk = Get32(At(pImg, iLookup + iSlot, 4, "import lookup"));
      if (!iThunk) break;
      if (iThunk & 0x80000000u) LoadFail("import by ordinal from ", zDll);
      const char *zName = TextAt(pImg, iThunk + 2, "import name");
      void *pFn = NULL;
      for (uint32_t i = 0; i < N_STANDIN; i++) {
        if (SameTextNoCase(zDll, aStandin[i].zDll) &&
            SameText(zName, aStandin[i].zName)) {
          pFn = aStandin[i].pFn;
        }
      }
      if (!pFn) {
        Put("pe_loader: load failed: unexpected import ");
        Put(zName);
        Put(" from ");
        LoadFail(zDll, "");
      }
      uint32_t iAddr = (uint32_t)(uintptr_t)pFn;
      CopyBytes(At(pImg, iIat + iSlot, 4, "import address"), &iAddr, 4);
    }
  }
}

/* Returns the address of the export zName of the export directory
** (iRva, nDirSize), or stops with a load failure naming it. */
static void *FindExport(const tImage *pImg, uint32_t iRva, uint32_t nDirSize,
                        const char *zName) {
  if (!nDirSize) LoadFail("no export directory, looking for ", zName);
  const uint8_t *pDir = At(pImg, iRva, 40, "export directory");
  uint32_t nFunctions = Get32(pDir + 20);
  uint32_t nNames = Get32(pDir + 24);
  uint32_t iFunctions = Get32(pDir + 28);
  uint32_t iNames = Get32(pDir + 32);
  uint32_t iOrdinals = Get32(pDir + 36);
  for (uint32_t i = 0; i < nNames; i++) {
    uint32_t iNameRva = Get32(At(pImg, iNames + 4 * i, 4, "export name table"));
    if (!SameText(TextAt(pImg, iNameRva, "export name"), zName)) continue;
    uint32_t iOrd = Get16(At(pImg, iOrdinals + 2 * i, 2, "export ordinals"));
    if (iOrd >= nFunctions) LoadFail("export ordinal out of range: ", zName);
    uint32_t iFn = Get32(At(pImg, iFunctions + 4 * iOrd, 4, "export addresses"));
    if (iFn >= iRva && iFn < iRva + nDirSize) LoadFail("forwarded export: ", zName);
    return At(pImg, iFn, 1, zName);
  }
  LoadFail("missing export ", zName);
}

/* Loads the PE image held in pFile (nFile bytes): at its ImageBase, or away
** from it with relocations applied when isRelocate. Stops the process with
** a message on any load failure. */
static void LoadImage(const uint8_t *pFile, uint32_t nFile, int isRelocate,
                      tImage *pImg) {
  if (nFile < 64 || pFile[0] != 'M' || pFile[1] != 'Z') LoadFail("no MZ header", "");
  uint32_t iPe = Get32(pFile + 0x3C);
  if (iPe > nFile || nFile - iPe < 24 + 96) LoadFail("PE header outside the file", "");
  const uint8_t *pPe = pFile + iPe;
  if (!SameBytes(pPe, "PE\0\0", 4)) LoadFail("no PE signature", "");
  if (Get16(pPe + 4) != 0x14C) LoadFail("not an i386 image", "");
  if (!(Get16(pPe + 22) & 0x2000)) LoadFail("not a DLL", "");
  uint32_t nSections = Get16(pPe + 6);
  uint32_t nOptional = Get16(pPe + 20);
  const uint8_t *pOpt = pPe + 24;
  if (Get16(pOpt) != 0x10B) LoadFail("not a PE32 optional header", "");
  uint32_t nDirs = Get32(pOpt + 92);
  if (nOptional < 96 + 8 * 6 || nDirs < 6 || 96 + 8 * nDirs > nOptional) {
    LoadFail("optional header too small", "");
  }
  uint32_t iSecTab = iPe + 24 + nOptional;
  if (iSecTab > nFile || (nFile - iSecTab) / 40 < nSections) {
    LoadFail("section table outside the file", "");
  }
  pImg->iImageBase = Get32(pOpt + 28);
  pImg->nSize = Get32(pOpt + 56);
  uint32_t nHeaders = Get32(pOpt + 60);
  if (nHeaders > nFile || nHeaders > pImg->nSize) LoadFail("bad SizeOfHeaders", "");

  if (!isRelocate) {
    pImg->pBase = SysMap(pImg->iImageBase, pImg->nSize, 1);
    if (pImg->pBase != (uint8_t *)(uintptr_t)pImg->iImageBase) {
      LoadFail("cannot map the image at its ImageBase", "");
    }
  } else {
    pImg->pBase = SysMap(RELOCATED_HINT, pImg->nSize, 0);
    uint32_t iAt = (uint32_t)(uintptr_t)pImg->pBase;
    if (!pImg->pBase || (iAt < pImg->iImageBase + pImg->nSize &&
                         pImg->iImageBase < iAt + pImg->nSize)) {
      LoadFail("cannot map the image away from its ImageBase", "");
    }
  }
  CopyBytes(pImg->pBase, pFile, nHeaders);
  for (uint32_t i = 0; i < nSections; i++) {
    const uint8_t *pSec = pFile + iSecTab + 40 * i;
    uint32_t nVirtual = Get32(pSec + 8);
    uint32_t iVa = Get32(pSec + 12);
    uint32_t nRaw = Get32(pSec + 16);
    uint32_t iRaw = Get32(pSec + 20);
    if (!nVirtual) nVirtual = nRaw;
    uint32_t nCopy = nRaw < nVirtual ? nRaw : nVirtual;
    if (iRaw > nFile || nCopy > nFile - iRaw) LoadFail("section outside the file", "");
    uint8_t *pDst = At(pImg, iVa, nVirtual, "section");
    CopyBytes(pDst, pFile + iRaw, nCopy);
    FillBytes(pDst + nCopy, 0, nVirtual - nCopy);
  }

  const uint8_t *pDirs = pOpt + 96;
  uint32_t iDelta = (uint32_t)(uintptr_t)pImg->pBase - pImg->iImageBase;
  pImg->nRelocs = 0;
  if (iDelta) Relocate(pImg, Get32(pDirs + 40), Get32(pDirs + 44), iDelta);
  if (Get32(pDirs + 12)) BindImports(pImg, Get32(pDirs + 8));
  uint32_t iEntry = Get32(pOpt + 16);
  if (!iEntry) LoadFail("no entry point", "");
  pImg->pEntry = At(pImg, iEntry, 1, "entry point");
  pImg->pModuleSpec = FindExport(pImg, Get32(pDirs), Get32(pDirs + 4), "ModuleSpec");
  pImg->pExportPlan = FindExport(pImg, Get32(pDirs), Get32(pDirs + 4), "ExportPlan");
}

/* ---- the call thunk ---- */

/* One call through the thunk: what it calls with, and what came back. */
typedef struct tCall {
  void *pFn;                     /* the stdcall function called */
  uint32_t nArgs;                /* its number of 4-byte arguments */
  uint32_t aArg[3];              /* the arguments, first to last */
  uint32_t iResult;              /* EAX after the call */
  uint32_t iEspBefore;           /* ESP at the call, the arguments pushed */
  uint32_t iEspAfter;            /* ESP after the call */
  uint32_t aRegAfter[4];         /* EBX, ESI, EDI, EBP after the call */
  uint16_t iCw;                  /* the control word set before the call */
  uint16_t iPad;                 /* keeps the doubles after it aligned */
  double aValue[2];              /* loaded on the x87 stack over 1/3 */
  uint8_t aFpuBefore[FNSAVE_SIZE]; /* fnsave image before the call */
  uint8_t aFpuAfter[FNSAVE_SIZE];  /* fnsave image after the call */
} tCall;
static_assert(offsetof(tCall, iResult) == 20, "thunk offset iResult");
static_assert(offsetof(tCall, iEspBefore) == 24, "thunk offset iEspBefore");
static_assert(offsetof(tCall, aRegAfter) == 32, "thunk offset aRegAfter");
static_assert(offsetof(tCall, iCw) == 48, "thunk offset iCw");
static_assert(offsetof(tCall, aValue) == 52, "thunk offset aValue");
static_assert(offsetof(tCall, aFpuBefore) == 68, "thunk offset aFpuBefore");
static_assert(offsetof(tCall, aFpuAfter) == 176, "thunk offset aFpuAfter");

/* The thunk's own state, kept outside the stack the callee may spoil. */
uint32_t gThunkCall;   /* the tCall being run */
uint32_t gThunkEsp;    /* the thunk's ESP with the caller's registers saved */
uint32_t gThunkEax;    /* EAX after the call, held while registers are saved */
const float gThree = 3.0f;

/* Runs the call described by *pCall (cdecl): sets the control word, puts
** 1/3 (raising the masked inexact flag) and aValue[0..1] on the x87 stack,
** saves that state, pushes the arguments, sets EBX, ESI, EDI and EBP to the
** marks, calls, then records ESP, the four registers, EAX and the x87 state
** and leaves the x87 initialised. */
extern void CallThunk(tCall *pCall);
__asm__(".text\n"
        ".globl CallThunk\n"
        "CallThunk:\n\t"
        "pushl %ebp\n\tpushl %ebx\n\tpushl %esi\n\tpushl %edi\n\t"
        "movl 20(%esp), %eax\n\t"
        "movl %eax, gThunkCall\n\t"
        "movl %esp, gThunkEsp\n\t"
        "fninit\n\t"
        "fldcw 48(%eax)\n\t"
        "fld1\n\t"
        "fdivs gThree\n\t"
        "fldl 52(%eax)\n\t"
        "fldl 60(%eax)\n\t"
        "fnsave 68(%eax)\n\t"
        "frstor 68(%eax)\n\t"
        "movl 4(%eax), %ecx\n"
        "1:\n\t"
        "testl %ecx, %ecx\n\t"
        "jz 2f\n\t"
        "pushl 4(%eax,%ecx,4)\n\t"
        "decl %ecx\n\t"
        "jmp 1b\n"
        "2:\n\t"
        "movl %esp, 24(%eax)\n\t"
        "movl (%eax), %edx\n\t"
        "movl $0x1B1B1B1B, %ebx\n\t"
        "movl $0x5E5E5E5E, %esi\n\t"
        "movl $0xD1D1D1D1, %edi\n\t"
        "movl $0xB0B0B0B0, %ebp\n\t"
        "call *%edx\n\t"
        "movl %eax, gThunkEax\n\t"
        "movl gThunkCall, %eax\n\t"
        "movl %esp, 28(%eax)\n\t"
        "movl %ebx, 32(%eax)\n\t"
        "movl %esi, 36(%eax)\n\t"
        "movl %edi, 40(%eax)\n\t"
        "movl %ebp, 44(%eax)\n\t"
        "movl gThunkEax, %ecx\n\t"
        "movl %ecx, 20(%eax)\n\t"
        "fnsave 176(%eax)\n\t"
        "movl gThunkEsp, %esp\n\t"
        "popl %edi\n\tpopl %esi\n\tpopl %ebx\n\tpopl %ebp\n\t"
        "ret\n");

/* The x87 control word the caller holds during the calls. */
static uint16_t giCallerCw = 0x027F;

/* Returns 1 when the x87 state of *pCall after the call equals the state
** before it: control, status and tag words, and every register the tag
** word marks in use; otherwise reports the words before and after, named
** by zWhat, and returns 0. */
static int CheckFpu(const tCall *pCall, const char *zWhat) {
  const uint8_t *pB = pCall->aFpuBefore;
  const uint8_t *pA = pCall->aFpuAfter;
  int isSame = SameBytes(pB, pA, 2) && SameBytes(pB + 4, pA + 4, 2) &&
               SameBytes(pB + 8, pA + 8, 2);
  uint32_t iTop = (Get16(pB + 4) >> 11) & 7;
  uint32_t iTags = Get16(pB + 8);
  for (uint32_t i = 0; isSame && i < 8; i++) {
    uint32_t iPhys = (iTop + i) & 7;
    if (((iTags >> (2 * iPhys)) & 3) == 3) continue; /* empty */
    if (!SameBytes(pB + 28 + 10 * i, pA + 28 + 10 * i, 10)) isSame = 0;
  }
  if (isSame) return 1;
  Fail(zWhat);
  Put(": x87 state changed: control ");
  PutHex(Get16(pB));
  Put(" -> ");
  PutHex(Get16(pA));
  Put(", status ");
  PutHex(Get16(pB + 4));
  Put(" -> ");
  PutHex(Get16(pA + 4));
  Put(", tags ");
  PutHex(Get16(pB + 8));
  Put(" -> ");
  PutHex(Get16(pA + 8));
  for (uint32_t i = 0; i < 3; i++) {
    Put(i ? ", " : "; st0..st2 ");
    for (int j = 9; j >= 0; j -= 1) {
      char sByte[3] = {"0123456789ABCDEF"[pB[28 + 10 * i + j] >> 4],
                       "0123456789ABCDEF"[pB[28 + 10 * i + j] & 15], 0};
      Put(sByte);
    }
    Put(" -> ");
    for (int j = 9; j >= 0; j -= 1) {
      char sByte[3] = {"0123456789ABCDEF"[pA[28 + 10 * i + j] >> 4],
                       "0123456789ABCDEF"[pA[28 + 10 * i + j] & 15], 0};
      Put(sByte);
    }
  }
  Put("\n");
  return 0;
}

/* Calls pFn (stdcall, nArgs arguments of aArg) through the thunk and checks
** what it must hand back: ESP past its arguments, EBX, ESI, EDI and EBP,
** and the x87 state; reports any difference, named by zWhat. Returns EAX. */
static uint32_t Call(void *pFn, uint32_t nArgs, const uint32_t *aArg,
                     const char *zWhat) {
  static tCall Rec;
  static const uint32_t aMark[4] = {MARK_EBX, MARK_ESI, MARK_EDI, MARK_EBP};
  static const char *const azReg[4] = {"EBX", "ESI", "EDI", "EBP"};
  FillBytes(&Rec, 0, sizeof(Rec));
  Rec.pFn = pFn;
  Rec.nArgs = nArgs;
  for (uint32_t i = 0; i < nArgs; i++) Rec.aArg[i] = aArg[i];
  Rec.iCw = giCallerCw;
  Rec.aValue[0] = -2.5e-300;
  Rec.aValue[1] = 12345.678;
  CallThunk(&Rec);
  if (Rec.iEspAfter != Rec.iEspBefore + 4 * nArgs) {
    Fail(zWhat);
    Put(": ESP after the call is ");
    PutHex(Rec.iEspAfter);
    Put(", want ");
    PutHex(Rec.iEspBefore + 4 * nArgs);
    Put(" (stdcall: the callee pops its arguments)\n");
  }
  for (int i = 0; i < 4; i++) {
    if (Rec.aRegAfter[i] != aMark[i]) {
      Fail(zWhat);
      Put(": ");
      Put(azReg[i]);
      Put(" not preserved: ");
      PutHex(aMark[i]);
      Put(" -> ");
      PutHex(Rec.aRegAfter[i]);
      Put("\n");
    }
  }
  CheckFpu(&Rec, zWhat);
  return Rec.iResult;
}

/* ---- the calls ---- */

/* Byte the ModuleSpec record is filled with before the call. */
#define MODSPEC_FILL 0xA5

/* Calls ModuleSpec on a record filled with MODSPEC_FILL and checks every
** field and that the bytes after the texts keep the fill. */
static void CheckModuleSpec(const tImage *pImg) {
  static const char zDesc[] = EXPECTED_DESC;
  static const char zFilter[] = EXPECTED_FILTER;
  static const char zFname[] = EXPECTED_FNAME;
  static tModspec ModSpec;
  static uint8_t aFill[sizeof(ModSpec)];
  FillBytes(&ModSpec, MODSPEC_FILL, sizeof(ModSpec));
  FillBytes(aFill, MODSPEC_FILL, sizeof(aFill));
  uint32_t aArg[1] = {(uint32_t)(uintptr_t)&ModSpec};
  Call(pImg->pModuleSpec, 1, aArg, "ModuleSpec");
  if (ModSpec.Limits != -1) {
    Fail("ModuleSpec: Limits is ");
    PutDec(ModSpec.Limits);
    Put(", want -1\n");
  }
  if (!SameBytes(ModSpec.Desc, zDesc, sizeof(zDesc)) ||
      !SameBytes(ModSpec.Desc + sizeof(zDesc), aFill, sizeof(ModSpec.Desc) - sizeof(zDesc))) {
    Fail("ModuleSpec: Desc is not \"");
    Put(zDesc);
    Put("\" and its NUL with the rest untouched\n");
  }
  if (!SameBytes(ModSpec.Filter, zFilter, sizeof(zFilter)) ||
      !SameBytes(ModSpec.Filter + sizeof(zFilter), aFill,
                 sizeof(ModSpec.Filter) - sizeof(zFilter))) {
    Fail("ModuleSpec: Filter is not \"");
    Put(zFilter);
    Put("\" and its NUL with the rest untouched\n");
  }
  static char sFname[sizeof(ModSpec.Fname)];
  FillBytes(sFname, 0, sizeof(sFname));
  CopyBytes(sFname, zFname, sizeof(zFname) - 1);
  if (!SameBytes(ModSpec.Fname, sFname, sizeof(sFname))) {
    Fail("ModuleSpec: Fname is not \"");
    Put(zFname);
    Put("\" NUL-filled to 16 bytes\n");
  }
}

/* Calls ExportPlan on zOut and checks its result (1, or 0 in a fault
** mode or for an empty plan), the file calls it made (one open and one
** close; none for an empty plan) and, in a fault mode, that no WriteFile
** followed the first failed or short one. */
static void CheckExport(const tImage *pImg, const char *zOut) {
  uint32_t aArg[1] = {(uint32_t)(uintptr_t)zOut};
  int32_t iWant = giFault == FAULT_NONE && gnPlan > 0 ? 1 : 0;
  int32_t nWantOpens = gnPlan > 0 ? 1 : 0;
  int32_t iGot = (int32_t)Call(pImg->pExportPlan, 1, aArg, "ExportPlan");
  if (iGot != iWant) {
    Fail("ExportPlan returned ");
    PutDec(iGot);
    Put(", want ");
    PutDec(iWant);
    Put("\n");
  }
  if (gnOpens != nWantOpens || gnCloses != nWantOpens || giOpenFd >= 0) {
    Fail("ExportPlan opened ");
    PutDec(gnOpens);
    Put(" and closed ");
    PutDec(gnCloses);
    Put(giOpenFd >= 0 ? " files and left one open" : " files");
    Put(", want ");
    PutDec(nWantOpens);
    Put(" and ");
    PutDec(nWantOpens);
    Put("\n");
  }
  if ((giFault == FAULT_SHORT_AT || giFault == FAULT_FAIL_AT) &&
      giFaultAt > gnWrites) {
    Fail("the fault was set for WriteFile number ");
    PutDec(giFaultAt);
    Put(", but the export made only ");
    PutDec(gnWrites);
    Put("\n");
  }
  if (gnWritesAfterFault) {
    Fail("ExportPlan called WriteFile ");
    PutDec(gnWritesAfterFault);
    Put(" times after the failed or short WriteFile number ");
    PutDec(giFirstFault);
    Put("\n");
  }
}

/* Reads the command line, loads the image, makes the calls; returns the
** exit status. */
static int32_t Main(int32_t nArg, char **azArg) {
  if (nArg < 4) {
    Put("usage: pe_loader DLL PLAN OUT [relocate] [cw=0xNNNN] "
        "[short-at=K | short-all | fail-at=K | close-fails]\n");
    return 2;
  }
  int isRelocate = 0;
  for (int32_t i = 4; i < nArg; i++) {
    const char *z = azArg[i];
    uint32_t iValue = 0;
    if (SameText(z, "relocate")) {
      isRelocate = 1;
    } else if (StartsWith(z, "cw=") && ParseNumber(z + 3, &iValue) && iValue <= 0xFFFF) {
      giCallerCw = (uint16_t)iValue;
    } else if (StartsWith(z, "short-at=") && ParseNumber(z + 9, &iValue) && iValue) {
      giFault = FAULT_SHORT_AT;
      giFaultAt = (int32_t)iValue;
    } else if (SameText(z, "short-all")) {
      giFault = FAULT_SHORT_ALL;
    } else if (StartsWith(z, "fail-at=") && ParseNumber(z + 8, &iValue) && iValue) {
      giFault = FAULT_FAIL_AT;
      giFaultAt = (int32_t)iValue;
    } else if (SameText(z, "close-fails")) {
      giFault = FAULT_CLOSE;
    } else {
      Put("pe_loader: unknown option ");
      Put(z);
      Put("\n");
      return 2;
    }
  }
  uint32_t nPlanBytes = 0;
  gpPlan = (const tPlanRec *)ReadWhole(azArg[2], PLAN_FILE_MAX, &nPlanBytes);
  if (nPlanBytes % sizeof(tPlanRec)) LoadFail("plan is not whole records: ", azArg[2]);
  gnPlan = (int32_t)(nPlanBytes / sizeof(tPlanRec));

  uint32_t nFile = 0;
  const uint8_t *pFile = ReadWhole(azArg[1], IMAGE_FILE_MAX, &nFile);
  static tImage Img;
  LoadImage(pFile, nFile, isRelocate, &Img);
  Sys6(SYS_MUNMAP, (uint32_t)(uintptr_t)pFile, IMAGE_FILE_MAX, 0, 0, 0, 0);
  if (isRelocate && !Img.nRelocs) Fail("relocated, but not one relocation applied\n");

  uint32_t aAttach[3] = {(uint32_t)(uintptr_t)Img.pBase, DLL_PROCESS_ATTACH, 0};
  uint32_t iAttached = Call(Img.pEntry, 3, aAttach, "DllMain(attach)");
  if (iAttached != 1) {
    Fail("DllMain(attach) returned ");
    PutDec((int32_t)iAttached);
    Put(", want 1\n");
  }
  CheckModuleSpec(&Img);
  CheckExport(&Img, azArg[3]);
  uint32_t aDetach[3] = {(uint32_t)(uintptr_t)Img.pBase, DLL_PROCESS_DETACH, 0};
  Call(Img.pEntry, 3, aDetach, "DllMain(detach)");

  Put(gnFailed ? "pe_loader: FAILED" : "pe_loader: OK");
  Put(" image at ");
  PutHex((uint32_t)(uintptr_t)Img.pBase);
  Put(" (ImageBase ");
  PutHex(Img.iImageBase);
  Put(", ");
  PutDec((int32_t)Img.nRelocs);
  Put(" relocations), cw ");
  PutHex(giCallerCw);
  Put(", items ");
  PutDec(gnPlan);
  Put(", counts ");
  PutDec(gnCountCalls);
  Put(", item calls ");
  PutDec(gnItemCalls);
  Put(", writes ");
  PutDec(gnWrites);
  Put(", bytes ");
  PutDec(gnBytes);
  Put("\n");
  return gnFailed ? 1 : 0;
}

/* The process entry: hands argc and argv from the initial stack to Main
** and exits with its status. */
void __attribute__((noreturn, used)) StartC(uint32_t *pStack) {
  SysExit(Main((int32_t)pStack[0], (char **)(pStack + 1)));
}
__asm__(".text\n"
        ".globl _start\n"
        "_start:\n\t"
        "xorl %ebp, %ebp\n\t"
        "movl %esp, %eax\n\t"
        "andl $-16, %esp\n\t"
        "subl $12, %esp\n\t"
        "pushl %eax\n\t"
        "call StartC\n\t"
        "hlt\n");
