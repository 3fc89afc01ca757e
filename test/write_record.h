/*
** write_record.h - the sizes of the writes an export makes, as the
** program's wrapped write (test_file_faults.cpp's __wrap_write, POSIX only)
** records them.
**
** Between WriteRecordStart and WriteRecordStop every write of the program
** to a descriptor other than 0, 1 and 2 (so an export's writes to its
** file, not GoogleTest's output) has the size it asked recorded, in order,
** and beside it how many host calls the stand-in flsupp's trace
** (FlsuppTrace) had counted when it was made.
** One test at a time records; the threads test does not.
*/
#ifndef WRITE_RECORD_H
#define WRITE_RECORD_H

#include "brivanto_int.h"

#if !defined(_WIN32)
#  include <stdint.h>

#  include <vector>

/* Forgets the sizes recorded before and records every write from now. */
void WriteRecordStart(void);

/* Stops recording; returns the sizes asked by the writes recorded since
** WriteRecordStart, in order, and a last -1 if there were more than it
** keeps. */
std::vector<long long> WriteRecordStop(void);

/* Returns, for each write the last recording kept, FlsuppTraceCount() when
** it was made (0 with no trace running). */
std::vector<int32_t> WriteRecordCalls(void);

/* Returns the sizes of the writes an export of a file of nBytes bytes
** makes: pieces of PLAN_BUFFER_SIZE bytes, the last one shorter. */
inline std::vector<long long> WritePieces(long long nBytes) {
  std::vector<long long> a;
  for (long long nAt = 0; nAt < nBytes; nAt += PLAN_BUFFER_SIZE) {
    a.push_back(nBytes - nAt < PLAN_BUFFER_SIZE ? nBytes - nAt : PLAN_BUFFER_SIZE);
  }
  return a;
}
#endif

#endif /* WRITE_RECORD_H */
