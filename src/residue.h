// Physics of the droplet problem: special-species lookup, differential/algebraic
// flags, initial profiles and the psi coordinate, the restart file, the DAE residual
// with its gas-state, transport and liquid-property helpers, the mass-fraction
// floor, profile locators, the one-time refinement regrid and the output tables.
//
// Conventions: grid points and species numbers are 1-based where they are physics
// (setGas(j), k_bath, ...), array indices are 0-based. Unknown u of point j sits at
// y[(j - 1)*nvar + u]. Functions that can fail print one line and return -1.
#pragma once

#include <cstddef>
#include <cstdio>

#include <nvector/nvector_openmp.h>
#include <sundials/sundials_types.h>

struct UserDataTag;

// --- special species (1-based numbers, 0 = not found) ---
size_t BathGasIndex(UserDataTag* data);   // largest mass fraction of the gas's current state
size_t oxidizerIndex(UserDataTag* data);  // "O2"
size_t OHIndex(UserDataTag* data);        // "OH"
size_t HO2Index(UserDataTag* data);       // "HO2"
size_t specIndex(UserDataTag* data, const char* name);  // exact, case-sensitive

// Fills the flag vector id (1 differential, 0 algebraic) and the record's k_... numbers.
// Always returns 0; y is not used.
int setAlgebraicVariables(N_Vector* id, UserDataTag* data, const double* y);

// --- initial state ---
// Fills y (and ydot on a restart), psi and gasMass for the record's problemType.
// Returns 0, or -1 after a one-line message (missing or malformed input file, failed
// interpolation).
int setInitialCondition(N_Vector* y, N_Vector* ydot, UserDataTag* data);
// Closed vessel (constantPressure 0): the radii from the droplet surface outwards
// follow from the gas mass through the discrete continuity equation, and the outer
// radius is pinned at Rd + domainLength, so one uniform pressure makes the gas fill
// the vessel. An interpolated profile meets this only to its interpolation error, and
// the integrator's consistent-initial-condition solve cannot take up the pressure
// change: the pressure's rate enters the energy equations, while that solve leaves
// the rates of algebraic unknowns at zero. Sets the radii (R_1 kept) and that
// pressure in y; prints it. Returns 0, or -1 after a message when no pressure within
// a factor 1000 of the present one fills the vessel.
int fillClosedVessel(double* y, UserDataTag* data);
// psi of the profile y into psi[0..npts-1] (0 ... 1) and the record's gasMass.
// Leaves the gas object in the state of point npts - 1. Returns 0.
int initializePsiGrid(double* y, double* psi, UserDataTag* data);
// Reads a tab-separated profile table of the given number of columns (rows R, T,
// Y_1..Y_nsp, P, Mdot; '#' lines are comments), echoes it to test.dat and interpolates
// every column onto npts radii stretched with ratio Rg between the table's first and
// last abscissa values, into the points of y (laid out as the record's). Every
// row must be a state of the record's layout that the physics can take
// (checkPointState); its mass fractions are renormalised. Returns 0, or -1 after a
// one-line message naming the offending line and column.
int readInitialCondition(FILE* input, double* y, unsigned long columns, unsigned long abscissa,
                         unsigned long npts, double Rg, const UserDataTag* data);
// n points from first to last (exact end points), each interval ratio^(1/(n-2)) times
// the previous one; the last interval is ratio times the first. n >= 3.
void stretchedGrid(double first, double last, size_t n, double ratio, double* q);

// --- restart.bin: t, psi[npts], y[neq], ydot[neq] as native doubles ---
// Returns 0, or -1 when the stream refused the data.
int writeRestart(double t, N_Vector* y, N_Vector* ydot, FILE* stream, UserDataTag* data);
// Returns 0, or -1 after a one-line message when the file size does not match the
// layout of this run (nothing is changed then) or the state read is not one this run
// can start from (the message names the point and column).
int readRestart(N_Vector* y, N_Vector* ydot, FILE* stream, UserDataTag* data);

// --- residual F(t, y, y') of the DAE; user_data is the run record ---
// Returns 0, or 1 (recoverable) when the liquid or the gas library cannot evaluate
// the state (the integrator then retries with a smaller step).
int residue(realtype t, N_Vector y, N_Vector ydot, N_Vector res, void* user_data);
// The same, taking gas-phase evaluations over from a record filled beforehand where
// reuse says so (gasEvaluations.h).
struct GasReuse;
int residueReusing(realtype t, N_Vector y, N_Vector ydot, N_Vector res, UserDataTag* data, const GasReuse& reuse);
// The gas evaluations of point j of y into the record (density; at an interior point
// also cp, production rates, h/RT and cp/R), or of face j (density, conductivity,
// fluxes; the mixture diffusion coefficients when the record freezes transport; at
// face 1 the face state's mean molecular weight), on data's gas and transport
// objects. Each point and face is its own entry, so threads with gas objects of their
// own may fill one record together. Gas-library errors are thrown.
struct GasEvaluations;
void recordPointGas(UserDataTag* data, const double* y, size_t j, GasEvaluations& record);
void recordFaceGas(UserDataTag* data, const double* y, size_t j, GasEvaluations& record);

