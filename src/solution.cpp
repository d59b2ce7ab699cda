#include "solution.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <ida/ida.h>
#include <omp.h>

#include "UserData.h"
#include "blockTridiagonalSolver.h"
#include "gasEvaluations.h"
#include "integratorVectors.h"
#include "residue.h"

int allocateSolution(unsigned long neq, int nThreads, N_Vector* y, N_Vector* ydot, N_Vector* id,
                     N_Vector* res, N_Vector* atolv, N_Vector* constraints, SUNContext context) {
    N_Vector* vectors[] = {y, ydot, id, res, atolv, constraints};
    for (int i = 0; i < 6; ++i) {
        *vectors[i] = N_VNew_OpenMP(static_cast<sunindextype>(neq), nThreads, context);
        if (!*vectors[i]) {
            std::puts("Allocation Failed!");
            return 1;
        }
        useIntegratorKernels(*vectors[i]);
        N_VConst(i == 3 ? 1.0 : 0.0, *vectors[i]);
    }
    return 0;
}

void freeSolution(N_Vector* y, N_Vector* ydot, N_Vector* res, N_Vector* id, N_Vector* atolv,
                  N_Vector* constraints) {
    struct Named {
        N_Vector* vector;
        const char* message;
    };
    const Named vectors[] = {{y, "y Destroyed!"},         {ydot, "ydot Destroyed!"},
                             {res, "res Destroyed!"},     {id, "id Destroyed!"},
                             {atolv, "atolv Destroyed!"}, {constraints, "constraints Destroyed!"}};
    for (const Named& named : vectors) {
        if (*named.vector) {
            N_VDestroy_OpenMP(*named.vector);
            std::puts(named.message);
        }
    }
    std::puts("\n");
}

// ---------------------------------------------------------------- Jacobian

struct JacobianWorkers {
    struct Worker {
        std::unique_ptr<gaschem::IdealGasMix> gas;
        std::unique_ptr<gaschem::Transport> trans;
        UserDataTag data;  // the run record with this worker's gas and transport
        N_Vector y = nullptr, yp = nullptr, r = nullptr;
    };
    void* idaMem = nullptr;
    N_Vector constraints = nullptr;
    N_Vector weights = nullptr;
    N_Vector baseResidual = nullptr;
    GasEvaluations base;      // of the base residual, shared read-only by the workers
    GasEvaluations residual;  // of the integrator's own residual calls
    std::vector<Worker> workers;
};

JacobianWorkers* newJacobianWorkers(const UserDataTag* data, void* idaMem, N_Vector constraints,
                                    SUNContext context) {
    auto jacobian = std::make_unique<JacobianWorkers>();
    jacobian->idaMem = idaMem;
    jacobian->constraints = constraints;
    const sunindextype neq = static_cast<sunindextype>(data->neq);
    jacobian->workers.resize(static_cast<size_t>(std::max(1, data->nThreads)));
    try {
        jacobian->weights = N_VNew_OpenMP(neq, 1, context);
        jacobian->baseResidual = N_VNew_OpenMP(neq, 1, context);
        if (!jacobian->weights || !jacobian->baseResidual) throw std::bad_alloc();
        for (JacobianWorkers::Worker& w : jacobian->workers) {
            w.gas = data->gas->clone();
            w.trans.reset(gaschem::newTransportMgr(data->trans->transportModel(), w.gas.get(), 0, 1));
            w.y = N_VNew_OpenMP(neq, 1, context);
            w.yp = N_VNew_OpenMP(neq, 1, context);
            w.r = N_VNew_OpenMP(neq, 1, context);
            if (!w.y || !w.yp || !w.r) throw std::bad_alloc();
        }
    } catch (const std::exception&) {
        std::puts("Allocation Failed!");
        freeJacobianWorkers(jacobian.release());
        return nullptr;
    }
    return jacobian.release();
}

void freeJacobianWorkers(JacobianWorkers* jacobian) {
    if (!jacobian) return;
    for (JacobianWorkers::Worker& w : jacobian->workers) {
        for (N_Vector v : {w.y, w.yp, w.r})
            if (v) N_VDestroy(v);
    }
    for (N_Vector v : {jacobian->weights, jacobian->baseResidual})
        if (v) N_VDestroy(v);
    delete jacobian;
}

