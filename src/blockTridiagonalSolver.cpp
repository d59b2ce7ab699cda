#include "blockTridiagonalSolver.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <initializer_list>
#include <new>
#include <thread>
#include <vector>

#include <cblas.h>
#include <lapack.h>
#include <omp.h>

namespace {

// Point i's block row is three blocks in a row of storage: the blocks of columns
// i - 1, i and i + 1 (the first row's left block and the last row's right block stay
// zero).
struct BlockTridiagonal {
    size_t npts = 0, nvar = 0;
    int threads = 1;  // that clear the matrix
    std::vector<double> blocks;

    size_t blockLength() const { return nvar * nvar; }
    double* block(size_t rowPoint, int offset) {
        return blocks.data() + (3 * rowPoint + size_t(offset + 1)) * blockLength();
    }
    double* diagonal(size_t i) { return block(i, 0); }
};

BlockTridiagonal* matrixOf(SUNMatrix A) { return static_cast<BlockTridiagonal*>(A->content); }

SUNMatrix_ID matrixId(SUNMatrix) { return SUNMATRIX_CUSTOM; }

SUNMatrix matrixClone(SUNMatrix A);

int matrixCopy(SUNMatrix from, SUNMatrix to) {
    const BlockTridiagonal& source = *matrixOf(from);
    BlockTridiagonal& target = *matrixOf(to);
    if (source.npts != target.npts || source.nvar != target.nvar) return SUNMAT_ILL_INPUT;
    target.blocks = source.blocks;
    return SUNMAT_SUCCESS;
}

// The integrator clears the matrix before every Jacobian: on krnara158 that is tens of
// megabytes, which one thread takes milliseconds to write.
int matrixZero(SUNMatrix A) {
    BlockTridiagonal& m = *matrixOf(A);
    const long blockCount = long(3 * m.npts);
#pragma omp parallel for schedule(static) num_threads(m.threads) if (m.threads > 1)
    for (long k = 0; k < blockCount; ++k) {
        double* block = m.blocks.data() + size_t(k) * m.blockLength();
        std::fill(block, block + m.blockLength(), 0.0);
    }
    return SUNMAT_SUCCESS;
}

int matrixSpace(SUNMatrix A, long* realWords, long* integerWords) {
    *realWords = long(matrixOf(A)->blocks.size());
    *integerWords = 2;
    return SUNMAT_SUCCESS;
}

void matrixDestroy(SUNMatrix A) {
    if (!A) return;
    delete matrixOf(A);
    A->content = nullptr;
    SUNMatFreeEmpty(A);
}

bool isBlockTridiagonal(SUNMatrix A) { return A && A->ops && A->ops->getid == matrixId; }

// A zero matrix of the same shape.
SUNMatrix matrixClone(SUNMatrix A) {
    return newBlockTridiagonalMatrix(matrixOf(A)->npts, matrixOf(A)->nvar, A->sunctx, matrixOf(A)->threads);
}

}  // namespace

SUNMatrix newBlockTridiagonalMatrix(size_t npts, size_t nvar, SUNContext context, int threads) {
    if (npts == 0 || nvar == 0) return nullptr;
    SUNMatrix A = SUNMatNewEmpty(context);
    if (!A) return nullptr;
    A->ops->getid = matrixId;
    A->ops->clone = matrixClone;
    A->ops->copy = matrixCopy;
    A->ops->zero = matrixZero;
    A->ops->space = matrixSpace;
    A->ops->destroy = matrixDestroy;
    BlockTridiagonal* content = new (std::nothrow) BlockTridiagonal;
    A->content = content;
    try {
        if (!content) throw std::bad_alloc();
        content->npts = npts;
        content->nvar = nvar;
        content->threads = std::max(1, threads);
        content->blocks.assign(3 * npts * nvar * nvar, 0.0);
    } catch (const std::bad_alloc&) {
        matrixDestroy(A);
        return nullptr;
    }
    return A;
}

size_t blockTridiagonalPoints(SUNMatrix A) { return matrixOf(A)->npts; }

size_t blockTridiagonalBlockSize(SUNMatrix A) { return matrixOf(A)->nvar; }

