/*
** test_alloc.cpp - an export takes no heap memory at all.
**
** Counts every allocation and release the process makes while an export
** runs. In plain builds this program replaces the malloc family with
** counting wrappers over glibc's own allocator (__libc_malloc and kin);
** under AddressSanitizer or ThreadSanitizer, which own malloc, it counts
** through the sanitizer's malloc and free hooks instead. It is a program of
** its own so the replacement touches no other test.
*/
#include <gtest/gtest.h>

#include <errno.h>

#include <atomic>

#include "test_util.h"

#if defined(__has_feature)
#  if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#    define BRIVANTO_SANITIZER_MALLOC 1
#  endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#  define BRIVANTO_SANITIZER_MALLOC 1
#endif

namespace {

/* Nonzero while allocations are counted, and the counts so far. */
std::atomic<int> gCounting{0};
std::atomic<long> gAllocs{0};
std::atomic<long> gFrees{0};

/* Counts one allocation if counting. */
void CountAlloc(void) {
  if (gCounting.load(std::memory_order_relaxed)) gAllocs++;
}

/* Counts one release of a block if counting. */
void CountFree(const volatile void *p) {
  if (p && gCounting.load(std::memory_order_relaxed)) gFrees++;
}

}  // namespace

#if defined(BRIVANTO_SANITIZER_MALLOC)

extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*xMalloc)(const volatile void *, size_t), void (*xFree)(const volatile void *));

namespace {

/* The sanitizer's allocation hook. */
void OnMalloc(const volatile void *p, size_t n) {
  (void)p;
  (void)n;
  CountAlloc();
}

/* Installs the hooks before any test runs. */
const int gHooked = __sanitizer_install_malloc_and_free_hooks(OnMalloc, CountFree);

const char kMethod[] = "sanitizer malloc and free hooks";

}  // namespace

#else

extern "C" {
void *__libc_malloc(size_t n);
void *__libc_calloc(size_t n, size_t nSize);
void *__libc_realloc(void *p, size_t n);
void *__libc_memalign(size_t nAlign, size_t n);
void __libc_free(void *p);

/* Counting malloc over glibc's. */
void *malloc(size_t n) {
  CountAlloc();
  return __libc_malloc(n);
}

/* Counting calloc over glibc's. */
void *calloc(size_t n, size_t nSize) {
  CountAlloc();
  return __libc_calloc(n, nSize);
}

/* Counting realloc over glibc's: a new block and the release of the old. */
void *realloc(void *p, size_t n) {
  CountAlloc();
  CountFree(p);
  return __libc_realloc(p, n);
}

/* Counting memalign over glibc's. */
void *memalign(size_t nAlign, size_t n) {
  CountAlloc();
  return __libc_memalign(nAlign, n);
}

/* Counting aligned_alloc over glibc's memalign. */
void *aligned_alloc(size_t nAlign, size_t n) {
  CountAlloc();
  return __libc_memalign(nAlign, n);
}

/* Counting posix_memalign over glibc's memalign. */
int posix_memalign(void **pp, size_t nAlign, size_t n) {
  if (nAlign < sizeof(void *) || (nAlign & (nAlign - 1)) != 0) return EINVAL;
  CountAlloc();
  void *p = __libc_memalign(nAlign, n);
  if (!p) return ENOMEM;
  *pp = p;
  return 0;
}

/* Counting free over glibc's. */
void free(void *p) {
  CountFree(p);
  __libc_free(p);
}
}  // extern "C"

namespace {
const int gHooked = 0;
const char kMethod[] = "replaced malloc family";
}  // namespace

#endif

