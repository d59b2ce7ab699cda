// The vector operations the integrator runs between its calls to the residual and the
// linear solver: predictor, corrector updates, error weights and norms, constraint
// checks. On a detailed mechanism a state has over ten thousand unknowns and a step
// runs a few dozen of these operations; the shipped vector library takes several times
// longer over them than plain loops do (a weighted RMS norm of 12 636 values: about
// 95 microseconds against 12), and they run on one thread, between the threaded parts.
#pragma once

#include <sundials/sundials_nvector.h>

// Gives v (and every vector cloned from it afterwards) this file's single-thread
// kernels for the operations the integrator uses. v is an OpenMP vector of the shipped
// library; its other operations stay as they are.
void useIntegratorKernels(N_Vector v);
