// IdealGasMix: construction, species data, state setting and thermodynamics.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "composition.h"
#include "mechanism.h"
#include "mix_state.h"
#include "wide_loop.h"

namespace gaschem {
namespace {

bool isYamlFile(const std::string& file) {
    auto endsWith = [&](const char* ext) {
        const std::string e(ext);
        if (file.size() < e.size()) return false;
        return lowerCase(file.substr(file.size() - e.size())) == e;
    };
    return endsWith(".yaml") || endsWith(".yml");
}

// NASA polynomials of one species at T (lnT = log(T)).
void evalThermo(const Thermo& th, double T, double lnT, double& cp_R, double& h_RT, double& s_R) {
    std::size_t range = 0;
    const std::size_t nRanges = th.coeffs.size();
    while (range + 1 < nRanges && T > th.Tbounds[range + 1]) ++range;
    const auto& a = th.coeffs[range];
    if (th.kind == Thermo::NASA7) {
        cp_R = a[0] + T * (a[1] + T * (a[2] + T * (a[3] + T * a[4])));
        h_RT = a[0] + T * (a[1] / 2 + T * (a[2] / 3 + T * (a[3] / 4 + T * a[4] / 5))) + a[5] / T;
        s_R = a[0] * lnT + T * (a[1] + T * (a[2] / 2 + T * (a[3] / 3 + T * a[4] / 4))) + a[6];
    } else {
        const double invT = 1.0 / T;
        const double invT2 = invT * invT;
        cp_R = a[0] * invT2 + a[1] * invT + a[2] + T * (a[3] + T * (a[4] + T * (a[5] + T * a[6])));
        h_RT = -a[0] * invT2 + a[1] * lnT * invT + a[2] +
               T * (a[3] / 2 + T * (a[4] / 3 + T * (a[5] / 4 + T * a[6] / 5))) + a[7] * invT;
        s_R = -a[0] * invT2 / 2 - a[1] * invT + a[2] * lnT +
              T * (a[3] + T * (a[4] / 2 + T * (a[5] / 3 + T * a[6] / 4))) + a[8];
    }
}

// Mean molecular weight and mole fractions from the stored mass fractions.
void massToMole(MixState& s) {
    double sum = 0.0;
    for (std::size_t k = 0; k < s.nsp; ++k) sum += s.Y[k] * s.invMw[k];
    s.meanMW = 1.0 / sum;
    for (std::size_t k = 0; k < s.nsp; ++k) s.X[k] = s.Y[k] * s.invMw[k] * s.meanMW;
}

}  // namespace

namespace {

// The NASA7 polynomials of all species at once, coefficient arrays species-minor
// (see MixState::nasa7Coeffs), so that the loop runs over species in vector lanes;
// the outputs overlap nothing (otherwise too many overlap checks stop vectorisation).
GASCHEM_WIDE_LOOP void nasa7Thermo(const double* mid, const double* coeffs, std::size_t n, double T, double lnT,
                                   double* __restrict cp_R, double* __restrict h_RT, double* __restrict s_R) {
    const double invT = 1.0 / T;
    const double* lower = coeffs;
    const double* upper = coeffs + kNasa7Packed * n;
    std::uint64_t Tbits;
    std::memcpy(&Tbits, &T, sizeof Tbits);
    for (std::size_t k = 0; k < n; ++k) {
        // Both ranges are read and one is selected by a bit mask, T > mid compared as
        // integers (positive doubles order as their bits): a blend, where choosing
        // the pointer would be a gather and a branch would stop vectorisation.
        const double midValue = mid[k];
        std::uint64_t midBits;
        std::memcpy(&midBits, &midValue, sizeof midBits);
        const std::uint64_t high = -static_cast<std::uint64_t>(Tbits > midBits);
        auto c = [&](std::size_t j) {
            const double loValue = lower[j * n + k], hiValue = upper[j * n + k];
            std::uint64_t lo, hi;
            std::memcpy(&lo, &loValue, sizeof lo);
            std::memcpy(&hi, &hiValue, sizeof hi);
            const std::uint64_t bits = (hi & high) | (lo & ~high);
            double value;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        };
        cp_R[k] = c(0) + T * (c(1) + T * (c(2) + T * (c(3) + T * c(4))));
        h_RT[k] = c(0) + T * (c(5) + T * (c(6) + T * (c(7) + T * c(8)))) + c(9) * invT;
        s_R[k] = c(0) * lnT + T * (c(1) + T * (c(10) + T * (c(11) + T * c(12)))) + c(13);
    }
}

}  // namespace

void updateThermo(const Mechanism& mech, MixState& s) {
    if (s.thermoT == s.T) return;
    const double T = s.T;
    const double lnT = std::log(T);
    nasa7Thermo(s.nasa7Mid.data(), s.nasa7Coeffs.data(), s.nsp, T, lnT, s.cp_R.data(), s.h_RT.data(), s.s_R.data());
    for (std::size_t k : s.otherThermoSpecies) evalThermo(mech.species[k].thermo, T, lnT, s.cp_R[k], s.h_RT[k], s.s_R[k]);
    for (std::size_t k = 0; k < s.nsp; ++k) s.g_RT[k] = s.h_RT[k] - s.s_R[k];
    s.thermoT = T;
}

void compileThermo(const Mechanism& mech, MixState& s) {
    const std::size_t n = s.nsp;
    s.nasa7Mid.assign(n, 0.0);
    s.nasa7Coeffs.assign(2 * kNasa7Packed * n, 0.0);
    s.otherThermoSpecies.clear();
    for (std::size_t k = 0; k < n; ++k) {
        const Thermo& th = mech.species[k].thermo;
        if (th.kind != Thermo::NASA7 || th.coeffs.size() != 2) {
            s.otherThermoSpecies.push_back(k);
            continue;
        }
        s.nasa7Mid[k] = std::max(th.Tbounds[1], 0.0);  // compared as bits with T > 0
        for (std::size_t range = 0; range < 2; ++range) {
            const auto& a = th.coeffs[range];
            const double packed[kNasa7Packed] = {a[0],     a[1],     a[2],     a[3],     a[4],     a[1] / 2, a[2] / 3,
                                                 a[3] / 4, a[4] / 5, a[5],     a[2] / 2, a[3] / 3, a[4] / 4, a[6]};
            for (std::size_t j = 0; j < kNasa7Packed; ++j) s.nasa7Coeffs[(range * kNasa7Packed + j) * n + k] = packed[j];
        }
    }
}

IdealGasMix::IdealGasMix(const std::string& chemistryFile, const std::string& phaseName,
                         const std::string& thermoFile, const std::string& transportFile)
    : mech_(std::make_unique<Mechanism>()), state_(std::make_unique<MixState>()) {
    *mech_ = isYamlFile(chemistryFile) ? readYamlMechanism(chemistryFile, phaseName)
                                       : readChemkinMechanism(chemistryFile, thermoFile, transportFile);
    validateMechanism(*mech_);

    const Mechanism& m = *mech_;
    MixState& s = *state_;
    s.nsp = m.species.size();
    s.nel = m.elements.size();
    s.nrxn = m.reactions.size();
    s.atoms.assign(s.nsp * s.nel, 0.0);
    s.Tmin = 0.0;
    s.Tmax = std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < s.nsp; ++k) {
        const Species& sp = m.species[k];
        s.names.push_back(sp.name);
        s.index.emplace(sp.name, k);
        double w = 0.0;
        for (const auto& [symbol, n] : sp.composition) {
            for (std::size_t e = 0; e < s.nel; ++e) {
                if (equalNoCase(m.elements[e].name, symbol)) {
                    s.atoms[k * s.nel + e] += n;
                    w += n * m.elements[e].atomicWeight;
                }
            }
        }
        if (w <= 0.0) throw GasError(m.file + ": species '" + sp.name + "' has no mass");
        s.mw.push_back(w);
        s.invMw.push_back(1.0 / w);
        s.Tmin = std::max(s.Tmin, sp.thermo.Tbounds.front());
        s.Tmax = std::min(s.Tmax, sp.thermo.Tbounds.back());
    }
    s.Y.assign(s.nsp, 0.0);
    s.X.assign(s.nsp, 0.0);
    s.cp_R.assign(s.nsp, 0.0);
    s.h_RT.assign(s.nsp, 0.0);
    s.s_R.assign(s.nsp, 0.0);
    s.g_RT.assign(s.nsp, 0.0);
    compileThermo(m, s);
    compileKinetics(m, s);

