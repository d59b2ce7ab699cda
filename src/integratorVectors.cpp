#include "integratorVectors.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

double* dataOf(N_Vector v) { return N_VGetArrayPointer(v); }
sunindextype lengthOf(N_Vector v) { return N_VGetLength(v); }

void linearSum(realtype a, N_Vector x, realtype b, N_Vector y, N_Vector z) {
    const double *xd = dataOf(x), *yd = dataOf(y);
    double* zd = dataOf(z);
    for (sunindextype i = 0, n = lengthOf(z); i < n; ++i) zd[i] = a * xd[i] + b * yd[i];
}

void constant(realtype c, N_Vector z) { std::fill(dataOf(z), dataOf(z) + lengthOf(z), c); }

void product(N_Vector x, N_Vector y, N_Vector z) {
    const double *xd = dataOf(x), *yd = dataOf(y);
    double* zd = dataOf(z);
    for (sunindextype i = 0, n = lengthOf(z); i < n; ++i) zd[i] = xd[i] * yd[i];
}

void quotient(N_Vector x, N_Vector y, N_Vector z) {
    const double *xd = dataOf(x), *yd = dataOf(y);
    double* zd = dataOf(z);
    for (sunindextype i = 0, n = lengthOf(z); i < n; ++i) zd[i] = xd[i] / yd[i];
}

void scale(realtype c, N_Vector x, N_Vector z) {
    const double* xd = dataOf(x);
    double* zd = dataOf(z);
    for (sunindextype i = 0, n = lengthOf(z); i < n; ++i) zd[i] = c * xd[i];
}

void absolute(N_Vector x, N_Vector z) {
    const double* xd = dataOf(x);
    double* zd = dataOf(z);
    for (sunindextype i = 0, n = lengthOf(z); i < n; ++i) zd[i] = std::fabs(xd[i]);
}

void inverse(N_Vector x, N_Vector z) {
    const double* xd = dataOf(x);
    double* zd = dataOf(z);
    for (sunindextype i = 0, n = lengthOf(z); i < n; ++i) zd[i] = 1.0 / xd[i];
}

void addConstant(N_Vector x, realtype b, N_Vector z) {
    const double* xd = dataOf(x);
    double* zd = dataOf(z);
    for (sunindextype i = 0, n = lengthOf(z); i < n; ++i) zd[i] = xd[i] + b;
}

realtype weightedRmsNorm(N_Vector x, N_Vector w) {
    const double *xd = dataOf(x), *wd = dataOf(w);
    const sunindextype n = lengthOf(x);
    double sum = 0.0;
    for (sunindextype i = 0; i < n; ++i) {
        const double p = xd[i] * wd[i];
        sum += p * p;
    }
    return std::sqrt(sum / double(n));
}

// Over the entries whose id is positive, divided by the whole length.
realtype weightedRmsNormMask(N_Vector x, N_Vector w, N_Vector id) {
    const double *xd = dataOf(x), *wd = dataOf(w), *idd = dataOf(id);
    const sunindextype n = lengthOf(x);
    double sum = 0.0;
    for (sunindextype i = 0; i < n; ++i) {
        const double p = idd[i] > 0.0 ? xd[i] * wd[i] : 0.0;
        sum += p * p;
    }
    return std::sqrt(sum / double(n));
}

realtype maxNorm(N_Vector x) {
    const double* xd = dataOf(x);
    double largest = 0.0;
    for (sunindextype i = 0, n = lengthOf(x); i < n; ++i) largest = std::max(largest, std::fabs(xd[i]));
    return largest;
}

realtype minimum(N_Vector x) {
    const double* xd = dataOf(x);
    double least = xd[0];
    for (sunindextype i = 1, n = lengthOf(x); i < n; ++i) least = std::min(least, xd[i]);
    return least;
}

