/*
** test_threads.cpp - ExportPlan from several threads at once (POSIX only):
** concurrent exports to different files must each give the whole file,
** and ModuleSpec its texts; the tsan preset runs this under
** ThreadSanitizer.
*/
#include <gtest/gtest.h>

#include <string.h>

#include <thread>

#include "test_util.h"

namespace {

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
