// Public interface: input checks, unit conversion and the per-thread warm starts.
#include "liquidprops.h"

#include <algorithm>
#include <cmath>

#include "thermo.h"

namespace liquid {

using namespace detail;

namespace {

constexpr double minT = 85.525;  // triple point of propane, lower limit of both equations
constexpr double maxT = 1000.0;  // evaluation limit; the equations are fitted up to 600 K (n-heptane), 650 K (propane)
constexpr double maxP = 100e6;   // upper pressure limit of the n-heptane equation
constexpr double sumTolerance = 1e-6;

bool validT(double T) { return std::isfinite(T) && T >= minT && T <= maxT; }
bool validP(double P) { return std::isfinite(P) && P > 0.0 && P <= maxP; }
bool validZ(const double z[2]) {
    if (!z) return false;
    for (int i = 0; i < 2; ++i)
        if (!std::isfinite(z[i]) || z[i] < 0.0 || z[i] > 1.0) return false;
    return std::fabs(z[0] + z[1] - 1.0) <= sumTolerance;
}

// Last solutions of the calling thread. A call with the same composition starts from them;
// a call with identical arguments returns the stored result.
struct LiquidCache {
    bool valid = false;
    double T = 0, P = 0, z[2] = {0, 0};
    double rho = 0;  // mol/m^3
    Status status = Status::Ok;
    bool haveCp = false;
    double cp = 0;   // J/(kg K)
};
struct FlashCache {
    bool valid = false;  // state and result hold the converged solution at (P, z)
    double P = 0, z[2] = {0, 0};
    FlashState state{};
    SaturationPoint result{};
    // the last failed call, answered again without iterating
    bool failed = false;
    double failedP = 0, failedZ[2] = {0, 0};
    Status failure = Status::Ok;
};
struct PropaneCache {
    bool valid = false;
    PureSat sat{};
};
struct Caches {
    LiquidCache liquid;
    FlashCache flash[2];  // bubble, dew
    PropaneCache propane;
};
thread_local Caches caches;

bool sameZ(const double a[2], const double b[2]) { return a[0] == b[0] && a[1] == b[1]; }

Status liquidRoot(double T, double P, const double z[2], double& rho) {
    LiquidCache& c = caches.liquid;
    if (c.valid && c.T == T && c.P == P && sameZ(c.z, z)) {
        rho = c.rho;
        return c.status;
    }
    const double guess = c.valid && c.status == Status::Ok && sameZ(c.z, z) ? c.rho : 0.0;
    // Above the pseudo-critical temperature there is no distinct liquid; a root below the
    // reducing density is vapour-like, not a liquid.
    const Reducing red = reducing(z);
    Status st;
    if (T >= red.Tr) st = Status::AboveCritical;
    else st = solveDensity(T, P, z, Phase::Liquid, guess, rho);
    if (st == Status::Ok && guess > 0.0 && rho <= red.rhor)
        st = solveDensity(T, P, z, Phase::Liquid, 0.0, rho);  // confirm from a cold start
    if (st == Status::Ok && rho <= red.rhor) st = Status::NoLiquidRoot;
    const bool keepOld = st != Status::Ok && c.valid && c.status == Status::Ok;
    if (!keepOld) c = {true, T, P, {z[0], z[1]}, st == Status::Ok ? rho : 0.0, st, false, 0.0};
    return st;
}

Status saturationPoint(Saturation kind, double P, const double z[2], SaturationPoint& out) {
    if (!validP(P) || !validZ(z)) return Status::InvalidInput;
    FlashCache& c = caches.flash[kind == Saturation::Bubble ? 0 : 1];
    if (c.valid && c.P == P && sameZ(c.z, z)) {
        out = c.result;
        return Status::Ok;
    }
    if (c.failed && c.failedP == P && sameZ(c.failedZ, z)) return c.failure;
    FlashState s = c.state;
    // Warm start for the same composition within a factor 1.5 in pressure.
    const bool warm = c.valid && sameZ(c.z, z) && std::fabs(std::log(P / c.P)) < 0.4;
    const Status st = flash(kind, P, z, s, warm);
    if (st != Status::Ok) {  // the last converged solution stays the next start
        c.failed = true;
        c.failedP = P;
        c.failedZ[0] = z[0];
        c.failedZ[1] = z[1];
        c.failure = st;
        return st;
    }
    const double T = std::exp(s.u[2]);
    const double rho = kind == Saturation::Bubble ? s.rhoL : s.rhoV;
    SaturationPoint r{};
    r.T = T;
    r.incipient[0] = s.incipient[0];
    r.incipient[1] = s.incipient[1];
    r.h = properties(T, rho, z).h / mixtureMolarMass(z);
    c.valid = true;
    c.P = P;
    c.z[0] = z[0];
    c.z[1] = z[1];
    c.state = s;
    c.result = r;
    out = r;
    return Status::Ok;
}

}  // namespace

const char* statusMessage(Status s) {
    switch (s) {
        case Status::Ok: return "ok";
        case Status::InvalidInput:
            return "invalid input: non-finite or out-of-range value, or mole fractions not "
                   "in [0, 1] summing to 1";
        case Status::AboveCritical:
            return "state in or above the critical region: no distinct liquid and vapour";
        case Status::NoLiquidRoot:
            return "no density root on the required phase branch at this temperature and "
                   "pressure";
        case Status::NotConverged: return "iteration did not converge within its limit";
    }
    return "unknown status";
}

Status liquidDensity(double T, double P, const double z[2], double& rho) {
    if (!validT(T) || !validP(P) || !validZ(z)) return Status::InvalidInput;
    double r;
    const Status st = liquidRoot(T, P, z, r);
    if (st == Status::Ok) rho = r * mixtureMolarMass(z);
    return st;
}

Status liquidCp(double T, double P, const double z[2], double& cp) {
    if (!validT(T) || !validP(P) || !validZ(z)) return Status::InvalidInput;
    double r;
    const Status st = liquidRoot(T, P, z, r);
    if (st != Status::Ok) return st;
    LiquidCache& c = caches.liquid;  // holds this state after a successful liquidRoot
    if (!c.haveCp) {
        c.cp = properties(T, r, z).cp / mixtureMolarMass(z);
        c.haveCp = true;
    }
    cp = c.cp;
    return st;
}

Status bubblePoint(double P, const double z[2], SaturationPoint& out) {
    return saturationPoint(Saturation::Bubble, P, z, out);
}

Status dewPoint(double P, const double z[2], SaturationPoint& out) {
    return saturationPoint(Saturation::Dew, P, z, out);
}

Status heatOfVaporisation(double P, const double z[2], double& hv) {
    SaturationPoint dew{}, bubble{};
    Status st = dewPoint(P, z, dew);
    if (st != Status::Ok) return st;
    st = bubblePoint(P, z, bubble);
    if (st != Status::Ok) return st;
    hv = dew.h - bubble.h;
    return Status::Ok;
}

Status componentHeatsOfVaporisation(double T, double P, const double z[2], double L[2]) {
    if (!validT(T) || !validP(P) || !validZ(z)) return Status::InvalidInput;
    double rho;
    Status st = liquidRoot(T, P, z, rho);
    if (st != Status::Ok) return st;
    const double h = properties(T, rho, z).h;
    // Molar enthalpy of the liquid along the binary line x_0 + x_1 = 1, from the root at
    // z (Newton there converges to round-off, so the difference below is smooth).
    auto enthalpyAt = [&](double x0, double& hx) {
        const double x[2] = {x0, 1.0 - x0};
        double r;
        const Status s = solveDensity(T, P, x, Phase::Liquid, rho, r);
        if (s == Status::Ok) hx = properties(T, r, x).h;
        return s;
    };
    constexpr double step = 1e-4;
    const double below = std::max(0.0, z[0] - step), above = std::min(1.0, z[0] + step);
    double hBelow, hAbove;
    if ((st = enthalpyAt(below, hBelow)) != Status::Ok || (st = enthalpyAt(above, hAbove)) != Status::Ok)
        return st;
    const double slope = (hAbove - hBelow) / (above - below);  // dh/dx_0, J/mol
    // Partial molar enthalpies of a binary: h_0 = h + x_1 dh/dx_0, h_1 = h - x_0 dh/dx_0.
    const double partial[2] = {h + z[1] * slope, h - z[0] * slope};
    for (int i = 0; i < 2; ++i) {
        double x[2] = {0.0, 0.0};
        x[i] = 1.0;
        // The ideal-gas limit of the fluid's own equation: at a vanishing density the
        // residual Helmholtz energy and its derivatives vanish.
        const double hIdeal = properties(T, 1e-9, x).h;
        L[i] = (hIdeal - partial[i]) / fluid(i).constants.molarMass;
        if (!std::isfinite(L[i])) return Status::NotConverged;
    }
    return Status::Ok;
}

Status propaneSaturationTemperature(double P, double& T) {
    if (!validP(P)) return Status::InvalidInput;
    PropaneCache& c = caches.propane;
    if (c.valid && c.sat.P == P) {
        T = c.sat.T;
        return Status::Ok;
    }
    PureSat sat{};
    const bool warm = c.valid && std::fabs(std::log(P / c.sat.P)) < 0.4;
    Status st = pureSatAtP(0, P, sat, warm ? &c.sat : nullptr);
    if (st != Status::Ok && warm) st = pureSatAtP(0, P, sat, nullptr);
    if (st != Status::Ok) return st;
    c = {true, sat};
    T = sat.T;
    return Status::Ok;
}

void resetWarmStart() { caches = Caches{}; }

const FluidConstants& fluidConstants(Fluid f) { return fluid(static_cast<int>(f)).constants; }

namespace {
int fluidIndex(Fluid f) { return f == Fluid::Propane ? 0 : 1; }
void pureX(Fluid f, double x[2]) {
    x[0] = f == Fluid::Propane ? 1.0 : 0.0;
    x[1] = 1.0 - x[0];
}
bool validFluid(Fluid f) { return f == Fluid::Propane || f == Fluid::Heptane; }
}  // namespace

Status pureProperties(Fluid f, double T, double rho, PureState& out) {
    if (!validFluid(f) || !validT(T) || !std::isfinite(rho) || !(rho > 0.0))
        return Status::InvalidInput;
    double x[2];
    pureX(f, x);
    const double M = fluid(fluidIndex(f)).constants.molarMass;
    const Props p = properties(T, rho / M, x);
    if (!std::isfinite(p.p) || !std::isfinite(p.cp)) return Status::InvalidInput;
    out = {p.p, p.h / M, p.s / M, p.cp / M, p.cv / M};
    return Status::Ok;
}

namespace {
void fillSaturation(Fluid f, const PureSat& s, PureSaturation& out) {
    double x[2];
    pureX(f, x);
    const double M = fluid(fluidIndex(f)).constants.molarMass;
    out = {s.T, s.P, s.rhoL * M, s.rhoV * M, properties(s.T, s.rhoL, x).h / M,
           properties(s.T, s.rhoV, x).h / M};
}
}  // namespace

Status pureSaturationAtP(Fluid f, double P, PureSaturation& out) {
    if (!validFluid(f) || !validP(P)) return Status::InvalidInput;
    PureSat s{};
    const Status st = pureSatAtP(fluidIndex(f), P, s, nullptr);
    if (st == Status::Ok) fillSaturation(f, s, out);
    return st;
}

Status pureSaturationAtT(Fluid f, double T, PureSaturation& out) {
    if (!validFluid(f) || !validT(T)) return Status::InvalidInput;
    if (T < fluid(fluidIndex(f)).constants.Ttriple) return Status::NoLiquidRoot;
    PureSat s{};
    const Status st = pureSatAtT(fluidIndex(f), T, s);
    if (st == Status::Ok) fillSaturation(f, s, out);
    return st;
}

Status mixtureDensity(double T, double P, const double x[2], Phase phase, double& rhoMolar) {
    if (!validT(T) || !validP(P) || !validZ(x)) return Status::InvalidInput;
    if (phase != Phase::Liquid && phase != Phase::Vapour) return Status::InvalidInput;
    return solveDensity(T, P, x, phase, 0.0, rhoMolar);
}

Status mixtureProperties(double T, double rhoMolar, const double x[2], MixtureState& out) {
    if (!validT(T) || !std::isfinite(rhoMolar) || !(rhoMolar > 0.0) || !validZ(x))
        return Status::InvalidInput;
    const Props p = properties(T, rhoMolar, x);
    if (!std::isfinite(p.p) || !std::isfinite(p.h) || !std::isfinite(p.cp))
        return Status::InvalidInput;
    out = {p.p, p.h, p.cp, {p.lnPhi[0], p.lnPhi[1]}};
    return Status::Ok;
}

double molarMass(const double x[2]) { return mixtureMolarMass(x); }

}  // namespace liquid