double* blockTridiagonalBlock(SUNMatrix A, size_t rowPoint, size_t columnPoint) {
    BlockTridiagonal* m = matrixOf(A);
    const long offset = long(columnPoint) - long(rowPoint);
    if (rowPoint >= m->npts || columnPoint >= m->npts || offset < -1 || offset > 1) return nullptr;
    return m->block(rowPoint, int(offset));
}

// ---------------------------------------------------------------- solver

namespace {

// OpenBLAS's threads would come on top of the program's: each call runs on its caller
// alone, from the start of the program. The OpenMP build takes its thread count from
// the OpenMP default, which this sets to one as well; every parallel section of the
// program names its thread count.
const bool blasOnCallingThread = [] {
    openblas_set_num_threads(1);
    return true;
}();

}  // namespace

int blockTridiagonalTeam(size_t npts, size_t nvar, int threads) {
    // Below this block size a point's dense work takes a few microseconds, about what
    // handing it out to other threads costs.
    const size_t smallestSharedBlock = 24;
    // A serial OpenBLAS must not be called from two threads at once.
    const bool reentrantBlas = openblas_get_parallel() != 0;
    return npts < 2 || nvar < smallestSharedBlock || !reentrantBlas ? 1 : std::max(1, threads);
}

namespace {

// One block elimination of a sweep: the LU of the diagonal block of `point` (already
// reduced by the point before it), then the block towards the next point is replaced
// by D^-1 times it and, unless the next point is the separator, the next point's
// diagonal block loses its coupling to this point times that.
struct Elimination {
    size_t point = 0;
    double* ahead = nullptr;
    const double* nextCoupling = nullptr;
    double* nextDiagonal = nullptr;  // null before the separator
};

// Where the eliminations meet. One thread: the block Thomas algorithm from the first
// point to the last, which is the separator. More threads: a top sweep from the first
// point down and a bottom sweep from the last point up meet at a separator point in the
// middle. The two sweeps are the LU and the UL factorisation of their halves and do
// the arithmetic of one sweep, so the work is shared, not increased.
struct Split {
    size_t separator;
    size_t sweepPoints[2];  // eliminated before the separator: top, bottom
    size_t point(int sweep, size_t step, size_t npts) const { return sweep == 0 ? step : npts - 1 - step; }
};

Split splitPoints(size_t npts, int team) {
    const size_t separator = team == 1 ? npts - 1 : npts / 2;
    return {separator, {separator, npts - 1 - separator}};
}

// The eliminations of each sweep in order. The separator is reduced by both sweeps'
// last blocks after both have ended, always the top one first.
struct Plan {
    std::vector<Elimination> sweeps[2];
    const double* separatorCouplings[2] = {nullptr, nullptr};
    const double* separatorReduced[2] = {nullptr, nullptr};
    int separatorProducts = 0;
};

Plan planEliminations(BlockTridiagonal& m, const Split& split) {
    Plan plan;
    for (int sweep = 0; sweep < 2; ++sweep) {
        const int direction = sweep == 0 ? 1 : -1;
        for (size_t step = 0; step < split.sweepPoints[sweep]; ++step) {
            Elimination e;
            e.point = split.point(sweep, step, m.npts);
            e.ahead = m.block(e.point, direction);
            if (step + 1 < split.sweepPoints[sweep]) {
                e.nextCoupling = m.block(e.point + direction, -direction);
                e.nextDiagonal = m.diagonal(e.point + direction);
            }
            plan.sweeps[sweep].push_back(e);
        }
        if (split.sweepPoints[sweep] > 0) {
            plan.separatorCouplings[plan.separatorProducts] = m.block(split.separator, -direction);
            plan.separatorReduced[plan.separatorProducts++] = m.block(split.separator - direction, direction);
        }
    }
    return plan;
}

struct BlockThomas {
    int threads = 1;                 // the most threads the solver may use
    std::vector<double> rowScale;
    std::vector<lapack_int> pivots;  // of every diagonal block, 1-based within the block
    sunindextype lastFlag = 0;       // 1-based column of the first zero pivot, 0 if none
    std::vector<double> inverseWork;  // the inversion's workspace, one slice per thread
    // Each thread's products with its column share of a block in a solve: two sets, so
    // that one step's can be written while the step before's are still being read.
    std::vector<double> partials[2];
};

// The inversion's workspace for a block of n unknowns, of each thread (LAPACK's blocked
// inversion runs best with about 64 columns of work space).
size_t inverseWorkLength(size_t n) { return 64 * n; }

// Teams of at least four threads solve with the explicit inverses of the factored
// diagonal blocks, made after the elimination on all threads at once. A solve reads
// every factor once and, on teams this size, its products are shared among the threads
// of each sweep in column slices; the triangular solves of the LU factors would have to
// stay on one thread and take most of the time. Smaller teams keep the LU factors: the
// inversion would cost more than it saves.
bool solvesWithInverses(int team) { return team >= 4; }

BlockThomas* solverOf(SUNLinearSolver S) { return static_cast<BlockThomas*>(S->content); }

SUNLinearSolver_Type solverType(SUNLinearSolver) { return SUNLINEARSOLVER_DIRECT; }

SUNLinearSolver_ID solverId(SUNLinearSolver) { return SUNLINEARSOLVER_CUSTOM; }

int solverInitialize(SUNLinearSolver S) {
    solverOf(S)->lastFlag = 0;
    return SUNLS_SUCCESS;
}

int teamOf(const BlockThomas& s, const BlockTridiagonal& m) { return blockTridiagonalTeam(m.npts, m.nvar, s.threads); }

// Divides every row of point i by its largest magnitude; a row without a finite
// nonzero entry keeps its scale (a zero row is left for the factorisation to report).
void scaleRows(BlockTridiagonal& m, size_t i, double* rowScale) {
    const size_t nvar = m.nvar;
    std::fill(rowScale, rowScale + nvar, 0.0);
    for (int offset = -1; offset <= 1; ++offset) {
        const double* block = m.block(i, offset);
        for (size_t c = 0; c < nvar; ++c)
            for (size_t r = 0; r < nvar; ++r) rowScale[r] = std::max(rowScale[r], std::fabs(block[c * nvar + r]));
    }
    for (size_t r = 0; r < nvar; ++r) rowScale[r] = rowScale[r] > 0.0 && std::isfinite(rowScale[r]) ? 1.0 / rowScale[r] : 1.0;
    for (int offset = -1; offset <= 1; ++offset) {
        double* block = m.block(i, offset);
        for (size_t c = 0; c < nvar; ++c)
            for (size_t r = 0; r < nvar; ++r) block[c * nvar + r] *= rowScale[r];
    }
}

// Columns [first, first + count) of a block: the share `part` of `parts` equal shares.
struct Columns {
    lapack_int first, count;
};
Columns share(size_t n, int part, int parts) {
    const size_t first = n * size_t(part) / size_t(parts), next = n * size_t(part + 1) / size_t(parts);
    return {lapack_int(first), lapack_int(next - first)};
}

// The two sweeps run as two tasks of the team, each factoring its diagonal blocks in
// turn and handing the rest of an elimination out as one task per column share of the
// blocks (W = D'^-1 U and the same columns of the next D' = D - L W), which the team's
// other threads pick up as they come free; only the LU of a diagonal block stays whole
// (its pivoting runs down all columns). A thread held up elsewhere delays only the
// shares it has taken. The separator follows both sweeps.
int solverSetup(SUNLinearSolver S, SUNMatrix A) {
    if (!isBlockTridiagonal(A)) return SUNLS_ILL_INPUT;
    BlockThomas* s = solverOf(S);
    BlockTridiagonal& m = *matrixOf(A);
    const int team = teamOf(*s, m);
    const Split split = splitPoints(m.npts, team);
    const Plan plan = planEliminations(m, split);
    const size_t nvar = m.nvar;
    const lapack_int n = lapack_int(nvar);
    s->rowScale.resize(m.npts * nvar);
    s->pivots.resize(m.npts * nvar);
    s->lastFlag = 0;
    // The LU of diagonal block `point`: 0, or the 1-based failing column of the whole
    // matrix, or -1 for an illegal argument.
    auto factorDiagonal = [&](size_t point) -> sunindextype {
        lapack_int info = 0;
        LAPACK_dgetrf(&n, &n, m.diagonal(point), &n, s->pivots.data() + point * nvar, &info);
        return info == 0 ? 0 : info > 0 ? sunindextype(point * nvar) + sunindextype(info) : -1;
    };
    auto reduceShare = [&](const Elimination& e, int part) {
        const Columns columns = share(nvar, part, team);
        double* reduced = e.ahead + columns.first * n;
        const char noTranspose = 'N';
        lapack_int info = 0;
        LAPACK_dgetrs(&noTranspose, &n, &columns.count, m.diagonal(e.point), &n, s->pivots.data() + e.point * nvar,
                      reduced, &n, &info);
        if (e.nextDiagonal)
            cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, n, columns.count, n, -1.0, e.nextCoupling, n,
                        reduced, n, 1.0, e.nextDiagonal + columns.first * n, n);
    };
    // Each sweep stops at its own first singular block, so the failure reported does
    // not depend on the timing of the threads.
    sunindextype failures[3] = {0, 0, 0};  // top sweep, bottom sweep, separator
#pragma omp parallel num_threads(team) if (team > 1)
    {
#pragma omp for schedule(static)
        for (size_t i = 0; i < m.npts; ++i) scaleRows(m, i, s->rowScale.data() + i * nvar);
#pragma omp single
        {
            for (int sweep = 0; sweep < 2; ++sweep) {
#pragma omp task default(shared) firstprivate(sweep)
                for (const Elimination& e : plan.sweeps[sweep]) {
                    failures[sweep] = factorDiagonal(e.point);
                    if (failures[sweep] != 0) break;
#pragma omp taskloop default(shared) firstprivate(e) num_tasks(team)
                    for (int part = 0; part < team; ++part) reduceShare(e, part);
                }
            }
#pragma omp taskwait
            if (failures[0] == 0 && failures[1] == 0) {
#pragma omp taskloop default(shared) num_tasks(team)
                for (int part = 0; part < team; ++part) {
                    const Columns columns = share(nvar, part, team);
                    for (int k = 0; k < plan.separatorProducts; ++k)
                        cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, n, columns.count, n, -1.0,
                                    plan.separatorCouplings[k], n, plan.separatorReduced[k] + columns.first * n, n,
                                    1.0, m.diagonal(split.separator) + columns.first * n, n);
                }
                failures[2] = factorDiagonal(split.separator);
            }
        }
        if (solvesWithInverses(team) && failures[0] == 0 && failures[1] == 0 && failures[2] == 0) {
            const lapack_int workLength = lapack_int(inverseWorkLength(nvar));
            double* work = s->inverseWork.data() + size_t(omp_get_thread_num()) * size_t(workLength);
#pragma omp for schedule(dynamic)
            for (size_t i = 0; i < m.npts; ++i) {
                lapack_int info = 0;
                LAPACK_dgetri(&n, m.diagonal(i), &n, s->pivots.data() + i * nvar, work, &workLength, &info);
            }
        }
    }
    sunindextype failure = 0;
    for (sunindextype f : failures)
        if (f != 0 && (failure == 0 || (f > 0 && (failure < 0 || f < failure)))) failure = f;
    if (failure != 0) {
        s->lastFlag = failure > 0 ? failure : 0;
        return failure > 0 ? SUNLS_LUFACT_FAIL : SUNLS_PACKAGE_FAIL_UNREC;
    }
    return SUNLS_SUCCESS;
}

