/*
** fuzz_replay.cpp - runs files through the fuzz target without libFuzzer.
**
** Usage: brivanto_fuzz_replay PATH... Each PATH is an input file, or a
** folder whose files (not its subfolders) are inputs, run in name order.
** Every input goes through fuzz_export.cpp's LLVMFuzzerTestOneInput, as
** libFuzzer would hand it over: a heap copy of exactly its bytes. This is
** the fuzz target of a compiler without libFuzzer, gcc -m32 with the DLL's
** code generation (preset fuzz32-gcc), which `make test-fuzz` runs over
** the seeds and the corpora the libFuzzer runs have gathered. A failed
** check aborts and a sanitizer's report ends the run, each with the path
** of the input named on stderr; otherwise it prints how many inputs ran
** and exits 0 (1 if a path cannot be read).
*/
#include <dirent.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) && defined(__has_include)
#  if __has_include(<sanitizer/common_interface_defs.h>)
#    include <sanitizer/common_interface_defs.h>
#    define REPLAY_DEATH_CALLBACK 1
#  endif
#endif

extern "C" int LLVMFuzzerInitialize(int *pArgc, char ***pArgv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *aData, size_t nData);

namespace {

/* The path of the input being run, NUL-terminated, for the messages of a
** run that dies; cut to fit. */
char gsCurrent[4096];

/* Writes "input: PATH" of the input being run to stderr (async-signal
** safe: the report of a run that dies). */
void NameCurrent(void) {
  static const char zHead[] = "brivanto_fuzz_replay: the input was ";
  ssize_t n = write(2, zHead, sizeof(zHead) - 1);
  n = write(2, gsCurrent, strlen(gsCurrent));
  n = write(2, "\n", 1);
  (void)n;
}

/* Names the input, then dies of the same signal. */
void OnFatalSignal(int iSig) {
  NameCurrent();
  signal(iSig, SIG_DFL);
  raise(iSig);
}

/* Reads the file zPath and runs it through the target; returns 0, or 1 if
** it cannot be read. */
int RunFile(const std::string &zPath) {
  FILE *pIn = fopen(zPath.c_str(), "rb");
  if (!pIn) {
    fprintf(stderr, "brivanto_fuzz_replay: cannot open %s\n", zPath.c_str());
    return 1;
  }
  std::string zBytes;
  char sBuf[65536];
  size_t n;
  while ((n = fread(sBuf, 1, sizeof(sBuf), pIn)) > 0) zBytes.append(sBuf, n);
  int isBad = ferror(pIn);
  fclose(pIn);
  if (isBad) {
    fprintf(stderr, "brivanto_fuzz_replay: cannot read %s\n", zPath.c_str());
    return 1;
  }
  snprintf(gsCurrent, sizeof(gsCurrent), "%s", zPath.c_str());
  /* Exactly the input's bytes on the heap, so a read past them is ASan's. */
  std::unique_ptr<uint8_t[]> aData(new uint8_t[zBytes.size() ? zBytes.size() : 1]);
  memcpy(aData.get(), zBytes.data(), zBytes.size());
  LLVMFuzzerTestOneInput(aData.get(), zBytes.size());
  return 0;
}

/* Appends to *pazFile zPath, or the files in it if it is a folder, in name
** order; returns 0, or 1 if it cannot be read. */
int ListInputs(const char *zPath, std::vector<std::string> *pazFile) {
  struct stat St;
  if (stat(zPath, &St) != 0) {
    fprintf(stderr, "brivanto_fuzz_replay: no such input %s\n", zPath);
    return 1;
  }
  if (!S_ISDIR(St.st_mode)) {
    pazFile->push_back(zPath);
    return 0;
  }
  DIR *pDir = opendir(zPath);
  if (!pDir) {
    fprintf(stderr, "brivanto_fuzz_replay: cannot open %s\n", zPath);
    return 1;
  }
  std::vector<std::string> azHere;
  while (struct dirent *pEnt = readdir(pDir)) {
    std::string zFile = std::string(zPath) + "/" + pEnt->d_name;
    if (stat(zFile.c_str(), &St) == 0 && S_ISREG(St.st_mode)) azHere.push_back(zFile);
  }
  closedir(pDir);
  std::sort(azHere.begin(), azHere.end());
  pazFile->insert(pazFile->end(), azHere.begin(), azHere.end());
  return 0;
}

}  // namespace

/* Runs every input of the paths argv[1..]; returns 0 when all ran. */
int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s PATH...\n", argv[0]);
    return 2;
  }
  std::vector<std::string> azFile;
  int isBad = 0;
  for (int i = 1; i < argc; i++) isBad |= ListInputs(argv[i], &azFile);
  if (isBad) return 1;
  LLVMFuzzerInitialize(&argc, &argv);
  for (int iSig : {SIGABRT, SIGFPE, SIGSEGV, SIGBUS, SIGILL}) signal(iSig, OnFatalSignal);
#if defined(REPLAY_DEATH_CALLBACK)
  __sanitizer_set_death_callback(NameCurrent);
#endif
  for (const std::string &zFile : azFile) isBad |= RunFile(zFile);
  printf("brivanto_fuzz_replay: %zu inputs ran, every check held\n", azFile.size());
  return isBad;
}
