// Transport managers: mixture-averaged, multicomponent (with thermal diffusion) and
// unity-Lewis-number models on top of an IdealGasMix.
//
// Pure-species viscosities, conductivities and binary diffusion coefficients come
// from Chapman-Enskog theory with Lennard-Jones/Stockmayer collision integrals
// (Hirschfelder, Curtiss & Bird; Kee, Coltrin & Glarborg ch. 12; the CHEMKIN
// TRANSPORT report, Kee et al., SAND86-8246). They are fitted once, at construction,
// as polynomials in ln T over the gas's temperature range, so that an evaluation
// costs polynomial evaluations and the mixture rules only.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "gaschem.h"
#include "mechanism.h"
#include "transport_internal.h"

namespace gaschem {

namespace {

using namespace transport_detail;

constexpr double Pi = 3.14159265358979323846;
constexpr double Avogadro = 6.02214076e26;               // 1/kmol
constexpr double Boltzmann = GasConstant / Avogadro;     // J/K
constexpr double VacuumPermittivity = 8.8541878128e-12;  // F/m
// Floor on mole fractions inside the mixture rules: keeps every species coupled,
// so that pure-species and trace limits stay finite.
constexpr double TinyMoleFraction = 1e-14;
constexpr int FitPoints = 40;
constexpr double ColdestFitTemperature = 200.0;  // K
// Internal heat capacity (per R) below which a species carries no internal energy
// in the multicomponent conductivity (the H atom has exactly none).
constexpr double MinInternalCp_R = 1e-3;

enum class Model { Mix, Multi, UnityLewis };

struct ModelName {
    const char* name;
    const char* alias;
    Model model;
    bool chemkinFits;
};

constexpr ModelName modelNames[] = {
    {"Mix", "mixture-averaged", Model::Mix, false},
    {"Multi", "multicomponent", Model::Multi, false},
    {"UnityLewis", "unity-Lewis-number", Model::UnityLewis, false},
    {"CK_Mix", "mixture-averaged-CK", Model::Mix, true},
    {"CK_Multi", "multicomponent-CK", Model::Multi, true},
};

std::string validModelNames() {
    std::string s;
    for (const ModelName& m : modelNames) {
        if (!s.empty()) s += ", ";
        s += std::string("\"") + m.name + "\", \"" + m.alias + "\"";
    }
    return s;
}

// Parker's temperature dependence of the rotational collision number
// (Brau & Jonkman form): Z(T) = Z(298) F(298)/F(T).
double parkerF(double wellDepth, double T) {
    const double r = wellDepth / T;
    return 1.0 + 0.5 * std::pow(Pi, 1.5) * std::sqrt(r) + (0.25 * Pi * Pi + 2.0) * r +
           std::pow(Pi, 1.5) * r * std::sqrt(r);
}

// Molecular parameters of a collision pair, with the polar/non-polar induction
// correction of the combination rules.
struct PairParameters {
    double wellDepth;  // K
    double diameter;   // m
    double deltaStar;  // reduced dipole moment of the pair
};

class GasTransport : public Transport {
public:
    GasTransport(const ModelName& name, IdealGasMix* gas);

    std::string transportModel() const override { return name_; }
    bool hasMixDiffCoeffs() const override { return model_ != Model::Multi; }
    double viscosity() override;
    double thermalConductivity() override;
    void getMixDiffCoeffs(double* d) override;
    void getBinaryDiffCoeffs(std::size_t ld, double* d) override;
    void getMultiDiffCoeffs(std::size_t ld, double* d) override;
    void getThermalDiffCoeffs(double* dt) override;
    void getSpeciesFluxes(std::size_t ndim, const double* gradT, std::size_t ldx,
                          const double* gradX, std::size_t ldf, double* fluxes) override;
    void getFluxesFromMixDiffCoeffs(const double* dmix, std::size_t ndim, std::size_t ldx, const double* gradX,
                                    std::size_t ldf, double* fluxes) override;

private:
    // Fitted forms. Default: polynomials in ln T of slowly varying quantities, so
    // that no exp is needed: eta/sqrt(T); T^1.5/(D P), the inverse because every
    // mixture rule divides by D; for the conductivity the translational-rotational
    // part of lambda W/(eta R) and rho D_kk/eta, which multiplies the vibrational heat
    // capacity taken from the thermo data at the current temperature. The pair fits
    // are quartics; the species fits, few and cheap, are of degree 6, which follows
    // the steep dipole term of a strongly polar molecule (water at T* < 1) to 0.1 %.
    // CHEMKIN fits: ln eta, ln lambda, ln(D P) as cubics.
    double fittedViscosity(std::size_t k) const;
    double fittedConductivity(std::size_t k, double viscosity, double cpR) const;
    const double* coeffs(const std::vector<double>& table, std::size_t row) const {
        return table.data() + row * static_cast<std::size_t>(speciesDegree_ + 1);
    }

    void buildFits();
    PairParameters pairParameters(std::size_t i, std::size_t j) const;
    double reducedDipole(std::size_t k) const;