// Vapour pressure (Pa) of pure liquid component 0 (propane) or 1 (n-heptane) at
// temperature T, with this program's vapour-pressure closure.
double pureVapourPressure(int component, double T);
// Partial pressure (Pa) of that component at the droplet surface at temperature T, for
// the liquid composition of the input.
double surfacePartialPressure(const UserDataTag* data, int component, double T);

// --- gas state and transport ---
// Puts the shared gas object into the state of point j (T, unnormalised Y, P).
void setGas(UserDataTag* data, const double* y, unsigned long j);
// Face j+1/2 between points j and j+1: density, thermal conductivity and the nsp
// diffusive mass fluxes (positive outward). Leaves the gas in the face state.
void getTransport(UserDataTag* data, const double* y, unsigned long j, double* rho,
                  double* lambda, double* fluxes);
// Area factor: 1 planar, x cylindrical, x*x spherical, 1 for any other metric.
double calc_area(double x, int* metric);
// Ignition source: QDot while t <= ignTime inside R <= kernelSize, else 0.
double Qdot(double* t, double* R, double* ignTime, double* kernelSize, double* QDot);

// --- liquid properties of the propane/n-heptane droplet (SI) ---
// Each returns NaN when the property library cannot evaluate the state.
double getLiquidRho(double* dropMoleFrac, double T, double P);  // kg/m^3
double getLiquidCp(double* dropMoleFrac, double T, double P);   // J/(kg K)
double getLiquidHv(double* dropMoleFrac, double T, double P);   // J/kg, T not used
double getLiquidMaxT(double* dropMoleFrac, double P);           // K, pure propane T_sat
// The liquid library wants mole fractions that sum to 1; the droplet composition of
// the input need not, so it is scaled into z. False for a composition without liquid.
bool liquidComposition(const double* dropMoleFrac, double z[2]);
// Heat taken up per kg of each component that evaporates from the liquid at (T, P),
// J/kg (liquid::componentHeatsOfVaporisation); NaN where it cannot be evaluated.
void getLiquidLatentHeats(double* dropMoleFrac, double T, double P, double L[2]);
// Sets surfaceAtLimit from the surface state of y (an accepted solution): 1 when T_1
// exceeds getLiquidMaxT at P_1. Keeps the previous regime when the limit cannot be
// evaluated. With the well-mixed liquid it decides that model's regimes instead
// (updateWellMixedRegime). Call it before the integrator starts and after every step.
void updateSurfaceRegime(UserDataTag* data, const double* y);

// --- mass-fraction floor: |Y| <= massFractionTolerance -> 0, bath gas = complement ---
void floorSmallValue(UserDataTag* data, N_Vector* y);

// --- profile locators; v_i = profile[i*stride + component] ---
double maxTemperature(const double* profile, size_t component, size_t stride, size_t count);
// 1-based point of the first largest value; 0 when no value exceeds 0.
int maxTemperatureIndex(const double* profile, size_t component, size_t stride, size_t count);
// Abscissa of the last largest curvature measure; 0 when none is >= 0.
double maxCurvPosition(const double* profile, size_t component, size_t stride,
                       const double* abscissa, size_t count);
// 0-based point of the last largest curvature measure in radius; 0 when none is >= 0.
int maxCurvIndexR(const double* profile, size_t component, size_t stride, size_t radiusOffset,
                  size_t count);

// --- one-time refinement regrid in radius ---
// Returns 0, or -1 after a one-line message when the interpolation fails.
int REGRID(double* y, double* ydot, UserDataTag* data);
// Carries every unknown and its derivative from the radii oldR to newR (N each).
// Returns 0, or -1 after a one-line message when oldR is not strictly increasing.
int INTERPO(double* y, double* ydot, size_t nvar, size_t N, const double* newR,
            const double* oldR);

// --- output tables ---
void printSpaceTimeHeader(UserDataTag* data);
void printSpaceTimeOutput(double t, N_Vector* y, FILE* output, UserDataTag* data);
void printGlobalHeader(UserDataTag* data);
void printTimescaleHeader(UserDataTag* data);
// One-time rate tables at the hottest point; each closes its stream once written.
void getReactions(UserDataTag* data, N_Vector* y, FILE* output);
void getSpecies(UserDataTag* data, N_Vector* y, FILE* output);
