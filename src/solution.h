// The six integrator vectors of the run (OpenMP vectors of length neq) and the
// Jacobian of the Newton iteration.
#pragma once

#include <nvector/nvector_openmp.h>
#include <sundials/sundials_context.h>
#include <sundials/sundials_linearsolver.h>
#include <sundials/sundials_matrix.h>

struct UserDataTag;
struct JacobianWorkers;

// Creates six vectors of length neq with nThreads threads, in argument order; the
// fourth starts at 1.0, the others at 0.0. Returns 0, or 1 after "Allocation Failed!"
// (vectors created before the failure stay allocated, the others are untouched).
int allocateSolution(unsigned long neq, int nThreads, N_Vector* y, N_Vector* ydot, N_Vector* id,
                     N_Vector* res, N_Vector* atolv, N_Vector* constraints, SUNContext context);

// Destroys every vector that is not null, one line each, then an empty line.
void freeSolution(N_Vector* y, N_Vector* ydot, N_Vector* res, N_Vector* id, N_Vector* atolv,
                  N_Vector* constraints);

// Difference-quotient Jacobian J = dF/dy + cj dF/dy' of the residual, with the
// increments of the integrator's own difference quotients, into a block-tridiagonal
// matrix (blockTridiagonalSolver.h). The residual of a point reads only its two
// neighbours, so the columns of one unknown at every third point are perturbed
// together: 3*nvar residual evaluations fill the matrix, shared among nThreads
// threads, each with its own copy of the gas and transport objects.
//
// Creates the per-thread objects for the record, or returns null after a message;
// idaMem is the integrator whose step size and error weights set the increments
// (null when only fillJacobian is called), constraints its constraint vector
// (null for none).
JacobianWorkers* newJacobianWorkers(const UserDataTag* data, void* idaMem, N_Vector constraints,
                                    SUNContext context);
void freeJacobianWorkers(JacobianWorkers* workers);
// Fills J for step size h and error weights weights at (t, y, yp); returns 0 or the
// first failing residual's value. The base residual is evaluated once more here and
// keeps its gas evaluations: each group recomputes only those of the points it
// perturbs and of their faces (gasEvaluations.h), so the matrix is the same as with
// full residuals, at about half their cost.
int fillJacobian(JacobianWorkers* workers, const UserDataTag* data, realtype t, realtype cj, realtype h,
                 const realtype* weights, N_Vector y, N_Vector yp, SUNMatrix J);
// The Jacobian routine handed to the integrator (IDALsJacFn); user_data is the record,
// whose jacobianWorkers must be set. The integrator's residual r is not needed.
int blockJacobian(realtype t, realtype cj, N_Vector y, N_Vector yp, N_Vector r, SUNMatrix J,
                  void* user_data, N_Vector tmp1, N_Vector tmp2, N_Vector tmp3);
// The residual with its gas-phase evaluations (every point's kinetics and
// thermodynamics, every face's transport) shared among the record's nThreads threads,
// each with its own gas and transport objects; the rest, on this thread. The same
// residual as residue's to the last bit. user_data's jacobianWorkers must be set.
int residueOnThreads(realtype t, N_Vector y, N_Vector yp, N_Vector res, UserDataTag* data);
// Residual evaluations per Jacobian: one per group of columns, 3*nvar.
size_t jacobianColumnGroups(const UserDataTag* data);