    // Reads the gas state; recomputes what depends on temperature when it moved.
    void update();
    // The composition and pressure part of update(); false when the state is unchanged.
    bool readComposition();
    void evaluatePairFits(const std::vector<double>& table, std::vector<double>& out) const;
    void updateMixDiffCoeffs();
    double mixConductivity();
    void solveMulticomponent();
    void factorStefanMaxwell();

    IdealGasMix* gas_;
    std::string name_;
    Model model_;
    bool chemkinFits_;
    int degree_;         // of the pair fits
    int speciesDegree_;  // of the species fits
    std::size_t nsp_;
    std::vector<double> W_;
    std::vector<double> rotHeatCapacity_R_;  // 0, 1, 3/2 by geometry
    std::vector<double> rotRelax298_;
    std::vector<double> wellDepth_;

    // Fit coefficients: per species (viscosity, conductivity), per pair i >= j packed
    // column by column (diffusion, and A*, B*, C* for the multicomponent model).
    std::vector<double> viscFit_, condFit_, selfDiffFit_, diffFit_, astarFit_, bstarFit_, cstarFit_;
    std::vector<double> wilkeA_, wilkeB_;  // Wilke's rule: mass-ratio factors per pair

    // State and caches.
    double T_ = -1.0, P_ = -1.0, lnT_ = 0.0, sqrtT_ = 0.0, invT15_ = 0.0;
    std::vector<double> X_;      // mole fractions as the gas reports them
    std::vector<double> newX_;   // scratch for the comparison with X_
    std::vector<double> Xf_;     // floored at TinyMoleFraction, for the mixture rules
    std::vector<double> Yf_;     // mass fractions consistent with Xf_
    std::vector<double> invSqrtX_;  // 1/sqrt(Xf_), the symmetric scaling of the linear systems
    double meanW_ = 0.0;         // of Xf_
    std::vector<double> visc_, sqrtVisc_, cond_;
    std::vector<double> invDiffP_;  // 1/(D_ij P), nsp x nsp: every mixture rule divides by D
    std::vector<double> astar_, bstar_, cstar_;
    std::vector<double> cpR_;
    std::vector<double> relaxRate_, internalCp_R_;  // multicomponent model, per species
    bool mixValid_ = false, viscValid_ = false, multiValid_ = false, smValid_ = false;
    double viscosity_ = 0.0, conductivity_ = 0.0;
    std::vector<double> dmix_, thermalDiff_;