    // Initial state: the phase's "state" if given, else 300 K, one atmosphere, pure first species.
    const double T0 = m.initialT > 0.0 ? m.initialT : 300.0;
    if (m.initialComposition.size() == s.nsp) {
        if (m.initialCompositionIsMass) setState_TPY(T0, m.initialP, m.initialComposition.data());
        else setState_TPX(T0, m.initialP, m.initialComposition.data());
    } else {
        std::vector<double> X(s.nsp, 0.0);
        X[0] = 1.0;
        setState_TPX(T0, m.initialP, X.data());
    }
}

IdealGasMix::IdealGasMix(const Mechanism& mechanism, const MixState& state)
    : mech_(std::make_unique<Mechanism>(mechanism)), state_(std::make_unique<MixState>(state)) {}

std::unique_ptr<IdealGasMix> IdealGasMix::clone() const {
    return std::unique_ptr<IdealGasMix>(new IdealGasMix(*mech_, *state_));
}

IdealGasMix::~IdealGasMix() = default;

// --- species and elements ---

std::size_t IdealGasMix::nSpecies() const { return state_->nsp; }
std::size_t IdealGasMix::nElements() const { return state_->nel; }

std::size_t IdealGasMix::speciesIndex(const std::string& name) const {
    auto it = state_->index.find(name);
    return it == state_->index.end() ? npos : it->second;
}