// The threads that share the products of one point of a solve: the half of the team on
// a sweep, or the whole team at the separator. Each takes a column share of the blocks.
struct Group {
    int first, members, member;
};

// A barrier for the threads of one half of the team, so that each sweep waits only for
// its own threads and a half of one thread never waits at all. The last thread to
// arrive opens the next phase; the others spin briefly and then yield their core, which
// the machine may need for the thread they wait for.
struct alignas(64) HalfBarrier {
    std::atomic<int> arrived{0};
    std::atomic<int> phase{0};

    void wait(int members) {
        if (members < 2) return;
        const int current = phase.load(std::memory_order_acquire);
        if (arrived.fetch_add(1, std::memory_order_acq_rel) == members - 1) {
            arrived.store(0, std::memory_order_relaxed);
            phase.store(current + 1, std::memory_order_release);
            return;
        }
        for (int spins = 0; phase.load(std::memory_order_acquire) == current; ++spins)
            if (spins > 2000) std::this_thread::yield();
    }
};

// Forward along each sweep z_i = D'_i^-1 (b_i - L_i z_(i-1)), the separator from both
// sides, then backward from the separator x_i = z_i - (D'_i^-1 U_i) x_(i+1), with the
// directions mirrored in the bottom sweep. The team splits in two halves, one per
// sweep, that go step by step side by side. Within a group, each thread multiplies the
// columns of its share and reads back the rows of its share from all the partial
// products, summed in thread order; so each thread needs, and writes, only its own
// share of a point's unknowns. With the LU factors, the group's first thread does the
// triangular solves.
int solverSolve(SUNLinearSolver S, SUNMatrix A, N_Vector x, N_Vector b, realtype) {
    if (!isBlockTridiagonal(A)) return SUNLS_ILL_INPUT;
    BlockThomas* s = solverOf(S);
    BlockTridiagonal& m = *matrixOf(A);
    const realtype* in = N_VGetArrayPointer(b);
    realtype* out = N_VGetArrayPointer(x);
    const size_t neq = s->rowScale.size();
    if (size_t(N_VGetLength(x)) != neq || size_t(N_VGetLength(b)) != neq) return SUNLS_ILL_INPUT;
    for (size_t k = 0; k < neq; ++k) out[k] = in[k] * s->rowScale[k];
    const int team = teamOf(*s, m);
    const bool inverses = solvesWithInverses(team);
    const Split split = splitPoints(m.npts, team);
    const size_t nvar = m.nvar;
    const lapack_int n = lapack_int(nvar), one = 1;
    const char noTranspose = 'N';
    auto partialOf = [&](int set, int thread) { return s->partials[set].data() + size_t(thread) * nvar; };
    // The thread's partial product of the blocks (i, j) with the unknowns of the points
    // j of `from`, over the columns of its share.
    auto multiply = [&](const Group& g, size_t i, std::initializer_list<size_t> from, int set) {
        const Columns columns = share(nvar, g.member, g.members);
        double* partial = partialOf(set, g.first + g.member);
        std::fill(partial, partial + nvar, 0.0);
        if (columns.count == 0) return;
        for (size_t j : from) {
            const double* block = m.block(i, int(long(j) - long(i))) + size_t(columns.first) * nvar;
            cblas_dgemv(CblasColMajor, CblasNoTrans, n, columns.count, 1.0, block, n, out + j * nvar + columns.first, 1,
                        1.0, partial, 1);
        }
    };
    // The sum of the group's partials in row r, in thread order.
    auto sumOfPartials = [&](const Group& g, int set, lapack_int r) {
        double sum = 0.0;
        for (int k = 0; k < g.members; ++k) sum += partialOf(set, g.first + k)[r];
        return sum;
    };
    // z_i = D'_i^-1 (b_i - the products of the couplings to the points `from`) on the
    // group, whose threads meet at `meet`.
    auto eliminate = [&](const Group& g, size_t i, std::initializer_list<size_t> from, auto&& meet) {
        double* z = out + i * nvar;
        const Columns mine = share(nvar, g.member, g.members);
        if (from.size() > 0) multiply(g, i, from, 0);
        meet();
        if (inverses) {
            if (from.size() > 0)
                for (lapack_int r = mine.first; r < mine.first + mine.count; ++r) z[r] -= sumOfPartials(g, 0, r);
            multiply(g, i, {i}, 1);
            meet();
            for (lapack_int r = mine.first; r < mine.first + mine.count; ++r) z[r] = sumOfPartials(g, 1, r);
        } else {
            if (g.member == 0) {
                if (from.size() > 0)
                    for (lapack_int r = 0; r < n; ++r) z[r] -= sumOfPartials(g, 0, r);
                lapack_int info = 0;
                LAPACK_dgetrs(&noTranspose, &n, &one, m.diagonal(i), &n, s->pivots.data() + i * nvar, z, &n, &info);
            }
            meet();
        }
    };
    HalfBarrier halfBarriers[2];
    const size_t separator = split.separator;
    // The whole team enters, even when a half is one thread: a smaller team would make
    // the OpenMP run time end the threads it leaves out and start them anew at the next
    // parallel section of the full team.
#pragma omp parallel num_threads(team) if (team > 1)
    {
        const int thread = omp_get_thread_num(), topHalf = (team + 1) / 2;
        const int sweep = thread < topHalf ? 0 : 1;
        const Group half = sweep == 0 ? Group{0, topHalf, thread} : Group{topHalf, team - topHalf, thread - topHalf};
        const Group whole{0, team, thread};
        const long direction = sweep == 0 ? 1 : -1;
        const size_t points = split.sweepPoints[sweep];
        auto meetHalf = [&] { halfBarriers[sweep].wait(half.members); };
        auto meetTeam = [] {
#pragma omp barrier
        };
        for (size_t step = 0; step < points; ++step) {
            const size_t i = split.point(sweep, step, m.npts);
            if (step == 0)
                eliminate(half, i, {}, meetHalf);
            else
                eliminate(half, i, {size_t(long(i) - direction)}, meetHalf);
        }
        meetTeam();
        if (split.sweepPoints[0] > 0 && split.sweepPoints[1] > 0)
            eliminate(whole, separator, {separator - 1, separator + 1}, meetTeam);
        else if (split.sweepPoints[0] > 0)
            eliminate(whole, separator, {separator - 1}, meetTeam);
        else
            eliminate(whole, separator, {}, meetTeam);
        meetTeam();
        // Backward, the partial sets taking turns from step to step.
        const Columns mine = share(nvar, half.member, half.members);
        int set = 0;
        for (size_t step = points; step-- > 0; set = 1 - set) {
            const size_t i = split.point(sweep, step, m.npts);
            multiply(half, i, {size_t(long(i) + direction)}, set);
            meetHalf();
            for (lapack_int r = mine.first; r < mine.first + mine.count; ++r)
                out[i * nvar + size_t(r)] -= sumOfPartials(half, set, r);
        }
    }
    return SUNLS_SUCCESS;
}