    // Multicomponent linear systems, allocated once.
    Eigen::MatrixXd lmat_;  // 2K x 2K L-matrix (10 and 00 blocks), symmetrically scaled
    std::vector<double> coupling01_, diag01_;  // the diagonal 10-01 and 01-01 blocks
    Eigen::VectorXd lrhs_, lsol_, lenergy_;  // lenergy_: a10 of the energy blocks alone
    Eigen::LLT<Eigen::MatrixXd> lchol_;
    Eigen::PartialPivLU<Eigen::MatrixXd> llu_, lenergyLU_;
    Eigen::MatrixXd smat_, sinv_, identity_;  // Stefan-Maxwell K x K, scaled
    Eigen::VectorXd srhs_, ssol_;
    Eigen::LLT<Eigen::MatrixXd> schol_;
    Eigen::PartialPivLU<Eigen::MatrixXd> slu_;
    bool smUseLU_ = false;
};

GasTransport::GasTransport(const ModelName& name, IdealGasMix* gas)
    : gas_(gas), name_(name.name), model_(name.model), chemkinFits_(name.chemkinFits),
      degree_(name.chemkinFits ? 3 : 4), speciesDegree_(name.chemkinFits ? 3 : 6), nsp_(gas->nSpecies()),
      // Decompositions sized here, in place: their storage is reused by every compute().
      lchol_(name.model == Model::Multi ? 2 * static_cast<Eigen::Index>(nsp_) : 0),
      llu_(name.model == Model::Multi ? 2 * static_cast<Eigen::Index>(nsp_) : 0),
      lenergyLU_(name.model == Model::Multi ? static_cast<Eigen::Index>(nsp_) : 0),
      schol_(static_cast<Eigen::Index>(nsp_)), slu_(static_cast<Eigen::Index>(nsp_)) {
    for (std::size_t k = 0; k < nsp_; ++k) {
        if (!gas->transportData(k).present)
            throw GasError(gas->mechanism().file + ": transport model '" + name_ + "': species '" + gas->speciesName(k) +
                           "' has no transport data");
    }
    if (!(gas->maxTemp() > gas->minTemp()) || !(gas->minTemp() > 0.0))
        throw GasError("transport model '" + name_ + "': the gas has no valid temperature range");
    W_ = gas->molecularWeights();
    const double rotByGeometry[] = {0.0, 1.0, 1.5};
    for (std::size_t k = 0; k < nsp_; ++k) {
        const TransportData& d = gas->transportData(k);
        rotHeatCapacity_R_.push_back(rotByGeometry[std::clamp(d.geometry, 0, 2)]);
        rotRelax298_.push_back(d.rotRelax);
        wellDepth_.push_back(d.wellDepth);
    }
    const std::size_t K = nsp_;
    X_.assign(K, 0.0);
    newX_.assign(K, 0.0);
    Xf_.assign(K, 0.0);
    invSqrtX_.assign(K, 0.0);
    Yf_.assign(K, 0.0);
    visc_.assign(K, 0.0);
    sqrtVisc_.assign(K, 0.0);
    cond_.assign(K, 0.0);
    invDiffP_.assign(K * K, 0.0);
    cpR_.assign(K, 0.0);
    dmix_.assign(K, 0.0);
    thermalDiff_.assign(K, 0.0);
    wilkeA_.assign(K * K, 0.0);
    wilkeB_.assign(K * K, 0.0);
    for (std::size_t k = 0; k < K; ++k)
        for (std::size_t j = 0; j < K; ++j) {
            wilkeA_[k + j * K] = 1.0 / std::sqrt(8.0 * (1.0 + W_[k] / W_[j]));
            wilkeB_[k + j * K] = std::pow(W_[j] / W_[k], 0.25);
        }
    const Eigen::Index n = static_cast<Eigen::Index>(K);
    smat_.resize(n, n);
    sinv_.resize(n, n);
    identity_ = Eigen::MatrixXd::Identity(n, n);
    srhs_.resize(n);
    ssol_.resize(n);
    if (model_ == Model::Multi) {
        relaxRate_.assign(K, 0.0);
        internalCp_R_.assign(K, 0.0);
        astar_.assign(K * K, 0.0);
        bstar_.assign(K * K, 0.0);
        cstar_.assign(K * K, 0.0);
        lmat_.resize(2 * n, 2 * n);
        lrhs_.resize(2 * n);
        lsol_.resize(2 * n);
        lenergy_.resize(n);
        coupling01_.assign(K, 0.0);
        diag01_.assign(K, 0.0);
    }
    buildFits();
}

double GasTransport::reducedDipole(std::size_t k) const {
    const TransportData& d = gas_->transportData(k);
    return d.dipole * d.dipole /
           (8.0 * Pi * VacuumPermittivity * Boltzmann * d.wellDepth * std::pow(d.diameter, 3));
}

PairParameters GasTransport::pairParameters(std::size_t i, std::size_t j) const {
    const TransportData& a = gas_->transportData(i);
    const TransportData& b = gas_->transportData(j);
    PairParameters p{std::sqrt(a.wellDepth * b.wellDepth), 0.5 * (a.diameter + b.diameter), 0.0};
    const bool polarA = a.dipole > 0.0, polarB = b.dipole > 0.0;
    if (polarA && polarB) {
        p.deltaStar = a.dipole * b.dipole /
                      (8.0 * Pi * VacuumPermittivity * Boltzmann * p.wellDepth * std::pow(p.diameter, 3));
    } else if (polarA != polarB) {
        // Induction between the dipole of the polar and the polarisability of the
        // non-polar partner deepens the well and shrinks the diameter.
        const TransportData& polar = polarA ? a : b;
        const TransportData& nonpolar = polarA ? b : a;
        const double alphaStar = nonpolar.polarizability / std::pow(nonpolar.diameter, 3);
        const double muStar2 = 2.0 * reducedDipole(polarA ? i : j);
        const double xi = 1.0 + 0.25 * alphaStar * muStar2 * std::sqrt(polar.wellDepth / nonpolar.wellDepth);
        p.wellDepth *= xi * xi;
        p.diameter *= std::pow(xi, -1.0 / 6.0);
    }
    return p;
}

void GasTransport::buildFits() {
    const std::size_t K = nsp_;
    // The default fits use no thermo data, so their range reaches down to 200 K
    // even where the thermo data start at 300 K: the gas at a cold droplet surface
    // lies there. The CHEMKIN fits of lambda need cp and keep the gas's range.
    const double Tmin = chemkinFits_ ? gas_->minTemp() : std::min(ColdestFitTemperature, gas_->minTemp());
    const double Tmax = gas_->maxTemp();
    std::vector<double> temps(FitPoints);
    for (int n = 0; n < FitPoints; ++n)
        temps[static_cast<std::size_t>(n)] =
            Tmin * std::pow(Tmax / Tmin, static_cast<double>(n) / (FitPoints - 1));

    // CHEMKIN fits: heat capacities of every species on the fit grid; the gas state
    // is restored after.
    std::vector<double> cpTable(K * FitPoints);
    if (chemkinFits_) {
        const double T0 = gas_->temperature(), P0 = gas_->pressure();
        std::vector<double> Y0(K);
        gas_->getMassFractions(Y0.data());
        for (int n = 0; n < FitPoints; ++n) {
            gas_->setTemperature(temps[static_cast<std::size_t>(n)]);
            gas_->getCp_R(cpTable.data() + static_cast<std::size_t>(n) * K);
        }
        gas_->setTemperature(T0);
        gas_->setMassFractions_NoNorm(Y0.data());
        gas_->setPressure(P0);
    }

    auto appendFit = [&](std::vector<double>& table, const std::vector<double>& values, int degree) {
        const std::vector<double> c = fitPolynomialLnT(temps, values, degree);
        table.insert(table.end(), c.begin(), c.end());
    };

    std::vector<double> values(FitPoints);
    std::vector<double> etaValues(FitPoints), selfDiffValues(FitPoints);
    for (std::size_t k = 0; k < K; ++k) {
        const TransportData& d = gas_->transportData(k);
        const double mass = W_[k] / Avogadro;
        const double deltaStar = reducedDipole(k);
        for (int n = 0; n < FitPoints; ++n) {
            const std::size_t in = static_cast<std::size_t>(n);
            const double T = temps[in];
            const double tstar = T / d.wellDepth;
            const double eta = 5.0 / 16.0 * std::sqrt(Pi * mass * Boltzmann * T) /
                               (Pi * d.diameter * d.diameter * omega22(tstar, deltaStar));
            etaValues[in] = eta;
            values[in] = chemkinFits_ ? std::log(eta) : eta / std::sqrt(T);
        }
        appendFit(viscFit_, values, speciesDegree_);

        // Conductivity: translational, rotational and vibrational parts with the
        // rotational-relaxation corrections of Mason & Monchick (1962) as arranged by
        // Warnatz; the self-diffusion coefficient sets the internal-energy transport.
        for (int n = 0; n < FitPoints; ++n) {
            const std::size_t in = static_cast<std::size_t>(n);
            const double T = temps[in];
            const double tstar = T / d.wellDepth;
            const double eta = etaValues[in];
            const double selfDiffP = 3.0 / 16.0 * std::sqrt(2.0 * Pi * std::pow(Boltzmann * T, 3) / (0.5 * mass)) /
                                     (Pi * d.diameter * d.diameter * omega11(tstar, deltaStar));
            const double rhoD = W_[k] / (GasConstant * T) * selfDiffP;
            const double s = rhoD / eta;
            const double cvTrans = 1.5, cvRot = rotHeatCapacity_R_[k];
            const double zrot = d.rotRelax * parkerF(d.wellDepth, 298.0) / parkerF(d.wellDepth, T);
            const double A = 2.5 - s;
            const double B = zrot + 2.0 / Pi * (5.0 / 3.0 * cvRot + s);
            const double fTrans = 2.5 * (1.0 - 2.0 / Pi * (cvRot / cvTrans) * (A / B));
            const double fRot = s * (1.0 + 2.0 / Pi * A / B);
            if (chemkinFits_) {
                const double cvVib = std::max(0.0, cpTable[in * K + k] - 1.0 - cvTrans - cvRot);
                values[in] = std::log(eta / W_[k] * GasConstant * (fTrans * cvTrans + fRot * cvRot + s * cvVib));
            } else {
                values[in] = fTrans * cvTrans + fRot * cvRot;
                selfDiffValues[in] = s;
            }
        }
        appendFit(condFit_, values, speciesDegree_);
        if (!chemkinFits_) appendFit(selfDiffFit_, selfDiffValues, speciesDegree_);
    }

    // Binary diffusion at unit pressure for every pair; symmetric, so only pairs
    // i >= j are fitted, stored column by column.
    std::vector<double> aValues(FitPoints), bValues(FitPoints), cValues(FitPoints);
    for (std::size_t j = 0; j < K; ++j) {
        for (std::size_t i = j; i < K; ++i) {
            const PairParameters p = pairParameters(i, j);
            const double reducedMass = W_[i] * W_[j] / (W_[i] + W_[j]) / Avogadro;
            for (int n = 0; n < FitPoints; ++n) {
                const std::size_t in = static_cast<std::size_t>(n);
                const double T = temps[in];
                const double tstar = T / p.wellDepth;
                const CollisionIntegrals c = model_ == Model::Multi
                                                 ? collisionIntegrals(tstar, p.deltaStar)
                                                 : CollisionIntegrals{omega11(tstar, p.deltaStar), 0, 0, 0, 0};
                const double dP = 3.0 / 16.0 * std::sqrt(2.0 * Pi * std::pow(Boltzmann * T, 3) / reducedMass) /
                                  (Pi * p.diameter * p.diameter * c.omega11);
                values[in] = chemkinFits_ ? std::log(dP) : std::pow(T, 1.5) / dP;
                aValues[in] = c.astar;
                bValues[in] = c.bstar;
                cValues[in] = c.cstar;
            }
            appendFit(diffFit_, values, degree_);
            if (model_ == Model::Multi) {
                appendFit(astarFit_, aValues, degree_);
                appendFit(bstarFit_, bValues, degree_);
                appendFit(cstarFit_, cValues, degree_);
            }
        }
    }
}

double GasTransport::fittedViscosity(std::size_t k) const {
    const double p = evalPolynomial(coeffs(viscFit_, k), speciesDegree_, lnT_);
    return chemkinFits_ ? std::exp(p) : p * sqrtT_;
}

double GasTransport::fittedConductivity(std::size_t k, double viscosity, double cpR) const {
    const double p = evalPolynomial(coeffs(condFit_, k), speciesDegree_, lnT_);
    if (chemkinFits_) return std::exp(p);
    // A negative vibrational heat capacity is an artefact of the thermo fit or of
    // its extrapolation beyond its range; it must not make lambda negative.
    const double cvVib = std::max(0.0, cpR - 2.5 - rotHeatCapacity_R_[k]);
    const double selfDiffusionRatio = evalPolynomial(coeffs(selfDiffFit_, k), speciesDegree_, lnT_);
    return viscosity * GasConstant / W_[k] * (p + selfDiffusionRatio * cvVib);
}

bool GasTransport::readComposition() {
    const std::size_t K = nsp_;
    const double T = gas_->temperature(), P = gas_->pressure();
    gas_->getMoleFractions(newX_.data());
    const bool sameComposition = std::memcmp(newX_.data(), X_.data(), K * sizeof(double)) == 0;
    if (T == T_ && P == P_ && sameComposition) return false;
    mixValid_ = viscValid_ = multiValid_ = smValid_ = false;
    std::copy(newX_.begin(), newX_.end(), X_.begin());
    P_ = P;
    double sumX = 0.0;
    for (std::size_t k = 0; k < K; ++k) {
        // A smooth positive floor (about X for X >> tiny, tiny at X = 0, tending to 0
        // for negative X): a kink here would spoil difference-quotient Jacobians
        // wherever a species sits at trace level.
        Xf_[k] = 0.5 * (X_[k] + std::sqrt(X_[k] * X_[k] + 4.0 * TinyMoleFraction * TinyMoleFraction));
        sumX += Xf_[k];
    }
    meanW_ = 0.0;
    for (std::size_t k = 0; k < K; ++k) {
        Xf_[k] /= sumX;
        meanW_ += Xf_[k] * W_[k];
    }
    for (std::size_t k = 0; k < K; ++k) {
        Yf_[k] = Xf_[k] * W_[k] / meanW_;
        invSqrtX_[k] = 1.0 / std::sqrt(Xf_[k]);
    }
    return true;
}

void GasTransport::update() {
    if (!readComposition()) return;
    const std::size_t K = nsp_;
    const double T = gas_->temperature();
    if (T == T_) return;

    T_ = T;
    lnT_ = std::log(T);
    sqrtT_ = std::sqrt(T);
    invT15_ = 1.0 / (T * sqrtT_);
    gas_->getCp_R(cpR_.data());
    for (std::size_t k = 0; k < K; ++k) {
        visc_[k] = fittedViscosity(k);
        sqrtVisc_[k] = std::sqrt(visc_[k]);
        cond_[k] = fittedConductivity(k, visc_[k], cpR_[k]);
    }
    evaluatePairFits(diffFit_, invDiffP_);
    if (chemkinFits_) {
        for (double& d : invDiffP_) d = std::exp(-d);
    } else {
        for (double& d : invDiffP_) d *= invT15_;
    }
    if (model_ == Model::Multi) {
        evaluatePairFits(astarFit_, astar_);
        evaluatePairFits(bstarFit_, bstar_);
        evaluatePairFits(cstarFit_, cstar_);
    }
}

// The pair fits dominate an evaluation: a dot product with the powers of ln T,
// independent across pairs, over the packed triangle, then mirrored.
void GasTransport::evaluatePairFits(const std::vector<double>& table, std::vector<double>& out) const {
    const std::size_t K = nsp_, nc = static_cast<std::size_t>(degree_ + 1);
    const double powers[5] = {1.0, lnT_, lnT_ * lnT_, lnT_ * lnT_ * lnT_, lnT_ * lnT_ * lnT_ * lnT_};
    const double* c = table.data();
    for (std::size_t j = 0; j < K; ++j) {
        double* column = out.data() + j * K;
        for (std::size_t i = j; i < K; ++i, c += nc) {
            double p = 0.0;
            for (std::size_t n = 0; n < nc; ++n) p += c[n] * powers[n];
            column[i] = p;
        }
    }
    for (std::size_t j = 0; j < K; ++j)
        for (std::size_t i = j + 1; i < K; ++i) out[j + i * K] = out[i + j * K];
}

double GasTransport::viscosity() {
    update();
    if (viscValid_) return viscosity_;
    // Wilke's rule.
    const std::size_t K = nsp_;
    double eta = 0.0;
    for (std::size_t k = 0; k < K; ++k) {
        double denom = 0.0;
        for (std::size_t j = 0; j < K; ++j) {
            const double f = 1.0 + sqrtVisc_[k] / sqrtVisc_[j] * wilkeB_[k + j * K];
            denom += Xf_[j] * wilkeA_[k + j * K] * f * f;
        }
        eta += Xf_[k] * visc_[k] / denom;
    }
    viscosity_ = eta;
    viscValid_ = true;
    return eta;
}

double GasTransport::mixConductivity() {
    double sum = 0.0, sumInv = 0.0;
    for (std::size_t k = 0; k < nsp_; ++k) {
        sum += Xf_[k] * cond_[k];
        sumInv += Xf_[k] / cond_[k];
    }
    return 0.5 * (sum + 1.0 / sumInv);
}

void GasTransport::updateMixDiffCoeffs() {
    if (mixValid_) return;
    const std::size_t K = nsp_;
    if (model_ == Model::UnityLewis) {
        const double d = mixConductivity() / (gas_->density() * gas_->cp_mass());
        std::fill(dmix_.begin(), dmix_.end(), d);
    } else {
        // D_km = (1 - Y_k) / sum_{j != k} X_j / D_kj, with 1 - Y_k written as the sum
        // over the other species so that it keeps its digits near a pure species.
        for (std::size_t k = 0; k < K; ++k) {
            const double* invD = invDiffP_.data() + k * K;
            double others = 0.0, resistance = 0.0;
            for (std::size_t j = 0; j < k; ++j) {
                others += Xf_[j] * W_[j];
                resistance += Xf_[j] * invD[j];
            }
            for (std::size_t j = k + 1; j < K; ++j) {
                others += Xf_[j] * W_[j];
                resistance += Xf_[j] * invD[j];
            }
            dmix_[k] = others / (meanW_ * resistance * P_);
        }
    }
    mixValid_ = true;
}

double GasTransport::thermalConductivity() {
    update();
    if (model_ == Model::Multi) {
        solveMulticomponent();
        return conductivity_;
    }
    return mixConductivity();
}

void GasTransport::getMixDiffCoeffs(double* d) {
    update();
    updateMixDiffCoeffs();
    std::copy(dmix_.begin(), dmix_.end(), d);
}

void GasTransport::getBinaryDiffCoeffs(std::size_t ld, double* d) {
    update();
    for (std::size_t j = 0; j < nsp_; ++j)
        for (std::size_t i = 0; i < nsp_; ++i) d[i + j * ld] = 1.0 / (invDiffP_[i + j * nsp_] * P_);
}

void GasTransport::getThermalDiffCoeffs(double* dt) {
    update();
    if (model_ == Model::Multi) {
        solveMulticomponent();
        std::copy(thermalDiff_.begin(), thermalDiff_.end(), dt);
    } else {
        std::fill(dt, dt + nsp_, 0.0);
    }
}

// Stefan-Maxwell: sum_j X_i X_j / D_ij (V_j - V_i) = d_i with sum_i Y_i V_i = 0.
// The singular matrix is made definite by adding beta * Y Y^T, which leaves the
// solution of every consistent right-hand side unchanged and enforces the mass
// constraint. Scaled by 1/sqrt(X_i) on both sides so that trace species keep
// well-sized rows; factored by Cholesky.
void GasTransport::factorStefanMaxwell() {
    if (smValid_) return;
    const std::size_t K = nsp_;
    double trace = 0.0;
    for (std::size_t i = 0; i < K; ++i) {
        double diag = 0.0;
        for (std::size_t j = 0; j < K; ++j) {
            if (j == i) continue;
            const double g = Xf_[i] * Xf_[j] * invDiffP_[i + j * K] * P_;
            smat_(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j)) = -g;
            diag += g;
        }
        smat_(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(i)) = diag;
        trace += diag;
    }
    const double beta = trace;
    for (std::size_t i = 0; i < K; ++i)
        for (std::size_t j = 0; j < K; ++j) {
            const Eigen::Index a = static_cast<Eigen::Index>(i), b = static_cast<Eigen::Index>(j);
            smat_(a, b) = (smat_(a, b) + beta * Yf_[i] * Yf_[j]) * invSqrtX_[i] * invSqrtX_[j];
        }
    // Definite for every physical state; an unphysical one (a trial step of the
    // integrator far outside the fitted range) falls back to LU and may give
    // non-finite fluxes, which the caller sees, rather than an exception.
    schol_.compute(smat_);
    smUseLU_ = schol_.info() != Eigen::Success;
    if (smUseLU_) slu_.compute(smat_);
    smValid_ = true;
}

void GasTransport::getMultiDiffCoeffs(std::size_t ld, double* d) {
    update();
    factorStefanMaxwell();
    // V = -H d with H the inverse of the regularised matrix; in the usual form
    // V_i = 1/(X_i W) sum_j W_j D_ij d_j, which gives D_ij = X_i W / W_j (H_ii - H_ij).
    if (smUseLU_)
        sinv_ = slu_.solve(identity_);
    else
        sinv_ = schol_.solve(identity_);
    const std::size_t K = nsp_;
    for (std::size_t j = 0; j < K; ++j)
        for (std::size_t i = 0; i < K; ++i) {
            const Eigen::Index a = static_cast<Eigen::Index>(i), b = static_cast<Eigen::Index>(j);
            const double hii = sinv_(a, a) / Xf_[i];
            const double hij = sinv_(a, b) * invSqrtX_[i] * invSqrtX_[j];
            d[i + j * ld] = i == j ? 0.0 : Xf_[i] * meanW_ / W_[j] * (hii - hij);
        }
}

// The L-matrix of Dixon-Lewis (1968) in the form of the CHEMKIN TRANSPORT report:
// unknowns a10 (translational energy), a00 (diffusion) and a01 (internal energy)
// of every species. The full system L [a10; a00; a01] = [X; 0; X] gives the thermal
// diffusion coefficients D_T,k = 8 W_k X_k a00_k / (5 R). The thermal conductivity
// is that of the first Chapman-Enskog approximation (Hirschfelder, Curtiss & Bird
// eq. 8.2-36 for a binary of atoms): the energy blocks alone,
//   [L1010 L1001; L0110 L0101] [a10; a01] = [X; X],  lambda = -4 sum_k X_k (a10_k + a01_k);
// the coupling to the 00 block would add the thermal-diffusion part of the partial
// conductivity, which the Soret flux already carries. With the 10 block first, the
// leading block of the Cholesky factor of the full matrix factors the energy system
// too. The 00 block is the Stefan-Maxwell matrix, regularised as above so that the
// thermal diffusion coefficients sum to zero. Rotational relaxation couples the
// translational and internal blocks (Monchick, Yun & Mason; Mason & Monchick).
// The 01 block and its coupling to the 10 block are diagonal, so a01 is eliminated
// exactly and a 2K system is solved.
void GasTransport::solveMulticomponent() {
    if (multiValid_) return;
    const std::size_t K = nsp_;
    const Eigen::Index n = static_cast<Eigen::Index>(K);
    lmat_.setZero();
    const double T = T_;
    auto invD = [&](std::size_t i, std::size_t j) { return invDiffP_[i + j * K]; };
    // Rotational relaxation per collision, c_rot/(R Z_rot(T)), with Z_rot held at
    // one collision at least; internal heat capacity per R, zero for atoms.
    for (std::size_t k = 0; k < K; ++k) {
        const double zrot = rotRelax298_[k] * parkerF(wellDepth_[k], 298.0) / parkerF(wellDepth_[k], T);
        relaxRate_[k] = rotHeatCapacity_R_[k] / std::max(1.0, zrot);
        internalCp_R_[k] = cpR_[k] - 2.5 > MinInternalCp_R ? cpR_[k] - 2.5 : 0.0;
    }
    // Rows and columns: the 10 block at I, the 00 block at n + I.
    double trace00 = 0.0;
    for (std::size_t i = 0; i < K; ++i) {
        const Eigen::Index I = static_cast<Eigen::Index>(i);
        double diag0000 = 0.0, diag0010 = 0.0, diag1010 = 0.0, collisions = 0.0, relaxCollisions = 0.0;
        for (std::size_t k = 0; k < K; ++k) {
            const Eigen::Index Kk = static_cast<Eigen::Index>(k);
            const std::size_t ik = i + k * K;
            const double xx = Xf_[i] * Xf_[k] * invD(i, k);
            const double relaxFactor = 1.0 + 5.0 / (3.0 * Pi) * (relaxRate_[i] + relaxRate_[k]);
            const double wsum2 = (W_[i] + W_[k]) * (W_[i] + W_[k]);
            collisions += Xf_[k] * invD(i, k);
            relaxCollisions += Xf_[k] * astar_[ik] * invD(i, k);
            if (k == i) {
                diag1010 -= 2.0 * astar_[ik] * relaxFactor * xx;
                continue;
            }
            lmat_(n + I, n + Kk) = 16.0 * T / 25.0 * xx;
            diag0000 -= 16.0 * T / 25.0 * xx;
            const double thermal = 8.0 * T / 5.0 * xx * (1.2 * cstar_[ik] - 1.0) / (W_[i] + W_[k]);
            diag0010 += thermal * W_[k];
            lmat_(n + I, Kk) = -thermal * W_[i];
            lmat_(I, Kk) = 16.0 * T / 25.0 * xx * W_[i] * W_[k] / wsum2 *
                           (13.75 - 3.0 * bstar_[ik] - 4.0 * astar_[ik] * relaxFactor);
            diag1010 -= xx / wsum2 *
                        (7.5 * W_[i] * W_[i] + 6.25 * W_[k] * W_[k] - 3.0 * W_[k] * W_[k] * bstar_[ik] +
                         4.0 * W_[i] * W_[k] * astar_[ik] * relaxFactor);
        }
        lmat_(n + I, n + I) = diag0000;
        trace00 -= diag0000;
        lmat_(n + I, I) = diag0010;
        lmat_(I, I) = 16.0 * T / 25.0 * diag1010;
        lrhs_(I) = Xf_[i];
        lrhs_(n + I) = 0.0;
        coupling01_[i] = 0.0;
        diag01_[i] = 0.0;
        const double cint = internalCp_R_[i];
        if (cint > 0.0) {
            // Inelastic collisions of species i with every partner relax its
            // rotational energy; diffusion carries its internal energy.
            const double relax = T * Xf_[i] * relaxCollisions * relaxRate_[i] / cint;
            coupling01_[i] = 32.0 / (5.0 * Pi) * relax;
            diag01_[i] = -48.0 / (5.0 * Pi) * relax / cint - 4.0 * T / cint * Xf_[i] * collisions;
            // Eliminate a01_i = (X_i - coupling a10_i) / diag01.
            lmat_(I, I) -= coupling01_[i] * coupling01_[i] / diag01_[i];
            lrhs_(I) -= coupling01_[i] * Xf_[i] / diag01_[i];
        }
    }
    // Symmetric upper-right block, the mass-constraint regularisation and the
    // symmetric scaling by 1/sqrt(X); -L is then positive definite.
    for (Eigen::Index i = 0; i < n; ++i)
        for (Eigen::Index j = 0; j < n; ++j) lmat_(j, n + i) = lmat_(n + i, j);
    for (Eigen::Index i = 0; i < n; ++i)
        for (Eigen::Index j = 0; j < n; ++j)
            lmat_(n + i, n + j) -= trace00 * Yf_[static_cast<std::size_t>(i)] * Yf_[static_cast<std::size_t>(j)];
    for (Eigen::Index b = 0; b < 2 * n; ++b) {
        const double sb = -invSqrtX_[static_cast<std::size_t>(b % n)];
        for (Eigen::Index a = 0; a < 2 * n; ++a) lmat_(a, b) *= sb * invSqrtX_[static_cast<std::size_t>(a % n)];
    }
    for (Eigen::Index a = 0; a < 2 * n; ++a) lrhs_(a) *= -invSqrtX_[static_cast<std::size_t>(a % n)];
    lchol_.compute(lmat_);
    if (lchol_.info() == Eigen::Success) {
        lsol_ = lchol_.solve(lrhs_);
        lenergy_ = lrhs_.head(n);
        const auto factor = lchol_.matrixLLT().topLeftCorner(n, n).triangularView<Eigen::Lower>();
        factor.solveInPlace(lenergy_);
        factor.adjoint().solveInPlace(lenergy_);
    } else {
        llu_.compute(lmat_);
        lsol_ = llu_.solve(lrhs_);
        lenergyLU_.compute(lmat_.topLeftCorner(n, n));
        lenergy_ = lenergyLU_.solve(lrhs_.head(n));
    }
    double lambda = 0.0;
    for (std::size_t i = 0; i < K; ++i) {
        const Eigen::Index I = static_cast<Eigen::Index>(i);
        const double sx = std::sqrt(Xf_[i]);  // the unknowns were scaled by sqrt(X)
        const double a10 = lenergy_(I) / sx;
        const double a01 = diag01_[i] != 0.0 ? (Xf_[i] - coupling01_[i] * a10) / diag01_[i] : 0.0;
        lambda -= 4.0 * Xf_[i] * (a10 + a01);
        thermalDiff_[i] = 8.0 * W_[i] * sx * lsol_(n + I) / (5.0 * GasConstant);
    }
    conductivity_ = lambda;
    multiValid_ = true;
}

void GasTransport::getSpeciesFluxes(std::size_t ndim, const double* gradT, std::size_t ldx,
                                    const double* gradX, std::size_t ldf, double* fluxes) {
    update();
    if (model_ != Model::Multi) {
        updateMixDiffCoeffs();
        getFluxesFromMixDiffCoeffs(dmix_.data(), ndim, ldx, gradX, ldf, fluxes);
        return;
    }
    const std::size_t K = nsp_;
    const double rho = gas_->density();
    solveMulticomponent();
    factorStefanMaxwell();
    for (std::size_t n = 0; n < ndim; ++n) {
        const double* g = gradX + n * ldx;
        double* J = fluxes + n * ldf;
        // Gradients of mole fractions sum to zero; remove any residue so that the
        // constrained solution carries no net mass.
        double sumG = 0.0;
        for (std::size_t k = 0; k < K; ++k) sumG += g[k];
        for (std::size_t k = 0; k < K; ++k)
            srhs_(static_cast<Eigen::Index>(k)) = (g[k] - Xf_[k] * sumG) * invSqrtX_[k];
        if (smUseLU_)
            ssol_ = slu_.solve(srhs_);
        else
            ssol_ = schol_.solve(srhs_);
        const double gradLnT = gradT[n] / T_;
        for (std::size_t k = 0; k < K; ++k) {
            const double v = -ssol_(static_cast<Eigen::Index>(k)) * invSqrtX_[k];
            J[k] = rho * Yf_[k] * v - thermalDiff_[k] * gradLnT;
        }
    }
}

void GasTransport::getFluxesFromMixDiffCoeffs(const double* dmix, std::size_t ndim, std::size_t ldx,
                                              const double* gradX, std::size_t ldf, double* fluxes) {
    if (model_ == Model::Multi)
        throw GasError("getFluxesFromMixDiffCoeffs: the multicomponent model '" + name_ +
                       "' has no mixture diffusion coefficients");
    // Only the composition is read: the temperature fits stay those of the last full
    // evaluation, the coefficients are the caller's.
    readComposition();
    const std::size_t K = nsp_;
    const double rho = gas_->density();
    for (std::size_t n = 0; n < ndim; ++n) {
        const double* g = gradX + n * ldx;
        double* J = fluxes + n * ldf;
        double sum = 0.0;
        for (std::size_t k = 0; k < K; ++k) {
            J[k] = -rho * W_[k] / meanW_ * dmix[k] * g[k];
            sum += J[k];
        }
        for (std::size_t k = 0; k < K; ++k) J[k] -= Yf_[k] * sum;
    }
}

}  // namespace

Transport* newTransportMgr(const std::string& model, IdealGasMix* gas, int, int) {
    if (gas == nullptr) throw GasError("newTransportMgr: no gas object");
    const std::string name = model.empty() ? gas->defaultTransportModel() : model;
    for (const ModelName& m : modelNames) {
        if (name == m.name || name == m.alias) return new GasTransport(m, gas);
    }
    if (name.empty())
        throw GasError("no transport model named and the mechanism names none; valid names: " + validModelNames());
    throw GasError("unknown transport model '" + name + "'; valid names: " + validModelNames());
}

}  // namespace gaschem
