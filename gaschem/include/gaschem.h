// Gas-phase chemistry: an ideal-gas mixture with its reaction kinetics, built from a
// mechanism file (YAML or CHEMKIN-II), and transport managers that evaluate
// viscosity, conductivity and diffusive fluxes at the mixture's current state.
//
// Units are SI with kmol: K, Pa, kg, m, s, J/kmol, kmol/m^3.
// Species and reactions are numbered from 0 in file order.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace gaschem {

constexpr double GasConstant = 8314.4621;  // J/(kmol K)
constexpr double OneAtm = 101325.0;        // Pa
constexpr std::size_t npos = static_cast<std::size_t>(-1);

// The one error type of the library. The message names the file, the line or
// entry, and what is wrong.
class GasError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Gas transport data of one species, converted to SI on reading.
struct TransportData {
    bool present = false;         // false: the mechanism has no transport data for it
    int geometry = 0;             // 0 atom, 1 linear, 2 nonlinear
    double diameter = 0.0;        // Lennard-Jones collision diameter, m
    double wellDepth = 0.0;       // Lennard-Jones well depth epsilon/k_B, K
    double dipole = 0.0;          // dipole moment, C m
    double polarizability = 0.0;  // m^3
    double rotRelax = 0.0;        // rotational relaxation collision number at 298 K
};

struct Mechanism;   // the parsed mechanism (internal)
struct MixState;    // state and temperature caches (internal)

class IdealGasMix {
public:
    // chemistryFile: ".yaml"/".yml" is read as YAML, anything else as CHEMKIN-II.
    // phaseName "" takes the first phase of a YAML file (ignored for CHEMKIN).
    // thermoFile / transportFile: separate CHEMKIN thermo and transport data files;
    // "" means the data stand in the chemistry file.
    explicit IdealGasMix(const std::string& chemistryFile, const std::string& phaseName = "",
                         const std::string& thermoFile = "", const std::string& transportFile = "");
    ~IdealGasMix();
    IdealGasMix(const IdealGasMix&) = delete;
    IdealGasMix& operator=(const IdealGasMix&) = delete;
    // An independent mixture of the same mechanism in the same state, sharing nothing
    // with this one: one object per thread, without reading the files again.
    std::unique_ptr<IdealGasMix> clone() const;

    // --- species and elements ---
    std::size_t nSpecies() const;
    std::size_t nElements() const;
    std::size_t speciesIndex(const std::string& name) const;  // npos when not found
    std::string speciesName(std::size_t k) const;
    const std::vector<std::string>& speciesNames() const;
    std::string elementName(std::size_t m) const;
    double atomicWeight(std::size_t m) const;
    double nAtoms(std::size_t k, std::size_t m) const;  // atoms of element m in species k
    double molecularWeight(std::size_t k) const;        // kg/kmol
    const std::vector<double>& molecularWeights() const;
    double minTemp() const;  // range in which every species' thermo data are valid
    double maxTemp() const;
    const TransportData& transportData(std::size_t k) const;
    std::string defaultTransportModel() const;  // the YAML phase's "transport", "" if none

    // --- state ---
    // Composition strings are "A:1, B:2" (normalised; unknown names are an error).
    void setState_TPX(double T, double P, const std::string& X);
    void setState_TPX(double T, double P, const double* X);
    void setState_TPY(double T, double P, const std::string& Y);
    void setState_TPY(double T, double P, const double* Y);
    void setState_TP(double T, double P);
    void setTemperature(double T);
    void setPressure(double P);
    void setMassFractions(const double* Y);         // clipped at 0 and normalised
    void setMassFractions_NoNorm(const double* Y);  // taken as given
    void setMoleFractions(const double* X);         // clipped at 0 and normalised
    void getMoleFractions(double* X) const;
    void getMassFractions(double* Y) const;
    double moleFraction(std::size_t k) const;
    double massFraction(std::size_t k) const;

    double temperature() const;
    double pressure() const;
    double density() const;               // kg/m^3
    double molarDensity() const;          // kmol/m^3
    double meanMolecularWeight() const;   // kg/kmol
    void getConcentrations(double* c) const;  // kmol/m^3
    double cp_mass() const;               // J/(kg K)
    double cp_mole() const;               // J/(kmol K)
    double cv_mass() const;
    double enthalpy_mass() const;         // J/kg
    double enthalpy_mole() const;         // J/kmol
    double intEnergy_mass() const;
    double entropy_mass() const;          // J/(kg K)
    double entropy_mole() const;
    double gibbs_mass() const;