namespace {

/* Allocations and releases counted over one call. */
struct tCounts {
  long nAlloc;
  long nFree;
  bool operator==(const tCounts &o) const { return nAlloc == o.nAlloc && nFree == o.nFree; }
};

/* Prints counts in test messages. */
std::ostream &operator<<(std::ostream &os, const tCounts &c) {
  return os << c.nAlloc << " allocations, " << c.nFree << " releases";
}

/* Returns the allocations and releases made while fn runs. */
template <typename Fn>
tCounts Count(Fn fn) {
  gAllocs = 0;
  gFrees = 0;
  gCounting = 1;
  fn();
  gCounting = 0;
  return {gAllocs.load(), gFrees.load()};
}

/* malloc and free through pointers the compiler cannot see through, so a
** pair of calls is not optimised away. */
void *(*volatile xMalloc)(size_t) = malloc;
void (*volatile xFree)(void *) = free;

/* Returns a plan of nItem items; with isExtreme each item is one of the
** out-of-range plan's (test_values.h: every real one that formats at great
** length or not as a number at all), in turn, its Id and Name with no
** NUL. */
std::vector<tPlanRec> Plan(int nItem, bool isExtreme) {
  const std::vector<tPlanRec> aExtreme = ExtremePlan();
  std::vector<tPlanRec> a;
  for (int i = 0; i < nItem; i++) {
    tPlanRec Rec = MakeRec(i % 3 == 2 ? 7 : ID_VOR, "WP", "NAME", 47.45, -122.3, 1000.0 + i);
    if (isExtreme) {
      Rec = aExtreme[(size_t)i % aExtreme.size()];
      memset(Rec.Id, 'I', sizeof(Rec.Id));
      memset(Rec.Name, 'M', sizeof(Rec.Name));
    }
    a.push_back(Rec);
  }
  return a;
}

TEST(NoHeap, TheCounterSeesAllocations) {
  (void)gHooked;
  tCounts c = Count([] { xFree(xMalloc(16)); });
  EXPECT_EQ((tCounts{1, 1}), c) << "counting by " << kMethod;
  void *(*volatile xCalloc)(size_t, size_t) = calloc;
  c = Count([xCalloc] { xFree(xCalloc(4, 100)); });
  EXPECT_EQ((tCounts{1, 1}), c) << "counting by " << kMethod;
}

TEST(NoHeap, ExportTakesNothing) {
  /* The whole export, its file's open, writes and close included: not one
  ** allocation or release, at every plan size and with values that
  ** format at great length. */
  std::string zPath = TestPath("alloc.pln");
  for (bool isExtreme : {false, true}) {
    for (int nItem : {1, 100, 10000}) {
      SetPlan(Plan(nItem, isExtreme));
      int32_t r = 0;
      tCounts c = Count([&] { r = ExportPlan(zPath.c_str()); });
      ASSERT_EQ(1, r);
      EXPECT_EQ((tCounts{0, 0}), c) << nItem << " items" << (isExtreme ? ", extreme values" : "")
                                    << "; counting by " << kMethod;
    }
  }
}

TEST(NoHeap, DumpTakesNothingFromAnOpenStream) {
  std::string zPath = TestPath("alloc_dump.txt");
  FILE *out = fopen(zPath.c_str(), "w");
  ASSERT_NE(nullptr, out);
  fputs("x\n", out);  /* the stream takes its buffer now */
  fflush(out);
  std::vector<tPlanRec> aPlan = Plan(600, true);
  EXPECT_EQ((tCounts{0, 0}), Count([out, &aPlan] {
              for (const tPlanRec &Rec : aPlan) DebugPlanRecord(out, &Rec);
            }));
  fclose(out);
}

TEST(NoHeap, RefusedExportTakesNothing) {
  /* A refused plan, and a path that cannot be opened. */
  std::string zPath = TestPath("alloc_refused.pln");
  std::string zMissing = TestPath("no_such_folder/alloc.pln");
  int32_t r = 1;
  FlsuppSetPlan(nullptr, 0);
  EXPECT_EQ((tCounts{0, 0}), Count([&r, &zPath] { r = ExportPlan(zPath.c_str()); }));
  EXPECT_EQ(0, r);
  SetPlan(Plan(10, false));
  r = 1;
  EXPECT_EQ((tCounts{0, 0}), Count([&r, &zMissing] { r = ExportPlan(zMissing.c_str()); }));
  EXPECT_EQ(0, r);
}

}  // namespace