namespace {

// The workers' records: the run record with each worker's gas and transport.
void prepareWorkers(JacobianWorkers* jacobian, const UserDataTag* data) {
    for (JacobianWorkers::Worker& w : jacobian->workers) {
        w.data = *data;
        w.data.gas = w.gas.get();
        w.data.trans = w.trans.get();
    }
}

// Every point's and face's gas evaluations of y into the record, shared among the
// workers. Returns 0, or 1 when the gas library cannot evaluate a state.
int recordGasOnThreads(JacobianWorkers* jacobian, const double* y, GasEvaluations& record) {
    const int points = static_cast<int>(jacobian->workers.front().data.npts);
    int failed = 0;
#pragma omp parallel for schedule(dynamic) num_threads(static_cast<int>(jacobian->workers.size()))
    for (int task = 0; task < 2 * points - 1; ++task) {
        UserDataTag* data = &jacobian->workers[static_cast<size_t>(omp_get_thread_num())].data;
        try {
            if (task < points)
                recordPointGas(data, y, static_cast<size_t>(task) + 1, record);
            else
                recordFaceGas(data, y, static_cast<size_t>(task - points) + 1, record);
        } catch (const gaschem::GasError&) {
#pragma omp atomic write
            failed = 1;
        }
    }
    return failed;
}

}  // namespace

int residueOnThreads(realtype t, N_Vector y, N_Vector yp, N_Vector res, UserDataTag* data) {
    JacobianWorkers* jacobian = data->jacobianWorkers;
    prepareWorkers(jacobian, data);
    jacobian->residual.size(data->npts, data->nsp, false);
    if (recordGasOnThreads(jacobian, N_VGetArrayPointer(y), jacobian->residual) != 0) return 1;
    return residueReusing(t, y, yp, res, data, GasReuse::all(&jacobian->residual));
}

