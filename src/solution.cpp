#include "solution.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <sunlinsol/sunlinsol_band.h>
#include <sunmatrix/sunmatrix_band.h>

int allocateSolution(unsigned long neq, int nThreads, N_Vector* y, N_Vector* ydot, N_Vector* id,
                     N_Vector* res, N_Vector* atolv, N_Vector* constraints, SUNContext context) {
    N_Vector* vectors[] = {y, ydot, id, res, atolv, constraints};
    for (int i = 0; i < 6; ++i) {
        *vectors[i] = N_VNew_OpenMP(static_cast<sunindextype>(neq), nThreads, context);
        if (!*vectors[i]) {
            std::puts("Allocation Failed!");
            return 1;
        }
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

namespace {

struct RowScaledBand {
    SUNLinearSolver band = nullptr;
    std::vector<double> rowScale;
};

RowScaledBand* contentOf(SUNLinearSolver S) { return static_cast<RowScaledBand*>(S->content); }

SUNLinearSolver_Type rowScaledType(SUNLinearSolver) { return SUNLINEARSOLVER_DIRECT; }

SUNLinearSolver_ID rowScaledId(SUNLinearSolver) { return SUNLINEARSOLVER_CUSTOM; }

int rowScaledInitialize(SUNLinearSolver S) { return SUNLinSolInitialize(contentOf(S)->band); }

// Divides every row by its largest magnitude inside the band, then factors.
int rowScaledSetup(SUNLinearSolver S, SUNMatrix A) {
    RowScaledBand* c = contentOf(S);
    const sunindextype n = SUNBandMatrix_Columns(A);
    const sunindextype mu = SUNBandMatrix_UpperBandwidth(A);
    const sunindextype ml = SUNBandMatrix_LowerBandwidth(A);
    std::vector<double>& scale = c->rowScale;
    scale.assign(static_cast<size_t>(n), 0.0);
    for (sunindextype j = 0; j < n; ++j) {
        const realtype* column = SUNBandMatrix_Column(A, j);
        for (sunindextype i = std::max<sunindextype>(0, j - mu); i <= std::min(n - 1, j + ml); ++i) {
            double& largest = scale[static_cast<size_t>(i)];
            largest = std::max(largest, std::fabs(SM_COLUMN_ELEMENT_B(column, i, j)));
        }
    }
    for (double& s : scale) s = s > 0.0 && std::isfinite(s) ? 1.0 / s : 1.0;
    for (sunindextype j = 0; j < n; ++j) {
        realtype* column = SUNBandMatrix_Column(A, j);
        for (sunindextype i = std::max<sunindextype>(0, j - mu); i <= std::min(n - 1, j + ml); ++i)
            SM_COLUMN_ELEMENT_B(column, i, j) *= scale[static_cast<size_t>(i)];
    }
    return SUNLinSolSetup(c->band, A);
}

int rowScaledSolve(SUNLinearSolver S, SUNMatrix A, N_Vector x, N_Vector b, realtype tol) {
    RowScaledBand* c = contentOf(S);
    const realtype* in = N_VGetArrayPointer(b);
    realtype* out = N_VGetArrayPointer(x);
    const size_t n = c->rowScale.size();
    for (size_t i = 0; i < n; ++i) out[i] = in[i] * c->rowScale[i];
    return SUNLinSolSolve(c->band, A, x, x, tol);
}

sunindextype rowScaledLastFlag(SUNLinearSolver S) { return SUNLinSolLastFlag(contentOf(S)->band); }

int rowScaledFree(SUNLinearSolver S) {
    if (!S) return 0;
    if (S->content) {
        SUNLinSolFree(contentOf(S)->band);
        delete contentOf(S);
        S->content = nullptr;
    }
    SUNLinSolFreeEmpty(S);
    return 0;
}

}  // namespace

SUNLinearSolver newRowScaledBandSolver(N_Vector y, SUNMatrix A, SUNContext context) {
    SUNLinearSolver band = SUNLinSol_Band(y, A, context);
    if (!band) return nullptr;
    SUNLinearSolver S = SUNLinSolNewEmpty(context);
    if (!S) {
        SUNLinSolFree(band);
        return nullptr;
    }
    S->ops->gettype = rowScaledType;
    S->ops->getid = rowScaledId;
    S->ops->initialize = rowScaledInitialize;
    S->ops->setup = rowScaledSetup;
    S->ops->solve = rowScaledSolve;
    S->ops->lastflag = rowScaledLastFlag;
    S->ops->free = rowScaledFree;
    RowScaledBand* content = new RowScaledBand;
    content->band = band;
    content->rowScale.assign(static_cast<size_t>(SUNBandMatrix_Columns(A)), 1.0);
    S->content = content;
    return S;
}
