// State and caches of an IdealGasMix. Everything is sized once at construction:
// setting the state and evaluating properties or rates never allocate.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "mechanism.h"

namespace gaschem {

// Values per species and temperature range in MixState::nasa7Coeffs.
constexpr std::size_t kNasa7Packed = 14;

// One concentration factor c_k^order of a rate of progress, or one stoichiometric term.
struct RateTerm {
    std::size_t k = 0;
    double order = 0.0;
};

// The terms of all reactions in one array: reaction i owns [offset[i], offset[i+1]).
// Lists whose orders are all positive integers are stored expanded into unit terms
// ("2 O" as O, O) and flagged, so that their concentration product is plain
// multiplication.
struct FlatTerms {
    std::vector<std::size_t> offset{0};
    std::vector<RateTerm> terms;
    std::vector<unsigned char> unitOrders;

    void add(const std::vector<RateTerm>& list, bool expandIntegerOrders);
    const RateTerm* begin(std::size_t i) const { return terms.data() + offset[i]; }
    const RateTerm* end(std::size_t i) const { return terms.data() + offset[i + 1]; }
};

// One Arrhenius expression A T^b exp(-Ea/RT) as the rate loops use it: A and the
// slot of its temperature factor in ArrheniusFactors.
struct ArrheniusRef {
    double A = 0.0;
    std::uint32_t slot = 0;
};

// The temperature factors exp(b ln T - Ea/RT) of the mechanism, one per distinct
// (b, Ea/R): reactions of one family share them, so each is evaluated once per
// temperature. Slot 0 is (0, 0), the factor 1 of a constant rate.
struct ArrheniusFactors {
    std::vector<double> b{0.0}, EaR{0.0};
    std::vector<double> exponent{0.0}, value{1.0};  // at MixState::kineticsT

    ArrheniusRef add(const Arrhenius& a);
};

// Concentration products of one direction of every reaction, kept as three species
// indices per reaction so that the product is a branch-free gather; unused places
// point at the constant 1 that follows the concentrations. The three indices are
// packed in one word, kCompactIndexBits bits each from the lowest bits up, so that
// the rate loop reads one index word instead of three. Reactions that need more
// factors or real orders, or all when the species outnumber the bits, are listed in
// `general` and use the FlatTerms.
constexpr std::size_t kCompactFactors = 3;
constexpr unsigned kCompactIndexBits = 21;
struct CompactProducts {
    std::vector<std::uint64_t> index;  // one word per reaction
    std::vector<std::size_t> general;
};

// Species-major sparse stoichiometry of the production rates, reactions in
// increasing order. Most coefficients nu'' - nu' are +1 or -1: those terms are
// indices into MixState::q, which holds q, then -q and a 0, and are summed without a
// multiplication in kNetSums interleaved partial sums; each species' list is padded
// with the index of the 0 to a multiple of kNetSums. The others (2 OH, fractional
// coefficients) keep their coefficient.
constexpr std::size_t kNetSums = 4;
struct SpeciesTerms {
    std::vector<std::size_t> unitOffset{0}, otherOffset{0};  // nsp + 1 each
    std::vector<std::uint32_t> unit;           // i for +1, nrxn + i for -1, 2 nrxn for the padding 0
    std::vector<std::uint32_t> otherReaction;
    std::vector<double> otherNu;
};

// 1/Kc as a product of factors in MixState::expG: kKcSpeciesFactors species
// factors and a power (RT/P0)^n, |n| <= kMaxDeltaNu, whose places a reaction keeps
// as 16-bit indices (MixState::kcFactors), the power's last.
constexpr std::size_t kKcSpeciesFactors = 4;
constexpr int kMaxDeltaNu = 3;
using KcPlaces = std::array<std::uint16_t, kKcSpeciesFactors + 1>;
// Places in MixState::expG: the factor 1, the factor 0, the powers (n = 0 here),
// then the species' factors.
constexpr std::size_t kExpGOne = 0, kExpGZero = 1, kExpGPowers = 2 + kMaxDeltaNu;
constexpr std::size_t kExpGSpecies = 3 + 2 * kMaxDeltaNu;

// Reaction data beyond the stoichiometry, arranged for the rate loops.
struct CompiledReaction {
    std::vector<RateTerm> efficiencies;  // eff_k - default, for [M]
    double deltaNu = 0.0;                // sum of nu'' - nu'
    ArrheniusRef second;                 // Reaction::low of falloff, ::high of activated
    ArrheniusRef reverse;                // explicit reverse
    // Pressure-dependent Arrhenius: distinct pressures (ln P) and, per pressure, the
    // range of rates in Reaction::plog that are summed there.
    std::vector<double> plogLnP;
    std::vector<std::size_t> plogBegin;  // plogLnP.size() + 1 offsets
    std::vector<ArrheniusRef> plogRates; // one per Reaction::plog entry
    std::size_t plogCache = 0;           // offset of this reaction's levels in MixState::plogK
    std::size_t chebCache = 0;           // offset in MixState::chebTerms (chebNP values)
};

struct MixState {
    // --- fixed data ---
    std::size_t nsp = 0, nel = 0, nrxn = 0;
    std::vector<std::string> names;
    std::unordered_map<std::string, std::size_t> index;
    std::vector<double> mw, invMw;
    std::vector<double> atoms;  // nsp x nel, atoms[k * nel + m]
    double Tmin = 0.0, Tmax = 0.0;
    std::vector<CompiledReaction> rxn;
    FlatTerms forward;    // forward orders
    FlatTerms reverse;    // product coefficients, the reverse orders
    FlatTerms reactants;  // stoichiometric coefficients
    FlatTerms products;
    FlatTerms net;        // nu'' - nu' per species, zeros dropped
    SpeciesTerms netBySpecies;
    CompactProducts forwardCompact, reverseCompact;
    ArrheniusFactors arrhenius;
    // Reactions by kind, for the loops that only some reactions need.
    std::vector<std::size_t> thirdBodyRxn;   // ThreeBody, Falloff, ChemicallyActivated
    std::vector<std::size_t> threeBodyRxn;   // ThreeBody
    std::vector<std::size_t> falloffRxn;     // Falloff, ChemicallyActivated
    std::vector<std::size_t> troeRxn;        // those of them with the Troe form
    std::vector<std::size_t> otherFalloffRxn;  // and those with the Lindemann or SRI form
    std::vector<std::size_t> plogRxn, chebRxn, explicitReverseRxn;
    std::vector<std::size_t> stateDependentRxn;  // rate constants that depend on more than T
    std::vector<ArrheniusRef> rateRef;       // Reaction::rate of every reaction
    // Reverse rates from Kc. With integer stoichiometry 1/Kc is a product: the
    // species' exp(+-g_k/RT) and a power of RT/P0, their places in expG per
    // reaction; the reactions of kcByExpRxn take it from ln Kc, and those with
    // the factor 0 have no reverse rate from Kc.
    std::vector<std::size_t> kcByExpRxn;
    std::vector<KcPlaces> kcFactors;

