// Cost of one residual evaluation and of one difference-quotient band Jacobian (3*nvar
// residual evaluations on one or two threads) for the two shipped examples on 100 and
// 200 points.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nvector/nvector_openmp.h>
#include <sunmatrix/sunmatrix_band.h>

#include "UserData.h"
#include "example_input.h"
#include "residue.h"
#include "solution.h"

namespace {

// The example's run set up on a non-adaptive grid of npts points, built in a scratch
// folder from the example's own files.
struct ExampleRun {
    UserDataTag* data = nullptr;
    N_Vector y = nullptr, ydot = nullptr, res = nullptr, id = nullptr;
    SUNContext context = nullptr;

    ExampleRun(const std::string& example, size_t npts) {
        const std::string source = std::string(SOURCE_DIR) + "/examples/" + example;
        std::string dir = "/tmp/solver_residue_bench_XXXXXX";
        if (!mkdtemp(&dir[0])) return;
        std::system(("cp '" + source + "'/* '" + dir + "'/").c_str());
        std::string input = setKey(readText(source + "/input.dat"), "basePts", std::to_string(npts));
        input = setKey(input, "adaptiveGrid", "0");
        input = setKey(input, "moveGrid", "0");
        input = setKey(input, "nThreads", "1");
        std::ofstream(dir + "/input.dat") << input;
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd) || chdir(dir.c_str()) != 0) return;
        // The set-up echoes every key; keep the benchmark report readable.
        std::fflush(stdout);
        const int console = dup(1), devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        FILE* file = std::fopen("input.dat", "r");
        data = allocateUserData(file);
        std::fclose(file);
        SUNContext_Create(nullptr, &context);
        if (data) {
            y = N_VNew_OpenMP(sunindextype(data->neq), 1, context);
            ydot = N_VNew_OpenMP(sunindextype(data->neq), 1, context);
            res = N_VNew_OpenMP(sunindextype(data->neq), 1, context);
            id = N_VNew_OpenMP(sunindextype(data->neq), 1, context);
            N_VConst(0.0, y);
            N_VConst(0.0, ydot);
            if (setInitialCondition(&y, &ydot, data) != 0) data = nullptr;
            else setAlgebraicVariables(&id, data, N_VGetArrayPointer_OpenMP(y));
        }
        std::fflush(stdout);
        dup2(console, 1);
        close(devnull);
        close(console);
        if (chdir(cwd) != 0) data = nullptr;
        std::system(("rm -rf '" + dir + "'").c_str());
    }
};

ExampleRun& example(const std::string& name, size_t npts) {
    static std::map<std::pair<std::string, size_t>, std::unique_ptr<ExampleRun>> runs;
    auto& run = runs[{name, npts}];
    if (!run) run = std::make_unique<ExampleRun>(name, npts);
    return *run;
}

const char* exampleName(int i) { return i == 0 ? "global-propane-heptane" : "krnara158"; }

void BM_Residual(benchmark::State& state) {
    ExampleRun& run = example(exampleName(int(state.range(0))), size_t(state.range(1)));
    if (!run.data) {
        state.SkipWithError("example set-up failed");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(residue(0.0, run.y, run.ydot, run.res, run.data));
    state.counters["nvar"] = double(run.data->nvar);
}

// The program's Jacobian (3*nvar residuals, column groups shared among threads), with
// error weights from the run's relative tolerance and an absolute tolerance of 1e-9.
void BM_BandJacobian(benchmark::State& state) {
    ExampleRun& run = example(exampleName(int(state.range(0))), size_t(state.range(1)));
    if (!run.data) {
        state.SkipWithError("example set-up failed");
        return;
    }
    const size_t neq = run.data->neq;
    const double* y = N_VGetArrayPointer_OpenMP(run.y);
    std::vector<double> weights(neq);
    for (size_t i = 0; i < neq; ++i) weights[i] = 1.0 / (run.data->relativeTolerance * std::fabs(y[i]) + 1e-9);
    run.data->nThreads = int(state.range(2));
    JacobianWorkers* workers = newJacobianWorkers(run.data, nullptr, nullptr, run.context);
    const sunindextype band = sunindextype(2 * run.data->nvar);
    SUNMatrix J = SUNBandMatrix(sunindextype(neq), band, band, run.context);
    residue(0.0, run.y, run.ydot, run.res, run.data);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            fillBandJacobian(workers, run.data, 0.0, 1e6, 1e-6, weights.data(), run.y, run.ydot, run.res, J));
    state.counters["residuals"] = double(jacobianColumnGroups(run.data));
    SUNMatDestroy(J);
    freeJacobianWorkers(workers);
}

BENCHMARK(BM_Residual)->ArgsProduct({{0, 1}, {100, 200}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandJacobian)->ArgsProduct({{0, 1}, {100, 200}, {1, 2}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
