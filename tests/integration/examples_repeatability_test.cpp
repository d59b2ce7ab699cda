// A run on several threads repeats itself exactly: the threads share the Jacobian's
// column groups, the residual's gas evaluations and the Newton solver, and none of
// them may leave the result to the timing of the threads (a liquid property computed
// from one thread's warm start or another's, sums of thread shares added in a
// changing order).
#include <string>

#include <gtest/gtest.h>

#include "example_runs.h"

namespace {

const std::string kExample = std::string(SOURCE_DIR) + "/examples/global-propane-heptane";

// The one-step example on four threads through its first re-centring of the grid and
// its ignition (0.41 and 0.68 ms), three times; the well-mixed droplet as well, whose
// liquid columns meet new liquid states in every Jacobian.
TEST(ExamplesRepeatability, RunsOnFourThreadsRepeatThemselvesBitForBit) {
    for (const char* liquidModel : {"lumped", "wellMixed"}) {
        std::string input = readFile(kExample + "/input.dat");
        input = withKey(withKey(input, "finalTime", "8e-4"), "nThreads", "4") + "liquidModel=" + liquidModel + "\n";
        std::string first;
        for (int run = 0; run < 3; ++run) {
            const ExampleRun example(kExample, "dropletNonIdeal", input);
            ASSERT_TRUE(example.succeeded()) << example.consoleTail();
            const std::string output = readFile(example.dir + "/output.dat") + readFile(example.dir + "/history.dat");
            ASSERT_GT(output.size(), 10000u);
            if (run == 0)
                first = output;
            else
                EXPECT_TRUE(output == first) << liquidModel << ": run " << run + 1 << " differs from the first";
        }
    }
}

}  // namespace
