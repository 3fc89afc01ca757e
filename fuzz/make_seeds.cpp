/*
** make_seeds.cpp - writes the fuzzer's seed corpus.
**
** Usage: brivanto_fuzz_seeds DIR. Writes each seed of FuzzSeeds() as the
** file DIR/NAME (the folder must exist); `make fuzz` and the bounded fuzz
** run call it into the build tree before the fuzzer starts.
*/
#include <stdio.h>

#include "fuzz_check.h"

/* Writes every seed into the folder argv[1]; returns 0 on success. */
int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  for (const tFuzzSeed &Seed : FuzzSeeds()) {
    std::string zPath = std::string(argv[1]) + "/" + Seed.zName;
    FILE *out = fopen(zPath.c_str(), "wb");
    if (!out) {
      fprintf(stderr, "cannot write %s\n", zPath.c_str());
      return 1;
    }
    size_t nWrote = Seed.aData.empty() ? 0 : fwrite(Seed.aData.data(), 1, Seed.aData.size(), out);
    if (fclose(out) != 0 || nWrote != Seed.aData.size()) {
      fprintf(stderr, "cannot write %s\n", zPath.c_str());
      return 1;
    }
  }
  return 0;
}