std::string IdealGasMix::speciesName(std::size_t k) const {
    if (k >= state_->nsp) throw GasError("species index " + std::to_string(k) + " out of range");
    return state_->names[k];
}

const std::vector<std::string>& IdealGasMix::speciesNames() const { return state_->names; }

std::string IdealGasMix::elementName(std::size_t m) const {
    if (m >= state_->nel) throw GasError("element index " + std::to_string(m) + " out of range");
    return mech_->elements[m].name;
}

double IdealGasMix::atomicWeight(std::size_t m) const {
    if (m >= state_->nel) throw GasError("element index " + std::to_string(m) + " out of range");
    return mech_->elements[m].atomicWeight;
}

double IdealGasMix::nAtoms(std::size_t k, std::size_t m) const {
    if (k >= state_->nsp || m >= state_->nel) throw GasError("species or element index out of range");
    return state_->atoms[k * state_->nel + m];
}

double IdealGasMix::molecularWeight(std::size_t k) const {
    if (k >= state_->nsp) throw GasError("species index " + std::to_string(k) + " out of range");
    return state_->mw[k];
}

const std::vector<double>& IdealGasMix::molecularWeights() const { return state_->mw; }
double IdealGasMix::minTemp() const { return state_->Tmin; }
double IdealGasMix::maxTemp() const { return state_->Tmax; }

const TransportData& IdealGasMix::transportData(std::size_t k) const {
    if (k >= state_->nsp) throw GasError("species index " + std::to_string(k) + " out of range");
    return mech_->species[k].transport;
}

std::string IdealGasMix::defaultTransportModel() const { return mech_->transportModel; }

// --- state ---
// As for any ideal-gas phase, the state is temperature, density and composition:
// setTemperature and the composition setters keep the density, setPressure sets it.

void IdealGasMix::setTemperature(double T) {
    if (!(T > 0.0) || !std::isfinite(T)) throw GasError("temperature must be positive and finite");
    state_->T = T;
    ++state_->version;
}

void IdealGasMix::setPressure(double P) {
    if (!(P > 0.0) || !std::isfinite(P)) throw GasError("pressure must be positive and finite");
    MixState& s = *state_;
    s.density = P * s.meanMW / (GasConstant * s.T);
    ++s.version;
}

void IdealGasMix::setMassFractions_NoNorm(const double* Y) {
    MixState& s = *state_;
    std::copy(Y, Y + s.nsp, s.Y.begin());
    massToMole(s);
    ++s.version;
}

void IdealGasMix::setMassFractions(const double* Y) {
    MixState& s = *state_;
    double sum = 0.0;
    for (std::size_t k = 0; k < s.nsp; ++k) sum += std::max(Y[k], 0.0);
    if (!(sum > 0.0) || !std::isfinite(sum)) throw GasError("mass fractions must have a positive, finite sum");
    for (std::size_t k = 0; k < s.nsp; ++k) s.Y[k] = std::max(Y[k], 0.0) / sum;
    massToMole(s);
    ++s.version;
}

void IdealGasMix::setMoleFractions(const double* X) {
    MixState& s = *state_;
    double sum = 0.0;
    for (std::size_t k = 0; k < s.nsp; ++k) sum += std::max(X[k], 0.0);
    if (!(sum > 0.0) || !std::isfinite(sum)) throw GasError("mole fractions must have a positive, finite sum");
    double mmw = 0.0;
    for (std::size_t k = 0; k < s.nsp; ++k) {
        s.X[k] = std::max(X[k], 0.0) / sum;
        mmw += s.X[k] * s.mw[k];
    }
    s.meanMW = mmw;
    for (std::size_t k = 0; k < s.nsp; ++k) s.Y[k] = s.X[k] * s.mw[k] / mmw;
    ++s.version;
}

void IdealGasMix::setState_TP(double T, double P) {
    setTemperature(T);
    setPressure(P);
}

void IdealGasMix::setState_TPX(double T, double P, const double* X) {
    setMoleFractions(X);
    setState_TP(T, P);
}