// z_i = 1 where |x_i| >= c, else 0.
void compare(realtype c, N_Vector x, N_Vector z) {
    const double* xd = dataOf(x);
    double* zd = dataOf(z);
    for (sunindextype i = 0, n = lengthOf(z); i < n; ++i) zd[i] = std::fabs(xd[i]) >= c ? 1.0 : 0.0;
}

// z_i = 1 / x_i where x_i is not zero; false when some x_i is (its z_i is left as it was).
booleantype inverseTest(N_Vector x, N_Vector z) {
    const double* xd = dataOf(x);
    double* zd = dataOf(z);
    bool allNonzero = true;
    for (sunindextype i = 0, n = lengthOf(z); i < n; ++i) {
        if (xd[i] == 0.0)
            allNonzero = false;
        else
            zd[i] = 1.0 / xd[i];
    }
    return allNonzero ? SUNTRUE : SUNFALSE;
}

// m_i = 1 where x_i breaks its constraint c_i (2: > 0, 1: >= 0, -1: <= 0, -2: < 0,
// 0: none), else 0; true when none is broken.
booleantype constraintMask(N_Vector c, N_Vector x, N_Vector m) {
    const double *cd = dataOf(c), *xd = dataOf(x);
    double* md = dataOf(m);
    bool allMet = true;
    for (sunindextype i = 0, n = lengthOf(x); i < n; ++i) {
        const double k = cd[i], v = xd[i];
        const bool broken = (k == 2.0 && v <= 0.0) || (k == 1.0 && v < 0.0) || (k == -1.0 && v > 0.0) ||
                            (k == -2.0 && v >= 0.0);
        md[i] = broken ? 1.0 : 0.0;
        allMet = allMet && !broken;
    }
    return allMet ? SUNTRUE : SUNFALSE;
}

// The least num_i / denom_i over the nonzero denominators (the largest double if none).
realtype minimumQuotient(N_Vector num, N_Vector denom) {
    const double *nd = dataOf(num), *dd = dataOf(denom);
    double least = DBL_MAX;
    for (sunindextype i = 0, n = lengthOf(num); i < n; ++i)
        if (dd[i] != 0.0) least = std::min(least, nd[i] / dd[i]);
    return least;
}

// z = sum of c_k X_k in one pass (z may be one of the X_k).
int linearCombination(int count, realtype* c, N_Vector* X, N_Vector z) {
    double* zd = dataOf(z);
    for (sunindextype i = 0, n = lengthOf(z); i < n; ++i) {
        double sum = c[0] * dataOf(X[0])[i];
        for (int k = 1; k < count; ++k) sum += c[k] * dataOf(X[k])[i];
        zd[i] = sum;
    }
    return 0;
}

// Z_k = a_k x + Y_k.
int scaleAddMulti(int count, realtype* a, N_Vector x, N_Vector* Y, N_Vector* Z) {
    const double* xd = dataOf(x);
    for (int k = 0; k < count; ++k) {
        const double* yd = dataOf(Y[k]);
        double* zd = dataOf(Z[k]);
        for (sunindextype i = 0, n = lengthOf(x); i < n; ++i) zd[i] = a[k] * xd[i] + yd[i];
    }
    return 0;
}

}  // namespace

void useIntegratorKernels(N_Vector v) {
    N_Vector_Ops ops = v->ops;
    ops->nvlinearsum = linearSum;
    ops->nvconst = constant;
    ops->nvprod = product;
    ops->nvdiv = quotient;
    ops->nvscale = scale;
    ops->nvabs = absolute;
    ops->nvinv = inverse;
    ops->nvaddconst = addConstant;
    ops->nvwrmsnorm = weightedRmsNorm;
    ops->nvwrmsnormmask = weightedRmsNormMask;
    ops->nvmaxnorm = maxNorm;
    ops->nvmin = minimum;
    ops->nvcompare = compare;
    ops->nvinvtest = inverseTest;
    ops->nvconstrmask = constraintMask;
    ops->nvminquotient = minimumQuotient;
    ops->nvlinearcombination = linearCombination;
    ops->nvscaleaddmulti = scaleAddMulti;
}