int fillJacobian(JacobianWorkers* jacobian, const UserDataTag* data, realtype t, realtype cj, realtype h,
                 const realtype* weights, N_Vector y, N_Vector yp, SUNMatrix J) {
    const size_t nvar = data->nvar, npts = data->npts, neq = data->neq;
    const realtype* constraint = jacobian->constraints ? N_VGetArrayPointer(jacobian->constraints) : nullptr;
    const realtype* y0 = N_VGetArrayPointer(y);
    const realtype* yp0 = N_VGetArrayPointer(yp);
    const realtype* r0 = N_VGetArrayPointer(jacobian->baseResidual);
    const double srur = std::sqrt(UNIT_ROUNDOFF);

    // The integrator's increment for unknown c: about sqrt(roundoff) in relative terms,
    // at least one unit of its error weight, signed along h y', and away from a
    // constraint's forbidden side.
    auto increment = [&](size_t c) {
        double inc = std::max(srur * std::max(std::fabs(y0[c]), std::fabs(h * yp0[c])), 1.0 / weights[c]);
        if (h * yp0[c] < 0.0) inc = -inc;
        inc = (y0[c] + inc) - y0[c];
        const double k = constraint ? constraint[c] : 0.0;
        if ((std::fabs(k) == 1.0 && (y0[c] + inc) * k < 0.0) || (std::fabs(k) == 2.0 && (y0[c] + inc) * k <= 0.0))
            inc = -inc;
        return inc;
    };

    // The groups below write every entry of the three blocks of every column, so J is
    // not cleared first (the integrator has done that already).
    prepareWorkers(jacobian, data);
    // The base residual, its gas evaluations kept for the groups and shared among the
    // threads. With a mixture-averaged model they include the diffusion coefficient of
    // every species, which the perturbed residuals freeze; the multicomponent models
    // are evaluated in full.
    jacobian->base.size(npts, data->nsp, data->trans->hasMixDiffCoeffs());
    if (recordGasOnThreads(jacobian, y0, jacobian->base) != 0) return 1;
    const int baseFlag = residueReusing(t, y, yp, jacobian->baseResidual, &jacobian->workers.front().data,
                                        GasReuse::all(&jacobian->base));
    if (baseFlag != 0) return baseFlag;
    // One group: the columns of one unknown at every third point from point `first`.
    auto evaluateGroup = [&](int g, JacobianWorkers::Worker& w) {
        realtype* yw = N_VGetArrayPointer(w.y);
        realtype* ypw = N_VGetArrayPointer(w.yp);
        const realtype* rw = N_VGetArrayPointer(w.r);
        std::copy(y0, y0 + neq, yw);
        std::copy(yp0, yp0 + neq, ypw);
        const size_t unknown = static_cast<size_t>(g) % nvar, first = static_cast<size_t>(g) / nvar;
        for (size_t p = first; p < npts; p += 3) {
            const size_t c = p * nvar + unknown;
            const double inc = increment(c);
            yw[c] += inc;
            ypw[c] += cj * inc;
        }
        const bool gasStatesUnchanged =
            unknown == data->nm || (data->liquidModel == wellMixedLiquid && unknown >= data->nl);
        const int flag =
            residueReusing(t, w.y, w.yp, w.r, &w.data, {&jacobian->base, first + 1, gasStatesUnchanged});
        if (flag != 0) return flag;
        // Column c touches the rows of its own point and of the two neighbours only:
        // one column of each of the three blocks of column point p.
        for (size_t p = first; p < npts; p += 3) {
            const size_t c = p * nvar + unknown;
            const double inc = yw[c] - y0[c];
            for (size_t q = (p == 0 ? 0 : p - 1); q < std::min(npts, p + 2); ++q) {
                double* column = blockTridiagonalBlock(J, q, p) + unknown * nvar;
                for (size_t r = 0; r < nvar; ++r) column[r] = (rw[q * nvar + r] - r0[q * nvar + r]) / inc;
            }
        }
        return 0;
    };

    // The surface temperature and pressure columns (groups nt and np, from point 1), and
    // with the well-mixed liquid those of its masses, are the only ones that meet new
    // liquid states. They go first, on this thread, so that the shared liquid memo is
    // filled in the same order whatever the thread timing, and a run repeats itself
    // exactly.
    const int groups = static_cast<int>(jacobianColumnGroups(data));
    std::vector<int> liquidGroups = {static_cast<int>(data->nt), static_cast<int>(data->np)};
    if (data->liquidModel == wellMixedLiquid)
        for (size_t i = 0; i < 2; ++i) liquidGroups.push_back(static_cast<int>(data->nl + i));
    int status = 0;
    for (int g : liquidGroups) {
        const int flag = evaluateGroup(g, jacobian->workers.front());
        if (flag != 0) return flag;
    }
    // Every other group meets the liquid of the base state, and the liquid groups may
    // have pushed it out of the memo: a thread would then compute it again from its own
    // warm start, and the last bits would depend on the timing. The base residual once
    // more on this thread (all gas evaluations recorded) puts it back first.
    const int againFlag = residueReusing(t, y, yp, jacobian->baseResidual, &jacobian->workers.front().data,
                                         GasReuse::all(&jacobian->base));
    if (againFlag != 0) return againFlag;
#pragma omp parallel for schedule(static) num_threads(static_cast<int>(jacobian->workers.size()))
    for (int g = 0; g < groups; ++g) {
        if (std::find(liquidGroups.begin(), liquidGroups.end(), g) != liquidGroups.end()) continue;
        const int flag = evaluateGroup(g, jacobian->workers[static_cast<size_t>(omp_get_thread_num())]);
        if (flag != 0) {
#pragma omp critical(jacobianStatus)
            status = status < 0 ? status : flag;
        }
    }
    return status;
}

int blockJacobian(realtype t, realtype cj, N_Vector y, N_Vector yp, N_Vector, SUNMatrix J, void* user_data,
                  N_Vector, N_Vector, N_Vector) {
    const UserDataTag* data = static_cast<UserDataTag*>(user_data);
    JacobianWorkers* jacobian = data->jacobianWorkers;
    realtype h = 0.0;
    IDAGetCurrentStep(jacobian->idaMem, &h);
    IDAGetErrWeights(jacobian->idaMem, jacobian->weights);
    return fillJacobian(jacobian, data, t, cj, h, N_VGetArrayPointer(jacobian->weights), y, yp, J);
}

size_t jacobianColumnGroups(const UserDataTag* data) { return 3 * data->nvar; }