sunindextype solverLastFlag(SUNLinearSolver S) { return solverOf(S)->lastFlag; }

int solverFree(SUNLinearSolver S) {
    if (!S) return SUNLS_SUCCESS;
    delete solverOf(S);
    S->content = nullptr;
    SUNLinSolFreeEmpty(S);
    return SUNLS_SUCCESS;
}

}  // namespace

SUNLinearSolver newBlockTridiagonalSolver(SUNMatrix A, SUNContext context, int threads) {
    if (!isBlockTridiagonal(A)) return nullptr;
    SUNLinearSolver S = SUNLinSolNewEmpty(context);
    if (!S) return nullptr;
    S->ops->gettype = solverType;
    S->ops->getid = solverId;
    S->ops->initialize = solverInitialize;
    S->ops->setup = solverSetup;
    S->ops->solve = solverSolve;
    S->ops->lastflag = solverLastFlag;
    S->ops->free = solverFree;
    BlockThomas* content = new (std::nothrow) BlockThomas;
    S->content = content;
    if (!content) {
        SUNLinSolFreeEmpty(S);
        return nullptr;
    }
    content->threads = std::max(1, threads);
    try {
        const BlockTridiagonal& m = *matrixOf(A);
        content->rowScale.assign(m.npts * m.nvar, 1.0);
        content->pivots.assign(m.npts * m.nvar, 0);
        const size_t threads = size_t(content->threads);
        if (solvesWithInverses(blockTridiagonalTeam(m.npts, m.nvar, content->threads)))
            content->inverseWork.assign(threads * inverseWorkLength(m.nvar), 0.0);
        for (std::vector<double>& set : content->partials) set.assign(threads * m.nvar, 0.0);
    } catch (const std::bad_alloc&) {
        solverFree(S);
        return nullptr;
    }
    return S;
}