void IdealGasMix::setState_TPY(double T, double P, const double* Y) {
    setMassFractions(Y);
    setState_TP(T, P);
}

void IdealGasMix::setState_TPX(double T, double P, const std::string& X) {
    const std::vector<double> values =
        parseComposition(X, state_->nsp, [this](const std::string& n) { return speciesIndex(n); });
    setState_TPX(T, P, values.data());
}

void IdealGasMix::setState_TPY(double T, double P, const std::string& Y) {
    const std::vector<double> values =
        parseComposition(Y, state_->nsp, [this](const std::string& n) { return speciesIndex(n); });
    setState_TPY(T, P, values.data());
}

void IdealGasMix::getMoleFractions(double* X) const { std::copy(state_->X.begin(), state_->X.end(), X); }
void IdealGasMix::getMassFractions(double* Y) const { std::copy(state_->Y.begin(), state_->Y.end(), Y); }

double IdealGasMix::moleFraction(std::size_t k) const {
    if (k >= state_->nsp) throw GasError("species index " + std::to_string(k) + " out of range");
    return state_->X[k];
}

double IdealGasMix::massFraction(std::size_t k) const {
    if (k >= state_->nsp) throw GasError("species index " + std::to_string(k) + " out of range");
    return state_->Y[k];
}

double IdealGasMix::temperature() const { return state_->T; }
double IdealGasMix::pressure() const { return state_->density * GasConstant * state_->T / state_->meanMW; }
double IdealGasMix::density() const { return state_->density; }
double IdealGasMix::molarDensity() const { return state_->density / state_->meanMW; }
double IdealGasMix::meanMolecularWeight() const { return state_->meanMW; }

void IdealGasMix::getConcentrations(double* c) const {
    const MixState& s = *state_;
    for (std::size_t k = 0; k < s.nsp; ++k) c[k] = s.density * s.Y[k] * s.invMw[k];
}

// --- thermodynamic properties ---

double IdealGasMix::cp_mole() const {
    MixState& s = *state_;
    updateThermo(*mech_, s);
    double sum = 0.0;
    for (std::size_t k = 0; k < s.nsp; ++k) sum += s.X[k] * s.cp_R[k];
    return GasConstant * sum;
}

double IdealGasMix::cp_mass() const { return cp_mole() / state_->meanMW; }
double IdealGasMix::cv_mass() const { return (cp_mole() - GasConstant) / state_->meanMW; }

double IdealGasMix::enthalpy_mole() const {
    MixState& s = *state_;
    updateThermo(*mech_, s);
    double sum = 0.0;
    for (std::size_t k = 0; k < s.nsp; ++k) sum += s.X[k] * s.h_RT[k];
    return GasConstant * s.T * sum;
}

double IdealGasMix::enthalpy_mass() const { return enthalpy_mole() / state_->meanMW; }

double IdealGasMix::intEnergy_mass() const {
    return (enthalpy_mole() - GasConstant * state_->T) / state_->meanMW;
}

// Ideal mixing: s = sum X_k (s_k° - R ln X_k - R ln(P/P0)); species absent add nothing.
double IdealGasMix::entropy_mole() const {
    MixState& s = *state_;
    updateThermo(*mech_, s);
    const double lnP = std::log(pressure() / OneAtm);
    double sum = 0.0;
    for (std::size_t k = 0; k < s.nsp; ++k) {
        const double x = s.X[k];
        sum += x * (s.s_R[k] - lnP);
        if (x > 0.0) sum -= x * std::log(x);
    }
    return GasConstant * sum;
}

double IdealGasMix::entropy_mass() const { return entropy_mole() / state_->meanMW; }
double IdealGasMix::gibbs_mass() const { return enthalpy_mass() - state_->T * entropy_mass(); }

void IdealGasMix::getEnthalpy_RT(double* h_RT) const {
    updateThermo(*mech_, *state_);
    std::copy(state_->h_RT.begin(), state_->h_RT.end(), h_RT);
}

void IdealGasMix::getCp_R(double* cp_R) const {
    updateThermo(*mech_, *state_);
    std::copy(state_->cp_R.begin(), state_->cp_R.end(), cp_R);
}

void IdealGasMix::getEntropy_R(double* s_R) const {
    updateThermo(*mech_, *state_);
    std::copy(state_->s_R.begin(), state_->s_R.end(), s_R);
}

void IdealGasMix::getGibbs_RT(double* g_RT) const {
    updateThermo(*mech_, *state_);
    std::copy(state_->g_RT.begin(), state_->g_RT.end(), g_RT);
}

}  // namespace gaschem
