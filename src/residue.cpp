#include "residue.h"

#include <cmath>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>
#include <string>
#include <vector>

#include <gsl/gsl_errno.h>
#include <gsl/gsl_interp.h>

#include "UserData.h"
#include "gasEvaluations.h"
#include "gridRoutines.h"
#include "liquidprops.h"
#include "solution.h"
#include "stateChecks.h"
#include "wellMixedLiquid.h"

namespace {

constexpr double universalGasConstant = 8314.4621;  // J/(kmol K)
constexpr double oneAtmosphere = 101325.0;         // Pa

double* dataOf(N_Vector v) { return N_VGetArrayPointer_OpenMP(v); }

// Psi array of the current grid: the adaptive grid's x, else uniformGrid.
double* currentPsi(const UserDataTag* data) {
    return data->adaptiveGrid ? data->grid->x : data->uniformGrid;
}

// Work arrays of the gas-phase evaluations, one set per thread (the Jacobian evaluates
// residuals on several threads, each with its own gas object). A set only grows, so
// the residual does not allocate once the first call on a thread has sized it.
struct Scratch {
    std::vector<double> faceY, moleLeft, moleRight, moleGradient;  // getTransport
    std::vector<double> fluxLeft, fluxRight, production, enthalpyRT, cpR;  // residue
    void size(size_t nsp) {
        if (faceY.size() >= nsp) return;
        for (auto* v : {&faceY, &moleLeft, &moleRight, &moleGradient, &fluxLeft, &fluxRight,
                        &production, &enthalpyRT, &cpR})
            v->assign(nsp, 0.0);
    }
};
thread_local Scratch scratch;

size_t speciesByName(const UserDataTag* data, const char* name) {
    size_t found = 0;
    for (size_t k = 1; k <= data->nsp; ++k)
        if (data->gas->speciesName(k - 1) == name) found = k;
    return found;
}

// Steffen's monotone cubic through (xs, ys), n points with xs strictly increasing; the
// arrays must outlive it. GSL's abort-on-error handler is switched off, so a failed
// set-up shows as ok() == false and an evaluation outside [xs[0], xs[n-1]] as NaN.
class SteffenInterpolant {
public:
    SteffenInterpolant(const double* xs, const double* ys, size_t n) {
        gsl_set_error_handler_off();
        interp_ = gsl_interp_alloc(gsl_interp_steffen, n);
        accel_ = gsl_interp_accel_alloc();
        ok_ = interp_ && accel_ && gsl_interp_init(interp_, xs, ys, n) == GSL_SUCCESS;
        xs_ = xs;
        ys_ = ys;
    }
    ~SteffenInterpolant() {
        if (interp_) gsl_interp_free(interp_);
        if (accel_) gsl_interp_accel_free(accel_);
    }
    SteffenInterpolant(const SteffenInterpolant&) = delete;
    SteffenInterpolant& operator=(const SteffenInterpolant&) = delete;
    bool ok() const { return ok_; }
    double operator()(double x) const { return gsl_interp_eval(interp_, xs_, ys_, x, accel_); }

private:
    gsl_interp* interp_ = nullptr;
    gsl_interp_accel* accel_ = nullptr;
    const double* xs_ = nullptr;
    const double* ys_ = nullptr;
    bool ok_ = false;
};

// First index i >= 1 with xs[i] <= xs[i-1], or 0 when xs is strictly increasing.
size_t firstNonIncreasing(const double* xs, size_t n) {
    for (size_t i = 1; i < n; ++i)
        if (!(xs[i] > xs[i - 1])) return i;
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- special species

size_t BathGasIndex(UserDataTag* data) {
    size_t best = 0;
    double largest = data->gas->massFraction(0);
    for (size_t k = 1; k < data->nsp; ++k) {
        if (data->gas->massFraction(k) >= largest) {
            best = k;
            largest = data->gas->massFraction(k);
        }
    }
    return best + 1;
}

size_t oxidizerIndex(UserDataTag* data) { return speciesByName(data, "O2"); }
size_t OHIndex(UserDataTag* data) { return speciesByName(data, "OH"); }
size_t HO2Index(UserDataTag* data) { return speciesByName(data, "HO2"); }
size_t specIndex(UserDataTag* data, const char* name) { return speciesByName(data, name); }

int setAlgebraicVariables(N_Vector* id, UserDataTag* data, const double* /*y*/) {
    double* flag = dataOf(*id);
    const size_t nvar = data->nvar, npts = data->npts;
    for (size_t i = 0; i < data->neq; ++i) flag[i] = 1.0;

    data->k_bath = BathGasIndex(data);
    data->k_oxidizer = oxidizerIndex(data);
    data->k_OH = OHIndex(data);
    data->k_HO2 = HO2Index(data);
    data->k_drop[0] = specIndex(data, data->dropSpec[0]);
    data->k_drop[1] = specIndex(data, data->dropSpec[1]);
    printf("Oxidizer index: %lu\n", (unsigned long)data->k_oxidizer);
    printf("Bath gas index:%lu\n", (unsigned long)data->k_bath);
    printf("Droplet species index:%lu,%lu\n", (unsigned long)data->k_drop[0],
           (unsigned long)data->k_drop[1]);

    const size_t bath = data->ny + data->k_bath - 1;
    for (size_t i = 0; i < npts; ++i) {
        double* point = flag + i * nvar;
        point[data->nr] = 0.0;
        point[data->np] = 0.0;
        point[bath] = 0.0;
        point[data->nm] = 0.0;
    }
    double* first = flag;
    double* last = flag + (npts - 1) * nvar;
    first[data->nr] = 1.0;
    for (int i = 0; i < 2; ++i)
        if (data->k_drop[i] > 0) first[data->ny + data->k_drop[i] - 1] = 0.0;
    last[data->nt] = 0.0;
    if (data->constantPressure) {
        last[data->np] = 1.0;
    } else {
        last[data->np] = 0.0;
        last[data->nr] = 1.0;
    }
    first[data->nt] = data->dirichletInner == 1 ? 0.0 : 1.0;
    for (size_t k = 0; k < data->nsp; ++k) {
        first[data->ny + k] = 0.0;
        if (data->dirichletOuter == 1)
            last[data->ny + k] = (data->ny + k == bath) ? 0.0 : 1.0;
        else
            last[data->ny + k] = 0.0;
    }
    last[data->nt] = data->dirichletOuter == 1 ? 1.0 : 0.0;
    if (data->liquidModel == wellMixedLiquid) {
        // The radius follows from the liquid masses and density; the masses are the
        // differential unknowns of the surface and carried unchanged through the rest.
        first[data->nr] = 0.0;
        for (size_t i = 0; i < npts; ++i)
            for (size_t c = 0; c < 2; ++c) flag[i * nvar + data->nl + c] = i == 0 ? 1.0 : 0.0;
    }
    return 0;
}

// ---------------------------------------------------------------- gas state and transport

void setGas(UserDataTag* data, const double* y, unsigned long j) {
    const double* point = y + (j - 1) * data->nvar;
    data->gas->setTemperature(point[data->nt]);
    data->gas->setMassFractions_NoNorm(point + data->ny);
    data->gas->setPressure(point[data->np]);
}

namespace {

// Puts the gas into the state of face j + 1/2 (the means of points j and j + 1 at the
// pressure of point j) and returns the mole-fraction gradients across it, with the
// temperature gradient in gradT.
const double* setFaceGas(UserDataTag* data, const double* y, unsigned long j, double* gradT) {
    const size_t nsp = data->nsp;
    scratch.size(nsp);
    double* faceY = scratch.faceY.data();
    double* XL = scratch.moleLeft.data();
    double* XR = scratch.moleRight.data();
    double* G = scratch.moleGradient.data();
    const double* left = y + (j - 1) * data->nvar;
    const double* right = left + data->nvar;

    setGas(data, y, j);
    data->gas->getMoleFractions(XL);
    setGas(data, y, j + 1);
    data->gas->getMoleFractions(XR);
    const double dr = right[data->nr] - left[data->nr];
    for (size_t k = 0; k < nsp; ++k) {
        faceY[k] = 0.5 * (left[data->ny + k] + right[data->ny + k]);
        G[k] = (XR[k] - XL[k]) / dr;
    }
    *gradT = (right[data->nt] - left[data->nt]) / dr;

    data->gas->setTemperature(0.5 * (left[data->nt] + right[data->nt]));
    data->gas->setMassFractions_NoNorm(faceY);
    data->gas->setPressure(left[data->np]);
    return G;
}

// Face j + 1/2 with frozen transport coefficients: its density, and the fluxes of its
// gradients from the given mixture diffusion coefficients.
void getFrozenTransport(UserDataTag* data, const double* y, unsigned long j, const double* mixDiffusion,
                        double* rho, double* fluxes) {
    double gradT;
    const double* G = setFaceGas(data, y, j, &gradT);
    *rho = data->gas->density();
    data->trans->getFluxesFromMixDiffCoeffs(mixDiffusion, 1, data->nsp, G, data->nsp, fluxes);
}

}  // namespace

void getTransport(UserDataTag* data, const double* y, unsigned long j, double* rho,
                  double* lambda, double* fluxes) {
    double gradT;
    const double* G = setFaceGas(data, y, j, &gradT);
    *rho = data->gas->density();
    *lambda = data->trans->thermalConductivity();
    data->trans->getSpeciesFluxes(1, &gradT, data->nsp, G, data->nsp, fluxes);
}

double calc_area(double x, int* metric) {
    switch (*metric) {
        case 1: return x;
        case 2: return x * x;
        default: return 1.0;
    }
}

double Qdot(double* t, double* R, double* ignTime, double* kernelSize, double* QDot) {
    return (*R <= *kernelSize && *t <= *ignTime) ? *QDot : 0.0;
}

// ---------------------------------------------------------------- output tables

void printSpaceTimeHeader(UserDataTag* data) {
    FILE* out = data->output;
    fprintf(out, "%15s\t", "#1");
    for (size_t i = 2; i <= data->nvar + 2; ++i) fprintf(out, "%15lu\t", (unsigned long)i);
    fprintf(out, "%15lu\n", (unsigned long)(data->nvar + 3));
    fprintf(out, "%15s\t%15s\t%15s\t", "#psi", "time(s)", "dpsi");
    fprintf(out, "%15s\t%15s\t", "radius(m)", "Temp(K)");
    for (size_t k = 0; k < data->nsp; ++k) fprintf(out, "%15s\t", data->gas->speciesName(k).c_str());
    fprintf(out, "%15s\t", "Pressure(Pa)");
    fprintf(out, "%15s\n", "Mdot (kg/s)");
}

void printSpaceTimeOutput(double t, N_Vector* y, FILE* output, UserDataTag* data) {
    const double* values = dataOf(*y);
    const double* psi = currentPsi(data);
    for (size_t i = 0; i < data->npts; ++i) {
        fprintf(output, "%15.9e\t%15.9e\t", psi[i], t);
        if (i == 0)
            fprintf(output, "%15.9e\t", psi[1] - psi[0]);
        else
            fprintf(output, "%15.6e\t", psi[i] - psi[i - 1]);
        const double* point = values + i * data->nvar;
        const size_t columns = profileUnknowns(data);
        for (size_t k = 0; k + 1 < columns; ++k) fprintf(output, "%15.9e\t", point[k]);
        fprintf(output, "%15.9e", point[columns - 1]);
        fprintf(output, "\n");
    }
    fprintf(output, "\n");
}

void printGlobalHeader(UserDataTag* data) {
    FILE* out = data->globalOutput;
    fprintf(out, "%8s\t", "#Time(s)");
    fprintf(out, "%15s", "bFlux(kg/m^2/s)");
    fprintf(out, "%16s", "  IsothermPos(m)");
    for (const char* title : {"Pressure(Pa)", "Pdot(Pa/s)", "gamma", "S_u(m/s)", "Tu(K)"})
        fprintf(out, "%15s\t", title);
    fprintf(out, "\n");
}

void printTimescaleHeader(UserDataTag* data) {
    FILE* out = data->timescaleOutput;
    fprintf(out, "%15s\t", "#1");
    for (size_t i = 2; i <= data->nsp + 2; ++i) fprintf(out, "%15lu\t", (unsigned long)i);
    fprintf(out, "%15lu\n", (unsigned long)(data->nsp + 3));
    fprintf(out, "%15s\t%15s\t%15s\t", "#time", "radius", "Temp(K)");
    for (size_t k = 0; k < data->nsp; ++k) fprintf(out, "%15s\t", data->gas->speciesName(k).c_str());
    fprintf(out, "\n");
}

// ---------------------------------------------------------------- initial state

void stretchedGrid(double first, double last, size_t n, double ratio, double* q) {
    const double u = double(n - 2);
    // Successive intervals grow by ratio^(1/u); the first one, c, makes them end at last.
    const double c = ratio == 1.0 ? (last - first) / double(n - 1)
                                  : (last - first) * std::expm1(std::log(ratio) / u) /
                                        std::expm1(std::log(ratio) * (u + 1.0) / u);
    q[0] = first;
    for (size_t i = 1; i + 1 < n; ++i) q[i] = q[i - 1] + c * std::pow(ratio, double(i - 1) / u);
    q[n - 1] = last;
}

int initializePsiGrid(double* y, double* psi, UserDataTag* data) {
    const size_t nvar = data->nvar;
    auto pointDensity = [&](size_t i) {  // i is 1-based
        const double* point = y + (i - 1) * nvar;
        data->gas->setState_TPY(point[data->nt], point[data->np], point + data->ny);
        return data->gas->density();
    };
    psi[0] = 0.0;
    for (size_t i = 2; i <= data->npts; ++i) {
        const double rhoRight = pointDensity(i);
        const double rhoLeft = pointDensity(i - 1);
        const double R = y[(i - 1) * nvar + data->nr], Rleft = y[(i - 2) * nvar + data->nr];
        psi[i - 1] = psi[i - 2] + 0.5 *
                                      (calc_area(Rleft, &data->metric) * rhoLeft +
                                       calc_area(R, &data->metric) * rhoRight) *
                                      (R - Rleft);
    }
    data->gasMass = psi[data->npts - 1];
    for (size_t i = 0; i < data->npts; ++i) psi[i] /= data->gasMass;
    return 0;
}

namespace {

// Reads one whole line (without its line end) into line; false at end of file.
bool readLine(FILE* stream, std::string& line) {
    line.clear();
    int c;
    while ((c = fgetc(stream)) != EOF && c != '\n') line.push_back(char(c));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return c != EOF || !line.empty();
}

// The tab-separated numbers of a line (empty fields are skipped, text reads as 0).
size_t splitFields(std::string& line, double* out, size_t maxFields) {
    size_t count = 0;
    for (char* field = strtok(&line[0], "\t"); field; field = strtok(nullptr, "\t")) {
        if (count < maxFields) out[count] = atof(field);
        ++count;
    }
    return count;
}

}  // namespace

int readInitialCondition(FILE* input, double* y, unsigned long columns, unsigned long abscissa,
                         unsigned long npts, double Rg, const UserDataTag* data) {
    FILE* echo = fopen("test.dat", "w");
    if (!echo) {
        puts("test.dat cannot be written!");
        return -1;
    }
    std::string line;
    long nRows = 0;
    while (readLine(input, line))
        if (line.empty() || line[0] != '#') ++nRows;
    rewind(input);
    printf("nRows: %ld\n", nRows);

    std::vector<double> table(size_t(nRows) * columns);
    long row = 0, lineNumber = 0;
    int status = 0;
    while (status == 0 && readLine(input, line)) {
        ++lineNumber;
        if (!line.empty() && line[0] == '#') continue;
        double* values = &table[size_t(row) * columns];
        const size_t fields = splitFields(line, values, columns);
        char where[64];
        snprintf(where, sizeof where, "initialCondition.dat line %ld", lineNumber);
        if (fields < columns) {
            printf("initialCondition.dat line %ld: %zu fields, %lu needed!\n", lineNumber, fields,
                   columns);
            status = -1;
        } else if (checkPointState(values, data, where) != 0) {
            status = -1;
        } else if (row > 0 && !(values[abscissa] > table[size_t(row - 1) * columns + abscissa])) {
            printf("initialCondition.dat line %ld: the radius does not increase!\n", lineNumber);
            status = -1;
        } else {
            // A table carries rounded digits: its mass fractions are made to sum to 1.
            double* Y = values + data->ny;
            double sum = 0.0;
            for (size_t k = 0; k < data->nsp; ++k) sum += Y[k];
            for (size_t k = 0; k < data->nsp; ++k) Y[k] /= sum;
        }
        ++row;
    }
    if (status == 0 && nRows < 3) {
        printf("initialCondition.dat holds %ld rows, at least 3 are needed!\n", nRows);
        status = -1;
    }
    if (status == 0) {
        for (long i = 0; i < nRows; ++i) {
            for (unsigned long k = 0; k < columns; ++k) fprintf(echo, "%15.6e\t", table[i * columns + k]);
            fprintf(echo, "\n");
        }
    }
    fclose(echo);
    if (status != 0) return status;

    std::vector<double> column(2 * size_t(nRows)), target(npts);
    double* xs = column.data();
    double* ys = xs + nRows;
    for (long i = 0; i < nRows; ++i) xs[i] = table[i * columns + abscissa];
    stretchedGrid(xs[0], xs[nRows - 1], npts, Rg, target.data());
    for (unsigned long k = 0; k < columns; ++k) {
        for (long i = 0; i < nRows; ++i) ys[i] = table[i * columns + k];
        SteffenInterpolant interpolant(xs, ys, size_t(nRows));
        if (!interpolant.ok()) {
            printf("initialCondition.dat: column %lu cannot be interpolated!\n", k + 1);
            return -1;
        }
        for (unsigned long j = 0; j < npts; ++j) y[j * data->nvar + k] = interpolant(target[j]);
    }
    return 0;
}

namespace {

// Equilibrium of the gas object's current state at constant enthalpy and pressure.
// Returns 0, or -1 after printing the library's message.
int equilibrateGas(UserDataTag* data) {
    try {
        data->gas->equilibrate("HP", "auto", 1e-9, 50000, 100, 0, 0);
    } catch (const gaschem::GasError& error) {
        puts("Error:");
        puts(error.what());
        return -1;
    }
    return 0;
}

// Re-centres the adaptive grid on centre and carries y and ydot over from xOld to x.
int moveAdaptiveGrid(UserDataTag* data, double* y, double* ydot, double centre) {
    gridTag* grid = data->grid;
    if (reGrid(grid, centre) != 0) return -1;
    if (updateSolution(y, ydot, data->nvar, grid->xOld, grid->x, data->npts) != 0) return -1;
    storeGrid(grid->x, grid->xOld, data->npts);
    return 0;
}

}  // namespace

int fillClosedVessel(double* y, UserDataTag* data) {
    const size_t nvar = data->nvar, npts = data->npts;
    const double* psi = currentPsi(data);
    const double S = data->gasMass;
    const double pinned = data->Rd + data->domainLength;
    int metric = data->metric;
    // Density over pressure of every point (ideal gas: W/(R_u T)), from its own state.
    std::vector<double> densityPerPressure(npts);
    for (size_t j = 0; j < npts; ++j) {
        const double* point = y + j * nvar;
        data->gas->setState_TPY(point[data->nt], point[data->np], point + data->ny);
        densityPerPressure[j] = data->gas->density() / point[data->np];
    }
    auto areaSlope = [metric](double R) { return metric == 1 ? 1.0 : metric == 2 ? 2.0 * R : 0.0; };
    // March of the discrete continuity equation (R_j - R_(j-1))/D = 2/(rhoA_(j-1) +
    // rhoA_j) from the droplet surface at pressure P; every step is a Newton solve of a
    // function that rises with R_j. Returns the outer radius, radii into y.
    auto march = [&](double P) {
        for (size_t j = 1; j < npts; ++j) {
            const double Rleft = y[(j - 1) * nvar + data->nr];
            const double rhoAleft = densityPerPressure[j - 1] * P * calc_area(Rleft, &metric);
            const double rho = densityPerPressure[j] * P;
            const double twoD = 2.0 * S * (psi[j] - psi[j - 1]);
            double R = y[j * nvar + data->nr] > Rleft ? y[j * nvar + data->nr] : Rleft + twoD / (2.0 * rhoAleft);
            for (int iteration = 0; iteration < 50; ++iteration) {
                const double sum = rhoAleft + rho * calc_area(R, &metric);
                const double g = R - Rleft - twoD / sum;
                const double slope = 1.0 + twoD * rho * areaSlope(R) / (sum * sum);
                const double step = g / slope;
                R = std::max(R - step, 0.5 * (R + Rleft));  // stays above Rleft
                if (std::fabs(step) <= 1e-15 * R) break;
            }
            y[j * nvar + data->nr] = R;
        }
        return y[(npts - 1) * nvar + data->nr];
    };
    // The outer radius falls as the pressure rises: bisection in log P.
    const double P0 = y[data->np];
    double low = std::log(P0) - std::log(1e3), high = std::log(P0) + std::log(1e3);
    if (!(march(std::exp(low)) > pinned && march(std::exp(high)) < pinned)) {
        printf("Closed vessel: no pressure between %g and %g Pa makes the gas fill the vessel of "
               "outer radius %g m!\n", std::exp(low), std::exp(high), pinned);
        return -1;
    }
    for (int iteration = 0; iteration < 200 && high - low > 1e-15; ++iteration) {
        const double middle = 0.5 * (low + high);
        (march(std::exp(middle)) > pinned ? low : high) = middle;
    }
    const double P = std::exp(0.5 * (low + high));
    march(P);
    y[(npts - 1) * nvar + data->nr] = pinned;
    for (size_t j = 0; j < npts; ++j) y[j * nvar + data->np] = P;
    printf("Closed vessel: the gas fills it at a pressure of %15.6e Pa\n", P);
    return 0;
}

int setInitialCondition(N_Vector* yVector, N_Vector* ydotVector, UserDataTag* data) {
    double* y = dataOf(*yVector);
    double* ydot = dataOf(*ydotVector);
    const size_t nvar = data->nvar, npts = data->npts, nsp = data->nsp;
    gaschem::IdealGasMix* gas = data->gas;

    gas->getMassFractions(data->innerMassFractions);

    const int m = data->metric;
    for (size_t j = 1; j <= npts; ++j) {
        double& R = y[(j - 1) * nvar + data->nr];
        if (m == 0) {
            R = data->Rd + double(j - 1) * data->domainLength / double(npts - 1);
        } else if (j == 1) {
            R = 0.0;
        } else if (j == 2) {
            R = data->domainLength * data->firstRadius;
        } else {
            const double exponent = m + 1.0;
            const double dV = (std::pow(data->domainLength, exponent) -
                               std::pow(data->domainLength * data->firstRadius, exponent)) /
                              double(npts - 1);
            const double previous = y[(j - 2) * nvar + data->nr];
            R = std::pow(std::pow(previous, exponent) + dV, 1.0 / exponent);
        }
    }
    y[(npts - 1) * nvar + data->nr] = data->Rd + data->domainLength;
    for (size_t j = 0; j < npts; ++j) {
        double* point = y + j * nvar;
        point[data->nt] = data->initialTemperature;
        for (size_t k = 0; k < nsp; ++k) point[data->ny + k] = data->innerMassFractions[k];
        point[data->np] = data->initialPressure * oneAtmosphere;
    }

    double* psi = data->adaptiveGrid ? data->grid->xOld : data->uniformGrid;
    initializePsiGrid(y, psi, data);

    if (data->adaptiveGrid) {
        if (data->problemType != 3) {
            data->grid->position = 0.0;
            const double centre = data->grid->position + data->gridOffset * data->grid->leastMove;
            printf("New grid center:%15.6e\n", centre);
            if (moveAdaptiveGrid(data, y, ydot, centre) != 0) return -1;
        }
    } else {
        std::vector<double> q(npts);
        stretchedGrid(0.0, 1.0, npts, data->Rg, q.data());
        printf("Last point:%15.6e\n", q[npts - 1]);
        if (updateSolution(y, ydot, nvar, data->uniformGrid, q.data(), npts) != 0) return -1;
        storeGrid(q.data(), data->uniformGrid, npts);
    }

    if (data->problemType == 0) {
        if (equilibrateGas(data) != 0) return -1;
    } else if (data->problemType == 1) {
        if (equilibrateGas(data) != 0) return -1;
        const double Tburnt = gas->temperature();
        std::vector<double> Yburnt(nsp);
        gas->getMassFractions(Yburnt.data());
        const double T0 = data->initialTemperature;
        for (size_t j = 0; j < npts; ++j) {
            double* point = y + j * nvar;
            const double w = 0.5 * (1.0 + std::tanh((point[data->nr] - data->shift) / data->mixingWidth));
            point[data->nt] = T0 + (Tburnt - T0) * (1.0 - w);
            for (size_t k = 0; k < nsp; ++k) {
                double& Y = point[data->ny + k];
                Y = Y + (Yburnt[k] - Y) * (1.0 - w);
            }
        }
        if (data->dirichletOuter == 1) y[(npts - 1) * nvar + data->nt] = data->wallTemperature;
    } else if (data->problemType == 2) {
        FILE* table = fopen("initialCondition.dat", "r");
        if (!table) {
            puts("file initialCondition.dat not found!");
            return -1;
        }
        const int status = readInitialCondition(table, y, profileUnknowns(data), data->nr, npts, data->Rg, data);
        fclose(table);
        if (status != 0) return -1;
        initializePsiGrid(y, psi, data);
    } else if (data->problemType == 3) {
        FILE* restart = fopen("restart.bin", "r");
        if (!restart) {
            puts("file restart.bin not found!");
            return -1;
        }
        const int status = readRestart(yVector, ydotVector, restart, data);
        fclose(restart);
        if (status != 0) return -1;
        puts("Restart solution loaded!");
        printf("Problem starting at t=%15.6e\n", data->startTime);
        data->innerTemperature = y[data->nt];
        updateSurfaceRegime(data, y);
        return 0;
    }

    if (data->reflectProblem == 1) {
        for (size_t i = 1; i <= npts / 2; ++i) {
            double* inner = y + (i - 1) * nvar;
            double* outer = y + (npts - i) * nvar;
            std::swap(inner[data->nt], outer[data->nt]);
            for (size_t k = 0; k < nsp; ++k) std::swap(inner[data->ny + k], outer[data->ny + k]);
        }
    }

    for (size_t j = 0; j < npts; ++j)
        for (size_t k = 0; k < nsp; ++k) {
            double& Y = y[j * nvar + data->ny + k];
            if (std::fabs(Y) <= data->massFractionTolerance) Y = 0.0;
        }

    if (data->adaptiveGrid) {
        const int index = maxCurvIndexR(y, data->nt, nvar, data->nr, npts);
        data->grid->position = data->grid->x[index];
        if (moveAdaptiveGrid(data, y, ydot, data->grid->position) != 0) return -1;
        printf("The maxCurvPositition(based on r) is : %.6f,Temperature is : %.3f \n",
               data->grid->position, y[size_t(index) * nvar + data->nt]);
    }
    if (data->constantPressure == 0 && fillClosedVessel(y, data) != 0) return -1;
    if (data->liquidModel == wellMixedLiquid && setWellMixedLiquid(data, y) != 0) return -1;
    data->innerTemperature = y[data->nt];
    updateSurfaceRegime(data, y);
    return 0;
}

// ---------------------------------------------------------------- restart file

int writeRestart(double t, N_Vector* y, N_Vector* ydot, FILE* stream, UserDataTag* data) {
    const double* psi = currentPsi(data);
    bool ok = fwrite(&t, sizeof(double), 1, stream) == 1;
    ok = fwrite(psi, sizeof(double), data->npts, stream) == data->npts && ok;
    ok = fwrite(dataOf(*y), sizeof(double), data->neq, stream) == data->neq && ok;
    ok = fwrite(dataOf(*ydot), sizeof(double), data->neq, stream) == data->neq && ok;
    return ok ? 0 : -1;
}

namespace {

// A saved state this run can start from: a finite time, psi rising strictly from 0 to
// 1, every point a state the physics can take, radii rising strictly, finite
// derivatives. The state is left exactly as saved. Returns 0, or -1 after a message.
int checkRestartState(double t, const double* psi, const double* y, const double* ydot,
                      const UserDataTag* data) {
    const size_t npts = data->npts, nvar = data->nvar;
    if (!(std::isfinite(t) && t >= 0.0)) {
        printf("restart.bin: the time %g is not a finite number at least 0!\n", t);
        return -1;
    }
    if (psi[0] != 0.0 || psi[npts - 1] != 1.0) {
        printf("restart.bin: the grid must run from 0 to 1, it runs from %g to %g!\n", psi[0],
               psi[npts - 1]);
        return -1;
    }
    char where[64];
    for (size_t j = 0; j < npts; ++j) {
        if (j > 0 && !(psi[j] > psi[j - 1])) {
            printf("restart.bin: the grid does not increase strictly at point %zu!\n", j + 1);
            return -1;
        }
        snprintf(where, sizeof where, "restart.bin point %zu", j + 1);
        if (checkPointState(y + j * nvar, data, where) != 0) return -1;
        if (j > 0 && !(y[j * nvar + data->nr] > y[(j - 1) * nvar + data->nr])) {
            printf("restart.bin point %zu, column %zu: the radius does not increase!\n", j + 1,
                   data->nr + 1);
            return -1;
        }
        snprintf(where, sizeof where, "restart.bin derivatives of point %zu", j + 1);
        if (checkFinite(ydot + j * nvar, nvar, where) != 0) return -1;
    }
    if (data->liquidModel == wellMixedLiquid) {
        const double* mass = y + data->nl;
        if (!(mass[0] >= 0.0 && mass[1] >= 0.0 && mass[0] + mass[1] > 0.0)) {
            printf("restart.bin point 1, columns %zu and %zu: the liquid masses must be at least 0 "
                   "and not both 0!\n", data->nl + 1, data->nl + 2);
            return -1;
        }
    }
    return 0;
}

}  // namespace

int readRestart(N_Vector* y, N_Vector* ydot, FILE* stream, UserDataTag* data) {
    const unsigned long expected = sizeof(double) * (1 + data->npts + 2 * data->neq);
    const long start = ftell(stream);
    long size = -1;
    if (start >= 0 && fseek(stream, 0, SEEK_END) == 0) size = ftell(stream) - start;
    if (size < 0 || fseek(stream, start, SEEK_SET) != 0) {
        puts("restart.bin cannot be read!");
        return -1;
    }
    if ((unsigned long)size != expected) {
        // The layout of the other liquid model: the file belongs to the other model.
        const bool wellMixed = data->liquidModel == wellMixedLiquid;
        const size_t otherNvar = wellMixed ? data->nvar - 2 : data->nvar + 2;
        if ((unsigned long)size == sizeof(double) * (1 + data->npts + 2 * data->npts * otherNvar))
            printf("restart.bin was written with liquidModel=%s, this run has liquidModel=%s!\n",
                   wellMixed ? "lumped" : "wellMixed", wellMixed ? "wellMixed" : "lumped");
        else
            printf("restart.bin holds %ld bytes, this run needs %lu bytes!\n", size, expected);
        return -1;
    }
    double* psi = currentPsi(data);
    bool ok = fread(&data->startTime, sizeof(double), 1, stream) == 1;
    ok = ok && fread(psi, sizeof(double), data->npts, stream) == data->npts;
    ok = ok && fread(dataOf(*y), sizeof(double), data->neq, stream) == data->neq;
    ok = ok && fread(dataOf(*ydot), sizeof(double), data->neq, stream) == data->neq;
    if (!ok) {
        puts("restart.bin cannot be read!");
        return -1;
    }
    if (checkRestartState(data->startTime, psi, dataOf(*y), dataOf(*ydot), data) != 0) return -1;
    if (data->adaptiveGrid) storeGrid(data->grid->x, data->grid->xOld, data->npts);
    return 0;
}

// ---------------------------------------------------------------- mass-fraction floor

void floorSmallValue(UserDataTag* data, N_Vector* yVector) {
    double* y = dataOf(*yVector);
    const size_t nvar = data->nvar, nsp = data->nsp, bath = data->k_bath - 1;
    for (size_t j = 0; j < data->npts; ++j)
        for (size_t k = 0; k < nsp; ++k) {
            double& Y = y[j * nvar + data->ny + k];
            if (std::fabs(Y) <= data->massFractionTolerance) Y = 0.0;
        }
    for (size_t j = 0; j < data->npts; ++j) {
        double* Y = y + j * nvar + data->ny;
        double sum = 0.0;
        for (size_t k = 0; k < nsp; ++k)
            if (k != bath) sum += Y[k];
        Y[bath] = 1.0 - sum;
    }
}

// ---------------------------------------------------------------- profile locators

double maxTemperature(const double* profile, size_t component, size_t stride, size_t count) {
    double best = 0.0;
    for (size_t i = 0; i < count; ++i)
        if (profile[i * stride + component] > best) best = profile[i * stride + component];
    return best;
}

int maxTemperatureIndex(const double* profile, size_t component, size_t stride, size_t count) {
    double best = 0.0;
    int index = 0;
    for (size_t i = 0; i < count; ++i)
        if (profile[i * stride + component] > best) {
            best = profile[i * stride + component];
            index = int(i + 1);
        }
    return index;
}

namespace {

// Largest curvature measure K_i = (|outer slope| - |inner slope|) / D_i over the
// interior points; abscissaAt(i) gives s_i and spanAt(i) gives D_i. The last of equal
// maxima wins; 0 when no K_i >= 0.
template <class Abscissa, class Span>
size_t maxCurvature(const double* profile, size_t component, size_t stride, size_t count,
                    Abscissa abscissaAt, Span spanAt) {
    double best = 0.0;
    size_t index = 0;
    for (size_t i = 1; i + 1 < count; ++i) {
        const double v0 = profile[(i - 1) * stride + component], v1 = profile[i * stride + component],
                     v2 = profile[(i + 1) * stride + component];
        const double s0 = abscissaAt(i - 1), s1 = abscissaAt(i), s2 = abscissaAt(i + 1);
        const double K = (std::fabs((v2 - v1) / (s2 - s1)) - std::fabs((v1 - v0) / (s1 - s0))) / spanAt(i);
        if (K >= best) {
            best = K;
            index = i;
        }
    }
    return index;
}

}  // namespace

double maxCurvPosition(const double* profile, size_t component, size_t stride,
                       const double* abscissa, size_t count) {
    const size_t index = maxCurvature(
        profile, component, stride, count, [&](size_t i) { return abscissa[i]; },
        [&](size_t i) { return 0.5 * ((abscissa[i + 1] + abscissa[i]) - (abscissa[i] + abscissa[i - 1])); });
    return index == 0 ? 0.0 : abscissa[index];
}

int maxCurvIndexR(const double* profile, size_t component, size_t stride, size_t radiusOffset,
                  size_t count) {
    auto radius = [&](size_t i) { return profile[i * stride + radiusOffset]; };
    return int(maxCurvature(profile, component, stride, count, radius,
                            [&](size_t i) { return 0.5 * (radius(i + 1) - radius(i - 1)); }));
}

// ---------------------------------------------------------------- liquid properties

bool liquidComposition(const double* dropMoleFrac, double z[2]) {
    const double sum = dropMoleFrac[0] + dropMoleFrac[1];
    if (!(sum > 0.0) || !std::isfinite(sum)) return false;
    z[0] = dropMoleFrac[0] / sum;
    z[1] = dropMoleFrac[1] / sum;
    return true;
}

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Results of the last few distinct argument sets of one property. The library iterates
// from its previous solution, so a state met again after another one can come out
// different in the last digits; the difference-quotient Jacobian divides such
// differences by the tiny increments of unrelated unknowns (Mdot, far mass fractions)
// and ruins the Newton iteration. Reusing the value of an identical state keeps the
// residual a function of its arguments. One memo serves every thread (under a lock), so
// that a residual evaluated on any thread sees the same liquid values for a state.
template <class Value = double>
class LiquidMemo {
public:
    template <class Evaluate>
    Value operator()(const double* X, double T, double P, Evaluate evaluate) {
        const std::lock_guard<std::mutex> lock(mutex_);
        const double key[4] = {X[0], X[1], T, P};
        for (int i = 0; i < count_; ++i)
            if (std::equal(key, key + 4, keys_[i])) return values_[i];
        const Value value = evaluate();
        std::copy(key, key + 4, keys_[next_]);
        values_[next_] = value;
        next_ = (next_ + 1) % size;
        if (count_ < size) ++count_;
        return value;
    }

private:
    static constexpr int size = 8;
    std::mutex mutex_;
    double keys_[size][4] = {};
    Value values_[size] = {};
    int count_ = 0, next_ = 0;
};
LiquidMemo<> rhoMemo, cpMemo, hvMemo, maxTMemo;
LiquidMemo<std::array<double, 2>> latentHeatMemo;

// A property of the droplet's liquid through its memo: NaN for a composition without
// liquid or a state the library cannot evaluate.
template <class Property>
double liquidProperty(LiquidMemo<>& memo, const double* dropMoleFrac, double T, double P, Property property) {
    return memo(dropMoleFrac, T, P, [&] {
        double z[2], value;
        if (!liquidComposition(dropMoleFrac, z) || property(z, value) != liquid::Status::Ok) return notANumber;
        return value;
    });
}

}  // namespace

double getLiquidRho(double* dropMoleFrac, double T, double P) {
    return liquidProperty(rhoMemo, dropMoleFrac, T, P,
                          [&](const double z[2], double& rho) { return liquid::liquidDensity(T, P, z, rho); });
}

double getLiquidCp(double* dropMoleFrac, double T, double P) {
    return liquidProperty(cpMemo, dropMoleFrac, T, P,
                          [&](const double z[2], double& cp) { return liquid::liquidCp(T, P, z, cp); });
}

double getLiquidHv(double* dropMoleFrac, double /*T*/, double P) {
    return liquidProperty(hvMemo, dropMoleFrac, 0.0, P,
                          [&](const double z[2], double& hv) { return liquid::heatOfVaporisation(P, z, hv); });
}

void getLiquidLatentHeats(double* dropMoleFrac, double T, double P, double L[2]) {
    const std::array<double, 2> heats = latentHeatMemo(dropMoleFrac, T, P, [&] {
        double z[2];
        std::array<double, 2> value;
        if (!liquidComposition(dropMoleFrac, z) ||
            liquid::componentHeatsOfVaporisation(T, P, z, value.data()) != liquid::Status::Ok)
            return std::array<double, 2>{notANumber, notANumber};
        return value;
    });
    L[0] = heats[0];
    L[1] = heats[1];
}

double getLiquidMaxT(double* /*dropMoleFrac*/, double P) {
    const double anyComposition[2] = {0.0, 0.0};
    return maxTMemo(anyComposition, 0.0, P, [&] {
        double T;
        if (liquid::propaneSaturationTemperature(P, T) != liquid::Status::Ok) return notANumber;
        return T;
    });
}

void updateSurfaceRegime(UserDataTag* data, const double* y) {
    if (data->liquidModel == wellMixedLiquid) {
        updateWellMixedRegime(data, y);
        return;
    }
    const double Tmax = getLiquidMaxT(data->dropMoleFrac, y[data->np]);
    if (std::isfinite(Tmax)) data->surfaceAtLimit = y[data->nt] > Tmax ? 1 : 0;
}

// ---------------------------------------------------------------- residual

namespace {

// Antoine constants of the surface vapour pressures, p = F*10^(a - b/(T + c)) Pa with
// T in K (the Antoine form gives bar, F converts).
struct Antoine {
    double a, b, c, F;
};
#if defined(DROPLET_NONIDEAL)
constexpr Antoine vapourPressureConstants[2] = {{4.53678, 1149.36, 24.906, 1e5},
                                                {4.02832, 1268.636, -56.199, 1e5}};
#elif defined(DROPLET_IDEAL_ALT)
constexpr Antoine vapourPressureConstants[2] = {{4.53678, 1149.36, 24.906, 2e5},
                                                {4.02832, 1268.636, -56.199, 1e5}};
#else
constexpr Antoine vapourPressureConstants[2] = {{4.02832, 1268.636, -56.199, 1e5},
                                                {4.02832, 1268.636, -56.199, 1e5}};
#endif

}  // namespace

double pureVapourPressure(int component, double T) {
    const Antoine& c = vapourPressureConstants[component];
    return c.F * std::pow(10.0, c.a - c.b / (T + c.c));
}

double surfacePartialPressure(const UserDataTag* data, int component, double T) {
    double p = pureVapourPressure(component, T) * data->dropMoleFrac[component];
#if defined(DROPLET_NONIDEAL)
    p *= data->gamma[component];
#endif
    return p;
}

namespace {

// The gas evaluations of point j of y on data's gas object: its density and, with
// kinetics, cp and the nsp net production rates, h/RT and cp/R.
void evaluatePointGas(UserDataTag* data, const double* y, size_t j, bool kinetics, double* rho, double* cp,
                      double* wdot, double* hRT, double* cpR) {
    setGas(data, y, j);
    *rho = data->gas->density();
    if (!kinetics) return;
    *cp = data->gas->cp_mass();
    data->gas->getNetProductionRates(wdot);
    data->gas->getEnthalpy_RT(hRT);
    data->gas->getCp_R(cpR);
}

// The liquid masses of the well-mixed model are one value carried through the points,
// as Mdot is: m_j - m_(j-1).
void carryLiquidMasses(const UserDataTag* data, const double* point, const double* inner, double* res) {
    if (data->liquidModel != wellMixedLiquid) return;
    for (size_t i = 0; i < 2; ++i) res[data->nl + i] = point[data->nl + i] - inner[data->nl + i];
}

// The equations of every point; residueReusing below guards them.
int residualEquations(realtype t, N_Vector yVector, N_Vector ydotVector, N_Vector resVector, UserDataTag* data,
                      const GasReuse& reuse) {
    gaschem::IdealGasMix* gas = data->gas;
    const double* y = dataOf(yVector);
    const double* yp = dataOf(ydotVector);
    double* res = dataOf(resVector);
    const size_t nvar = data->nvar, nsp = data->nsp, N = data->npts;
    const size_t nr = data->nr, nt = data->nt, ny = data->ny, np = data->np, nm = data->nm;
    const size_t bath = data->k_bath - 1, d1 = data->k_drop[0] - 1, d2 = data->k_drop[1] - 1;
    const double* psi = currentPsi(data);
    const double S = data->gasMass;
    const double* W = gas->molecularWeights().data();
    int metric = data->metric;

    scratch.size(nsp);
    double* fluxWork[2] = {scratch.fluxLeft.data(), scratch.fluxRight.data()};

    // The gas evaluations of a point and of a face: computed here, or taken from the
    // record of the base residual where this residual did not perturb them.
    using Use = GasReuse::Use;
    GasEvaluations* record = reuse.evaluations;
    const auto pointUse = [&](size_t j) { return record ? reuse.point(j) : Use::compute; };
    const auto faceUse = [&](size_t j) { return record ? reuse.face(j) : Use::compute; };
    const auto pointDensity = [&](size_t j) {
        if (pointUse(j) == Use::reuse) return record->density[j - 1];
        double rho;
        evaluatePointGas(data, y, j, false, &rho, nullptr, nullptr, nullptr, nullptr);
        return rho;
    };
    // Face j + 1/2: density and conductivity there, and the address of the fluxes.
    const auto face = [&](size_t j, double* rho, double* lambda) -> const double* {
        if (faceUse(j) == Use::reuse) {
            *rho = record->faceDensity[j - 1];
            *lambda = record->conductivity[j - 1];
            return &record->fluxes[(j - 1) * nsp];
        }
        double* fluxes = fluxWork[(j - 1) % 2];
        if (record && record->frozenTransport) {
            *lambda = record->conductivity[j - 1];
            getFrozenTransport(data, y, j, &record->mixDiffusion[(j - 1) * nsp], rho, fluxes);
            return fluxes;
        }
        getTransport(data, y, j, rho, lambda, fluxes);
        return fluxes;
    };

    // Closure of the mass fractions by the bath gas: 1 - sum of the others - Y_bath.
    auto bathClosure = [&](const double* Y, double sum) {
        for (size_t k = 0; k < nsp; ++k)
            if (k != bath) sum += Y[k];
        return 1.0 - sum - Y[bath];
    };

    // ---- point 1: droplet surface
    const double* y1 = y;
    const double* y2 = y + nvar;
    const double* yp1 = yp;
    double* r1 = res;
    const double R1 = y1[nr], T1 = y1[nt], P1 = y1[np], M1 = y1[nm];

    double rhoPrev = pointDensity(1);
    double APrev = calc_area(R1, &metric);

    // Liquid properties, only those the equations in force use: a state the liquid
    // library cannot evaluate is a recoverable failure (the integrator cuts its step).
    const bool lumped = data->liquidModel == lumpedLiquid;
    const bool energyBalance = data->dirichletInner == 0 && data->surfaceAtLimit == 0;
    double cpL = 0.0, hv = 0.0, rhoL = 0.0;
    if (lumped && energyBalance) {
        cpL = getLiquidCp(data->dropMoleFrac, T1, P1);
        hv = getLiquidHv(data->dropMoleFrac, T1, P1);
        if (!std::isfinite(cpL) || !std::isfinite(hv)) return 1;
    }
    if (lumped && (energyBalance || data->quasiSteady == 0)) {
        rhoL = getLiquidRho(data->dropMoleFrac, T1, P1);
        if (!std::isfinite(rhoL)) return 1;
    }
    const double dropletMass = liquidMass(rhoL, R1, metric);

    double rhoL_face, lambdaL;
    const double* JL = face(1, &rhoL_face, &lambdaL);  // face j-1/2
    double AL = calc_area(0.5 * (R1 + y2[nr]), &metric);
    // face-1/2 state
    const double meanW = faceUse(1) == Use::reuse ? record->surfaceFaceMeanW : gas->meanMolecularWeight();

    const double Yd1 = y1[ny + d1], Yd2 = y1[ny + d2];
    if (lumped) {
        const double p[2] = {surfacePartialPressure(data, 0, T1), surfacePartialPressure(data, 1, T1)};
        r1[nr] = data->quasiSteady ? yp1[nr] : yp1[nr] + M1 / (rhoL * APrev);
        r1[nm] = M1 - (JL[d1] + JL[d2]) * AL / (1.0 - Yd1 - Yd2);
        r1[ny + d1] = Yd1 - p[0] * W[d1] / (meanW * P1);
        r1[ny + d2] = Yd2 - p[1] * W[d2] / (meanW * P1);
        if (data->dirichletInner == 1)
            r1[nt] = T1 - data->innerTemperature;
        else if (energyBalance)
            r1[nt] = yp1[nt] - (lambdaL * AL * (y2[nt] - T1) / (y2[nr] - R1) - M1 * hv) / (dropletMass * cpL);
        else
            r1[nt] = yp1[nt];
    } else if (wellMixedSurfaceResiduals(data, y1, y2, yp1, {JL, AL, lambdaL}, r1) != 0) {
        return 1;
    }
    for (size_t k = 0; k < nsp; ++k)
        if (k != bath && k != d1 && k != d2) r1[ny + k] = y1[ny + k] * M1 + JL[k] * AL;
    {
        double sum = (d1 != bath ? Yd1 : 0.0) + (d2 != bath ? Yd2 : 0.0);
        for (size_t k = 0; k < nsp; ++k)
            if (k != bath && k != d1 && k != d2) sum += y1[ny + k];
        r1[ny + bath] = 1.0 - sum - y1[ny + bath];
    }
    r1[np] = y2[np] - P1;

    // ---- interior points
    for (size_t j = 2; j < N; ++j) {
        const double* yl = y + (j - 2) * nvar;
        const double* yj = yl + nvar;
        const double* yr = yj + nvar;
        const double* ypj = yp + (j - 1) * nvar;
        double* rj = res + (j - 1) * nvar;

        const double Dp = S * (psi[j] - psi[j - 1]);
        const double Dm = S * (psi[j - 1] - psi[j - 2]);
        const double Dc = 0.5 * S * (psi[j] - psi[j - 2]);
        const double Dw = S * (psi[j] - psi[j - 2]);
        const double cMinus = -Dp / (Dm * Dw), cZero = (Dp - Dm) / (Dp * Dm), cPlus = Dm / (Dp * Dw);

        // The point's kinetics and thermodynamics: taken from the record, or computed.
        double *wdot = scratch.production.data(), *hRT = scratch.enthalpyRT.data(), *cpR = scratch.cpR.data();
        double rho, cp;
        if (pointUse(j) == Use::reuse) {
            wdot = &record->production[(j - 1) * nsp];
            hRT = &record->enthalpyRT[(j - 1) * nsp];
            cpR = &record->cpR[(j - 1) * nsp];
            rho = record->density[j - 1];
            cp = record->cp[j - 1];
        } else {
            evaluatePointGas(data, y, j, true, &rho, &cp, wdot, hRT, cpR);
        }

        const double Rj = yj[nr], Tj = yj[nt], Mj = yj[nm];
        const double Aj = calc_area(Rj, &metric);
        double rhoR_face, lambdaR;
        const double* JR = face(j, &rhoR_face, &lambdaR);  // face j+1/2
        const double AR = calc_area(0.5 * (Rj + yr[nr]), &metric);

        double heatRelease = 0.0, enthalpyFlux = 0.0;
        for (size_t k = 0; k < nsp; ++k) {
            heatRelease += wdot[k] * hRT[k];
            enthalpyFlux += cpR[k] / W[k] * 0.5 * (JR[k] + JL[k]);
        }
        heatRelease *= universalGasConstant * Tj;
        enthalpyFlux *= universalGasConstant;
        double tNow = t, RNow = Rj;
        const double Q = Qdot(&tNow, &RNow, &data->ignTime, &data->kernelSize, &data->QDot);

        rj[nm] = Mj - yl[nm];
        carryLiquidMasses(data, yj, yl, rj);
        rj[nr] = (Rj - yl[nr]) / Dm - 2.0 / (rhoPrev * APrev + rho * Aj);
        const double conduction =
            (rhoR_face * AR * AR * lambdaR * (yr[nt] - Tj) / Dp -
             rhoL_face * AL * AL * lambdaL * (Tj - yl[nt]) / Dm) / (Dc * cp);
        const double dTdm = cPlus * yr[nt] + cZero * Tj + cMinus * yl[nt];
        const double enthalpyTerm = dTdm * enthalpyFlux * Aj / cp;
        rj[nt] = ypj[nt] - ypj[np] / (rho * cp) + Mj * (Tj - yl[nt]) / Dm - conduction +
                 enthalpyTerm + (heatRelease - Q) / (rho * cp);
        for (size_t k = 0; k < nsp; ++k) {
            if (k == bath) continue;
            rj[ny + k] = ypj[ny + k] + Mj * (yj[ny + k] - yl[ny + k]) / Dm +
                         (JR[k] * AR - JL[k] * AL) / Dc - wdot[k] * W[k] / rho;
        }
        rj[ny + bath] = bathClosure(yj + ny, 0.0);
        rj[np] = yr[np] - yj[np];

        JL = JR;
        rhoL_face = rhoR_face;
        lambdaL = lambdaR;
        AL = AR;
        rhoPrev = rho;
        APrev = Aj;
    }

    // ---- point N: outer boundary
    const double* yl = y + (N - 2) * nvar;
    const double* yN = yl + nvar;
    const double* ypN = yp + (N - 1) * nvar;
    double* rN = res + (N - 1) * nvar;
    const double rhoN = pointDensity(N);
    const double AN = calc_area(yN[nr], &metric);
    const double Dm = S * (psi[N - 1] - psi[N - 2]);
    rN[nr] = (yN[nr] - yl[nr]) / Dm - 2.0 / (rhoPrev * APrev + rhoN * AN);
    rN[nt] = data->dirichletOuter ? ypN[nt] : yN[nt] - yl[nt];
    for (size_t k = 0; k < nsp; ++k)
        if (k != bath) rN[ny + k] = data->dirichletOuter ? ypN[ny + k] : yN[ny + k] - yl[ny + k];
    rN[ny + bath] = bathClosure(yN + ny, 0.0);
    // Closed vessel: the outer radius stays where every starting profile puts it, the
    // droplet radius plus the gas domain length.
    rN[np] = data->constantPressure ? ypN[np] - data->dPdt : yN[nr] - (data->Rd + data->domainLength);
    rN[nm] = yN[nm] - yl[nm];
    carryLiquidMasses(data, yN, yl, rN);
    return 0;
}

}  // namespace

void recordPointGas(UserDataTag* data, const double* y, size_t j, GasEvaluations& record) {
    const size_t nsp = data->nsp, at = (j - 1) * nsp;
    const bool interior = j > 1 && j < data->npts;
    evaluatePointGas(data, y, j, interior, &record.density[j - 1], &record.cp[j - 1], &record.production[at],
                     &record.enthalpyRT[at], &record.cpR[at]);
}

void recordFaceGas(UserDataTag* data, const double* y, size_t j, GasEvaluations& record) {
    const size_t at = (j - 1) * data->nsp;
    getTransport(data, y, j, &record.faceDensity[j - 1], &record.conductivity[j - 1], &record.fluxes[at]);
    if (record.frozenTransport) data->trans->getMixDiffCoeffs(&record.mixDiffusion[at]);
    if (j == 1) record.surfaceFaceMeanW = data->gas->meanMolecularWeight();
}

int residueReusing(realtype t, N_Vector yVector, N_Vector ydotVector, N_Vector resVector, UserDataTag* data,
                   const GasReuse& reuse) {
    // A trial state of a Newton iteration or a Jacobian column may lie where the gas
    // library cannot evaluate it (a negative pressure or temperature, mass fractions
    // without a positive sum). That is a failure of this trial only: the integrator
    // then shortens its step or its correction.
    try {
        return residualEquations(t, yVector, ydotVector, resVector, data, reuse);
    } catch (const gaschem::GasError&) {
        return 1;
    }
}

int residue(realtype t, N_Vector yVector, N_Vector ydotVector, N_Vector resVector, void* user_data) {
    UserDataTag* data = static_cast<UserDataTag*>(user_data);
    if (data->jacobianWorkers && data->nThreads > 1) return residueOnThreads(t, yVector, ydotVector, resVector, data);
    return residueReusing(t, yVector, ydotVector, resVector, data, {nullptr, 1});
}

// ---------------------------------------------------------------- refinement regrid

int INTERPO(double* y, double* ydot, size_t nvar, size_t N, const double* newR, const double* oldR) {
    if (N < 3) {
        puts("INTERPO: at least 3 points are needed!");
        return -1;
    }
    if (const size_t bad = firstNonIncreasing(oldR, N)) {
        printf("INTERPO: the radius does not increase at point %zu!\n", bad + 1);
        return -1;
    }
    std::vector<double> work(2 * N);
    double* values = work.data();
    double* rates = values + N;
    for (size_t k = 0; k < nvar; ++k) {
        for (size_t j = 0; j < N; ++j) {
            values[j] = y[j * nvar + k];
            rates[j] = ydot[j * nvar + k];
        }
        SteffenInterpolant valueAt(oldR, values, N), rateAt(oldR, rates, N);
        if (!valueAt.ok() || !rateAt.ok()) {
            printf("INTERPO: unknown %zu cannot be interpolated!\n", k);
            return -1;
        }
        for (size_t j = 0; j < N; ++j) {
            y[j * nvar + k] = valueAt(newR[j]);
            ydot[j * nvar + k] = rateAt(newR[j]);
        }
    }
    return 0;
}

int REGRID(double* y, double* ydot, UserDataTag* data) {
    const size_t N = data->npts, nvar = data->nvar;
    // 1-based views of the profile: T(i), R(i) for i = 1 ... N.
    auto T = [&](size_t i) { return y[(i - 1) * nvar + data->nt]; };
    auto R = [&](size_t i) { return y[(i - 1) * nvar + data->nr]; };
    auto slope = [&](size_t i) { return (T(i + 1) - T(i)) / (R(i + 1) - R(i)); };
    auto slopeChange = [&](size_t i) { return slope(i) - slope(i - 1); };

    const double PCAD = data->PCAD;
    const double aG = PCAD * data->RGTC / (1.0 + data->RGTC);
    const double aC = PCAD - aG;
    double V = 0.0, Q = 0.0;
    for (size_t i = 2; i <= N; ++i) V += std::fabs(T(i) - T(i - 1));
    for (size_t i = 2; i + 1 <= N; ++i) Q += std::fabs(slopeChange(i));
    const double L = R(N) - R(1);
    // A flat profile (V = 0) or one linear in R (Q = 0, up to rounding against the mean
    // slope V/L) carries no such weight: that part is dropped instead of dividing by 0.
    const double cG = V > 0.0 ? aG * L / ((1.0 - PCAD) * V) : 0.0;
    const double cC = Q * L > 1e-9 * V ? aC * L / ((1.0 - PCAD) * Q) : 0.0;

    std::vector<double> work(3 * (N + 1));
    double* Wt = work.data();        // cumulative weight, 1-based
    double* Rnew = Wt + (N + 1);     // 1-based
    double* Rold = Rnew + (N + 1);   // 1-based
    Wt[1] = 0.0;
    for (size_t k = 2; k + 1 <= N; ++k)
        Wt[k] = Wt[k - 1] + (R(k) - R(k - 1)) + cG * std::fabs(T(k) - T(k - 1)) +
                cC * std::fabs(slopeChange(k));
    Wt[N] = Wt[N - 1] + (R(N) - R(N - 1));
    const double total = Wt[N];
    for (size_t k = 2; k <= N; ++k) Wt[k] /= total;

    Rnew[1] = R(1);
    Rnew[N] = R(N);
    size_t start = 2;
    for (size_t m = 2; m + 1 <= N; ++m) {
        const double target = double(m - 1) * (1.0 / double(N - 1));
        size_t n = start;
        while (Wt[n] < target) start = n++;
        Rnew[m] = R(n - 1) + (target - Wt[n - 1]) / (Wt[n] - Wt[n - 1]) * (R(n) - R(n - 1));
    }
    for (size_t i = 1; i <= N; ++i) Rold[i] = R(i);
    return INTERPO(y, ydot, nvar, N, Rnew + 1, Rold + 1);
}

// ---------------------------------------------------------------- rate tables

namespace {

// When the hottest point has reached initialTemperature + deltaT: one row per name at
// that point, "name<TAB>a<TAB>b<TAB>c<TAB>" with fill(a, b, c) evaluated in its state,
// an empty line, and the stream is closed. Otherwise nothing is written.
template <class Fill>
void writeRateTable(UserDataTag* data, N_Vector* yVector, FILE* output,
                    const std::vector<std::string>& names, const char* nameFormat, Fill fill) {
    const double* y = dataOf(*yVector);
    if (!output || !(maxTemperature(y, data->nt, data->nvar, data->npts) >=
                     data->initialTemperature + data->deltaT))
        return;
    setGas(data, y, maxTemperatureIndex(y, data->nt, data->nvar, data->npts));
    const size_t n = names.size();
    std::vector<double> rates(3 * n);
    double *a = rates.data(), *b = a + n, *c = b + n;
    fill(a, b, c);
    for (size_t i = 0; i < n; ++i) {
        fprintf(output, nameFormat, names[i].c_str());
        fprintf(output, "%15.9e\t%15.9e\t%15.9e\t\n", a[i], b[i], c[i]);
    }
    fprintf(output, "\n");
    fclose(output);
}

}  // namespace

void getReactions(UserDataTag* data, N_Vector* y, FILE* output) {
    gaschem::IdealGasMix* gas = data->gas;
    const size_t n = gas->nReactions();
    printf("Total Number of Rxns:%zu \n", n);
    std::vector<std::string> equations(n);
    for (size_t i = 0; i < n; ++i) equations[i] = gas->reactionString(i);
    puts("Printing Rxns Rate Of Progress Data......");
    writeRateTable(data, y, output, equations, "%30s\t", [&](double* fwd, double* rev, double* net) {
        gas->getRevRatesOfProgress(rev);
        gas->getFwdRatesOfProgress(fwd);
        gas->getNetRatesOfProgress(net);
    });
}

void getSpecies(UserDataTag* data, N_Vector* y, FILE* output) {
    gaschem::IdealGasMix* gas = data->gas;
    puts("Printing Species Rate of Production/Destruction Data......");
    writeRateTable(data, y, output, gas->speciesNames(), "%15s\t",
                   [&](double* creation, double* destruction, double* net) {
                       gas->getDestructionRates(destruction);
                       gas->getCreationRates(creation);
                       gas->getNetProductionRates(net);
                   });
}
