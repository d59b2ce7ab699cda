// The Newton matrix of the run and its direct solver. A point's equations read only
// the point and its two neighbours, so the iteration matrix is block-tridiagonal with
// dense nvar x nvar blocks: point i's block row holds the blocks of columns i - 1, i
// and i + 1. The matrix stores just those blocks, and the solver factors it by block
// elimination with dense LAPACK kernels, on one thread or shared by several.
#pragma once

#include <cstddef>

#include <sundials/sundials_context.h>
#include <sundials/sundials_linearsolver.h>
#include <sundials/sundials_matrix.h>

// Matrix of npts x npts blocks of nvar x nvar, all zero; null when out of memory.
// Clearing it takes `threads` OpenMP threads.
SUNMatrix newBlockTridiagonalMatrix(size_t npts, size_t nvar, SUNContext context, int threads = 1);
size_t blockTridiagonalPoints(SUNMatrix A);
size_t blockTridiagonalBlockSize(SUNMatrix A);
// The block of rows of point rowPoint and columns of point columnPoint, nvar x nvar
// in column-major order (element (r, c) at [c * nvar + r]); null unless the two
// points are the same or neighbours.
double* blockTridiagonalBlock(SUNMatrix A, size_t rowPoint, size_t columnPoint);

// Direct solver for a matrix of newBlockTridiagonalMatrix. The setup first scales
// every row to a largest entry of one (the right-hand side follows in the solve): the
// unknowns of a point differ by up to twenty orders of magnitude in size and in the
// size of their coefficients (the evaporation rate beside temperature and pressure),
// and partial pivoting on the raw rows loses the small rows entirely; the Newton
// corrections of the surface unknowns then stall the integrator. Scaling rows leaves
// the solution unchanged in exact arithmetic. The factorisation pivots inside each
// diagonal block; a singular block is a recoverable failure (a positive return, the
// integrator cuts its step). The matrix is overwritten by its factors. Null when A is
// not a block-tridiagonal matrix or memory runs out.
//
// On one thread the factorisation is the block Thomas algorithm from the first point
// to the last. With a team of several OpenMP threads (blockTridiagonalTeam), one sweep
// runs from the first point down and one from the last point up, side by side, and the
// two meet at the middle point; the dense products and solves of each elimination are
// shared out in column slices. The solve follows the same two sweeps, each on half the
// team, which shares the block products of each step in column slices; teams of four
// or more threads invert the factored diagonal blocks, so that no triangular solve is
// left on one thread. The elimination order differs from the one-thread one, so the
// solution differs from it in round-off; for a given team it is the same from run to
// run.
SUNLinearSolver newBlockTridiagonalSolver(SUNMatrix A, SUNContext context, int threads = 1);

// The threads the solver of a matrix of npts points of nvar unknowns uses when it may
// use `threads`: all of them, or one when the blocks are too small to be worth sharing
// or the BLAS linked is a serial build (not safe to call from two threads at once).
int blockTridiagonalTeam(size_t npts, size_t nvar, int threads);