    // Standard-state (one atmosphere) species properties at the current temperature.
    void getEnthalpy_RT(double* h_RT) const;
    void getCp_R(double* cp_R) const;
    void getEntropy_R(double* s_R) const;
    void getGibbs_RT(double* g_RT) const;

    // --- kinetics ---
    std::size_t nReactions() const;
    std::string reactionString(std::size_t i) const;  // "H + O2 <=> O + OH"
    double reactantStoichCoeff(std::size_t k, std::size_t i) const;
    double productStoichCoeff(std::size_t k, std::size_t i) const;
    bool isReversible(std::size_t i) const;
    // Rate constants at the current state; kmol, m^3, s. For falloff and
    // pressure-dependent reactions they include the pressure and third-body effect.
    void getFwdRateConstants(double* kf) const;
    void getRevRateConstants(double* kr) const;        // 0 for irreversible reactions
    void getEquilibriumConstants(double* Kc) const;    // concentration units
    void getFwdRatesOfProgress(double* q) const;       // kmol/(m^3 s)
    void getRevRatesOfProgress(double* q) const;
    void getNetRatesOfProgress(double* q) const;
    void getCreationRates(double* w) const;            // kmol/(m^3 s), per species
    void getDestructionRates(double* w) const;
    void getNetProductionRates(double* w) const;

    // --- equilibrium ---
    // XY: "HP" or "TP" (also "UV", "SP"). Leaves the mixture in the equilibrium
    // state; raises GasError when it cannot converge.
    void equilibrate(const std::string& XY, const std::string& solver = "auto",
                     double rtol = 1e-9, int maxSteps = 50000, int maxIter = 100,
                     int estimateEquil = 0, int logLevel = 0);

    const Mechanism& mechanism() const { return *mech_; }

private:
    IdealGasMix(const Mechanism& mechanism, const MixState& state);
    std::unique_ptr<Mechanism> mech_;
    std::unique_ptr<MixState> state_;
};

// Transport properties of the gas at its current state. The object keeps a pointer
// to the gas and reads its temperature, pressure and composition at every call.
class Transport {
public:
    virtual ~Transport() = default;
    virtual std::string transportModel() const = 0;
    virtual double viscosity() = 0;               // Pa s
    virtual double thermalConductivity() = 0;     // W/(m K)
    virtual void getMixDiffCoeffs(double* d) = 0;                 // m^2/s
    virtual void getBinaryDiffCoeffs(std::size_t ld, double* d) = 0;  // d[i + j*ld]
    virtual void getMultiDiffCoeffs(std::size_t ld, double* d) = 0;
    virtual void getThermalDiffCoeffs(double* dt) = 0;            // kg/(m s)
    // Diffusive mass fluxes (kg/(m^2 s)) from the temperature gradient gradT[ndim]
    // and the mole-fraction gradients gradX[k + n*ldx]; fluxes[k + n*ldf].
    virtual void getSpeciesFluxes(std::size_t ndim, const double* gradT, std::size_t ldx,
                                  const double* gradX, std::size_t ldf, double* fluxes) = 0;
    // The diffusive mass fluxes of a mixture-averaged model (Mix, UnityLewis) at the
    // current state from given mixture diffusion coefficients dmix[k] (m^2/s): the
    // formula getSpeciesFluxes uses, with a correction velocity that makes them carry
    // no net mass. With the coefficients of this state it gives getSpeciesFluxes bit
    // for bit; with those of a nearby state, fluxes whose coefficients are frozen (a
    // cheap Newton matrix). The multicomponent model raises GasError.
    virtual void getFluxesFromMixDiffCoeffs(const double* dmix, std::size_t ndim, std::size_t ldx,
                                            const double* gradX, std::size_t ldf, double* fluxes) = 0;
    // Whether the model's diffusion goes by mixture diffusion coefficients (the
    // mixture-averaged and unity-Lewis models: getFluxesFromMixDiffCoeffs applies).
    virtual bool hasMixDiffCoeffs() const = 0;
};

// model: "Mix"/"mixture-averaged", "Multi"/"multicomponent",
// "UnityLewis"/"unity-Lewis-number" (and the CHEMKIN-fit variants). The caller owns
// the result. Unknown names raise GasError listing the valid ones.
Transport* newTransportMgr(const std::string& model, IdealGasMix* gas, int logLevel = 0,
                           int ndim = 1);

}  // namespace gaschem
