// The six integrator vectors of the run (OpenMP vectors of length neq) and the linear
// solver of the Newton iteration.
#pragma once

#include <nvector/nvector_openmp.h>
#include <sundials/sundials_context.h>
#include <sundials/sundials_linearsolver.h>
#include <sundials/sundials_matrix.h>

// Creates six vectors of length neq with nThreads threads, in argument order; the
// fourth starts at 1.0, the others at 0.0. Returns 0, or 1 after "Allocation Failed!"
// (vectors created before the failure stay allocated, the others are untouched).
int allocateSolution(unsigned long neq, int nThreads, N_Vector* y, N_Vector* ydot, N_Vector* id,
                     N_Vector* res, N_Vector* atolv, N_Vector* constraints, SUNContext context);

// Destroys every vector that is not null, one line each, then an empty line.
void freeSolution(N_Vector* y, N_Vector* ydot, N_Vector* res, N_Vector* id, N_Vector* atolv,
                  N_Vector* constraints);

// Band LU solver (SUNLinSol_Band) that first scales every row of the iteration matrix
// to a largest entry of one, and the right-hand side with it. The unknowns of a point
// differ by up to twenty orders of magnitude in size and in the size of their
// coefficients (the evaporation rate beside the temperature and pressure), and
// partial pivoting on the raw rows loses the small rows entirely: the Newton
// corrections of the algebraic unknowns at the surface then stall the integrator.
// Scaling rows leaves the solution unchanged in exact arithmetic. Returns null when
// y or A cannot serve a band solver.
SUNLinearSolver newRowScaledBandSolver(N_Vector y, SUNMatrix A, SUNContext context);