    // NASA7 data of the species with two temperature ranges, arranged for the thermo
    // loop: per species the common temperature, and per range kNasa7Packed values:
    // cp/R a1..a5, h/RT a2/2, a3/3, a4/4, a5/5, a6, s/R a3/2, a4/3, a5/4, a7; value j
    // of range r of species k at [(r kNasa7Packed + j) nsp + k]. The other species
    // have zeros there and are evaluated from the Mechanism's data.
    std::vector<std::size_t> otherThermoSpecies;
    std::vector<double> nasa7Mid, nasa7Coeffs;

    // --- state: temperature, density and mass fractions define it ---
    double T = 300.0;
    double density = 0.0;
    double meanMW = 0.0;
    std::vector<double> Y, X;
    std::uint64_t version = 1;  // bumped by every state change

    // --- caches valid at one temperature ---
    double thermoT = -1.0;
    std::vector<double> cp_R, h_RT, s_R, g_RT;
    double kineticsT = -1.0;
    std::vector<double> kfT;      // rate of third-body reactions: k (ThreeBody), k_inf (falloff), k_0 (activated)
    std::vector<double> k2T;      // the other limit of falloff / activated reactions
    std::vector<double> sriBaseT; // SRI: a exp(-b/T) + exp(-T/c)
    std::vector<double> sriScaleT;  // SRI: d T^e
    std::vector<double> troeExp;  // Troe: the exponents of Fcent's three terms (then Fcent), their exps
    std::vector<double> troeLogFcent;  // Troe: log10 Fcent, in the order of troeRxn
    // 1, 0, (RT/P0)^n for n = -kMaxDeltaNu ... kMaxDeltaNu, exp(g_k/RT) (nsp), exp(-g_k/RT) (nsp),
    // the species' factors as values or as mantissa (expG) times 2^expGExponent
    std::vector<double> expG;
    std::vector<std::int64_t> expGExponent;
    std::vector<double> invKc;    // 1/Kc (concentration units), capped at exp(690);
                                  // 0 where the reverse rate does not come from Kc
    std::vector<double> krT;      // explicit reverse rates
    std::vector<double> plogK;    // summed rate at each PLOG pressure
    std::vector<double> chebTerms;  // sum_t a_tp T_t(T~) for each p

    // --- caches valid at one state ---
    std::uint64_t ratesVersion = 0, directionsVersion = 0;
    std::vector<double> conc;     // nsp concentrations, then the constant 1
    std::vector<double> thirdBody;  // [M] of third-body and falloff reactions
    std::vector<double> troeState;  // Troe, in the order of troeRxn: Pr, log10 Pr, ln F, F
    // Rate constants; those of elementary reactions are set with the temperature terms.
    std::vector<double> kf, kr;
    std::vector<double> q;        // net rates of progress, then their negatives, then 0
    std::vector<double> qf, qr;   // at directionsVersion
};

// Species standard-state properties at the state's temperature (once per temperature).
void updateThermo(const Mechanism& mech, MixState& s);

// Arranges the species' thermo data for updateThermo.
void compileThermo(const Mechanism& mech, MixState& s);

// Arranges the reactions for the rate loops and sizes the kinetics caches.
void compileKinetics(const Mechanism& mech, MixState& s);

}  // namespace gaschem
