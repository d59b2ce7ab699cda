// Reaction kinetics of an IdealGasMix: rate constants, rates of progress and
// production rates. Terms that depend on temperature only are evaluated once per
// temperature; the rest once per state; nothing is allocated here after construction.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "exp_array.h"
#include "log_array.h"
#include "mechanism.h"
#include "mix_state.h"
#include "wide_loop.h"

namespace gaschem {
namespace {

constexpr double kTiny = 1e-300;
constexpr double kHuge = 1e300;
constexpr double kMaxExp = 690.0;  // exp(690) ~ 1e299, well inside double range
constexpr double kLn10 = 2.302585092994045684;

// exp(-T/theta), which a zero theta turns off rather than into a division by zero.
double expDecay(double T, double theta) { return theta == 0.0 ? 0.0 : std::exp(-T / theta); }

// Below this concentration (kmol/m^3) a fractional order between 0 and 1 is rounded off.
// Fuel below it still burns, linearly, within tens of nanoseconds in a flame at 10 atm.
constexpr double kFractionalOrderFloor = 1e-6;

// c^order. Integer positive orders multiply out, and a negative concentration keeps its
// sign, as in the mass-action law; so do fractional orders above one (sign(c)|c|^order).
// An order between 0 and 1 (global fuel orders such as 0.1) has an infinite slope at
// zero, and an implicit integrator's Newton iteration on c + h k c^order = c_old
// overshoots to about (1 - 1/order) c, then diverges wherever h k c^(order-1) is large:
// at every flame edge, where the fuel falls through many decades within two points.
// So below kFractionalOrderFloor the factor is the cubic a u + b u^3, u = c / floor,
// that meets c^order with equal value and slope at the floor, and for c <= 0 it goes on
// as the straight line of its slope at zero. The factor is then increasing, concave
// over the whole line and continuously differentiable, which keeps the Newton iteration
// on one side of the root once it has crossed it; a slightly negative concentration is
// driven back to zero. Above the floor nothing changes. Negative orders give 0 for
// c <= 0, so that a vanishing concentration never yields an infinity or a NaN.
double concentrationFactor(double c, double order) {
    if (order == 1.0) return c;
    if (order == 2.0) return c * c;
    if (order == 0.0) return 1.0;
    if (order == 3.0) return c * c * c;
    if (order > 0.0 && order == std::floor(order)) return std::pow(c, order);
    if (order < 0.0) return c > 0.0 ? std::pow(c, order) : 0.0;
    if (order > 1.0) return c < 0.0 ? -std::pow(-c, order) : std::pow(c, order);
    if (c >= kFractionalOrderFloor) return std::pow(c, order);
    const double u = c / kFractionalOrderFloor;
    const double cubic = c > 0.0 ? (order - 1.0) * u * u * u : 0.0;
    return std::pow(kFractionalOrderFloor, order) * 0.5 * ((3.0 - order) * u + cubic);
}

double product(const FlatTerms& list, std::size_t i, const std::vector<double>& conc) {
    double p = 1.0;
    if (list.unitOrders[i]) {
        for (const RateTerm* t = list.begin(i); t != list.end(i); ++t) p *= conc[t->k];
    } else {
        for (const RateTerm* t = list.begin(i); t != list.end(i); ++t) p *= concentrationFactor(conc[t->k], t->order);
    }
    return p;
}

// Chebyshev polynomials T_0(x), T_1(x), ... one after the other, by the recurrence
// T_(n+1) = 2x T_n - T_(n-1).
class ChebyshevSeries {
public:
    explicit ChebyshevSeries(double x) : x_(x) {}
    double next() {
        const double t = n_ == 0 ? 1.0 : (n_ == 1 ? x_ : 2.0 * x_ * cur_ - prev_);
        prev_ = cur_;
        cur_ = t;
        ++n_;
        return t;
    }

private:
    double x_, prev_ = 0.0, cur_ = 0.0;
    int n_ = 0;
};

// Reduced pressure Pr = k_0 [M] / k_inf of falloff reaction i, and its rate
// constant without the broadening factor F: k_inf Pr/(1 + Pr) (falloff) or
// k_0/(1 + Pr) (chemically activated).
double lindemannRate(const Reaction& r, const MixState& s, std::size_t i, double& Pr) {
    const double M = s.thirdBody[i];
    if (r.type == ReactionType::Falloff) {
        Pr = std::min(std::max(s.k2T[i] * M / std::max(s.kfT[i], kTiny), 0.0), kHuge);
        return s.kfT[i] * (Pr / (1.0 + Pr));
    }
    Pr = std::min(std::max(s.kfT[i] * M / std::max(s.k2T[i], kTiny), 0.0), kHuge);
    return s.kfT[i] / (1.0 + Pr);
}

// Broadening factor F of the Lindemann (1) and SRI forms at reduced pressure Pr;
// the Troe form is evaluated for all its reactions at once (troeBroadening).
double falloffFactor(const Reaction& r, const MixState& s, std::size_t i, double Pr) {
    if (r.falloff == FalloffForm::Lindemann) return 1.0;
    const double logPr = std::log10(std::min(std::max(Pr, kTiny), kHuge));
    const double x = 1.0 / (1.0 + logPr * logPr);
    return s.sriScaleT[i] * std::pow(s.sriBaseT[i], x);
}

// Troe broadening (Gilbert, Luther & Troe 1983) of all Troe reactions, whose rate
// constants hold the Lindemann form and whose reduced pressures open troeState:
// log10 F = log10 Fcent / (1 + f1^2), f1 = (log10 Pr + c) / (n - 0.14 (log10 Pr + c)),
// c = -0.4 - 0.67 log10 Fcent, n = 0.75 - 1.27 log10 Fcent. The log10 and the 10^x
// run over arrays.
void troeBroadening(MixState& s) {
    const std::size_t nt = s.troeRxn.size();
    double* Pr = s.troeState.data();
    double* logPr = Pr + nt;
    double* exponent = logPr + nt;
    double* F = exponent + nt;
    log10Array(Pr, logPr, nt);
    for (std::size_t j = 0; j < nt; ++j) {
        const double logFcent = s.troeLogFcent[j];
        const double c = -0.4 - 0.67 * logFcent;
        const double n = 0.75 - 1.27 * logFcent;
        const double f1 = (logPr[j] + c) / (n - 0.14 * (logPr[j] + c));
        exponent[j] = kLn10 * logFcent / (1.0 + f1 * f1);  // ln F
    }
    expArray(exponent, F, nt);
    for (std::size_t j = 0; j < nt; ++j) s.kf[s.troeRxn[j]] *= F[j];
}

double arrheniusAt(const ArrheniusRef& a, const MixState& s) { return a.A * s.arrhenius.value[a.slot]; }

// ln Kc of reaction i in concentration units at the thermo cache's temperature;
// lnStd = ln(P0/RT) there.
double lnEquilibriumConstant(const MixState& s, std::size_t i, double lnStd) {
    double dg = 0.0;
    for (const RateTerm* t = s.net.begin(i); t != s.net.end(i); ++t) dg += t->order * s.g_RT[t->k];
    return -dg + s.rxn[i].deltaNu * lnStd;
}

// exp(g_k/RT), exp(-g_k/RT) and the powers of RT/P0 from which 1/Kc =
// exp(sum_k nu_k g_k/RT) (RT/P0)^deltaNu is a product: one exp per species, not per
// reaction. Where the reactions' factors could leave the double range on the way,
// the species' exponentials are kept as mantissa and binary exponent; returns
// whether they are plain values instead.
bool equilibriumFactors(MixState& s) {
    const std::size_t K = s.nsp;
    double* G = s.expG.data() + kExpGSpecies;
    std::int64_t* E = s.expGExponent.data() + kExpGSpecies;
    const double RT_P0 = GasConstant * s.T / OneAtm;
    double maxAbsG = 0.0;
    for (std::size_t k = 0; k < K; ++k) maxAbsG = std::max(maxAbsG, std::fabs(s.g_RT[k]));
    // Factors as plain values need every partial product of a reaction to stay a
    // normal double (exp(-708) and up); the products are then the same, bit for
    // bit, as those of mantissas scaled afterwards, since scaling by 2^n is exact.
    const bool plainValues = kKcSpeciesFactors * maxAbsG + kMaxDeltaNu * std::fabs(std::log(RT_P0)) < 700.0;
    if (plainValues) expArray(s.g_RT.data(), G, K);
    else expArraySplit(s.g_RT.data(), G, E, K);
    for (std::size_t k = 0; k < K; ++k) {
        G[K + k] = 1.0 / G[k];
        E[K + k] = -E[k];
    }
    double* powers = s.expG.data() + kExpGPowers;
    for (int n = 1; n <= kMaxDeltaNu; ++n) {
        powers[n] = powers[n - 1] * RT_P0;
        powers[-n] = powers[-n + 1] / RT_P0;
    }
    return plainValues;
}

// Whether 1/Kc from the product of factors can stand: within the cap exp(690) and
// above exp(-690), or 0 (the factor 0: no reverse rate from Kc; a product of the
// species' factors is never 0). False for NaN.
const double kMaxInvKc = std::exp(kMaxExp), kMinInvKc = std::exp(-kMaxExp);
bool invKcInRange(double v) { return (v <= kMaxInvKc) & ((v >= kMinInvKc) | (v == 0.0)); }

// How many of the n values of 1/Kc are not invKcInRange.
GASCHEM_WIDE_LOOP std::size_t countOutOfRange(const double* invKc, std::size_t n) {
    std::uint64_t count = 0;
    for (std::size_t i = 0; i < n; ++i) count += !invKcInRange(invKc[i]);
    return count;
}

// kf = A T^b exp(-Ea/RT), 1/Kc as the product of its factors in expG (with their
// binary exponents in expGExponent when withExponents; NaN where they leave the
// range of the scale) and kr = kf/Kc, of every reaction in one pass. Reactions
// whose reverse rate does not come from the product have the factor 0, which leaves
// 1/Kc = 0. Returns how many reactions have a 1/Kc that is not invKcInRange, to be
// taken from ln Kc.
template <bool withExponents>
std::size_t rateConstantsAndKc(MixState& s) {
    const double* G = s.expG.data();
    const std::int64_t* E = s.expGExponent.data();
    const KcPlaces* places = s.kcFactors.data();
    const ArrheniusRef* rate = s.rateRef.data();
    const double* arrhenius = s.arrhenius.value.data();
    double* kf = s.kf.data();
    double* invKc = s.invKc.data();
    double* kr = s.kr.data();
    for (std::size_t i = 0, n = s.nrxn; i < n; ++i) {
        const KcPlaces& f = places[i];
        double v = (G[f[0]] * G[f[1]]) * (G[f[2]] * G[f[3]]) * G[f[4]];
        if (withExponents) {
            const std::int64_t e = E[f[0]] + E[f[1]] + E[f[2]] + E[f[3]];
            const std::int64_t clamped = std::min<std::int64_t>(std::max<std::int64_t>(e, -1000), 1000);
            const std::uint64_t scaleBits = static_cast<std::uint64_t>(clamped + 1023) << 52;
            double scale;
            std::memcpy(&scale, &scaleBits, sizeof scale);
            v = e == clamped ? v * scale : std::numeric_limits<double>::quiet_NaN();
        }
        const double k = rate[i].A * arrhenius[rate[i].slot];
        kf[i] = k;
        invKc[i] = v;
        kr[i] = k * v;
    }
    // Counted in a pass of its own, which vectorises.
    return countOutOfRange(invKc, s.nrxn);
}

// Temperature-only parts of the rate constants: Arrhenius expressions, falloff
// temperature terms, PLOG levels and Chebyshev temperature sums.
void rateConstantsT(const Mechanism& mech, MixState& s, bool plainKcFactors) {
    const double T = s.T;
    const double lnT = std::log(T), invT = 1.0 / T;
    ArrheniusFactors& af = s.arrhenius;
    const std::size_t nf = af.value.size();
    for (std::size_t p = 1; p < nf; ++p) af.exponent[p] = af.b[p] * lnT - af.EaR[p] * invT;
    expArray(af.exponent.data() + 1, af.value.data() + 1, nf - 1);
    // The rate constants of elementary reactions depend on temperature alone: set
    // here, once; updateRates sets those of the others at every state.
    const std::size_t nFallback = plainKcFactors ? rateConstantsAndKc<false>(s) : rateConstantsAndKc<true>(s);
    // Capped so that a vanishing kf never meets an infinite 1/Kc.
    const double lnStd = -std::log(GasConstant * T / OneAtm);
    auto fromLnKc = [&](std::size_t i) {
        s.invKc[i] = std::exp(std::min(-lnEquilibriumConstant(s, i, lnStd), kMaxExp));
        s.kr[i] = s.kf[i] * s.invKc[i];
    };
    for (std::size_t i = 0; nFallback > 0 && i < s.nrxn; ++i) {
        if (!invKcInRange(s.invKc[i])) fromLnKc(i);
    }
    for (std::size_t i : s.kcByExpRxn) fromLnKc(i);
    for (std::size_t i : s.thirdBodyRxn) s.kfT[i] = s.kf[i];
    for (std::size_t i : s.falloffRxn) {
        const Reaction& r = mech.reactions[i];
        s.k2T[i] = arrheniusAt(s.rxn[i].second, s);
        const auto& p = r.falloffParams;
        if (r.falloff == FalloffForm::SRI) {
            s.sriBaseT[i] = p[0] * std::exp(-p[1] / T) + expDecay(T, p[2]);
            s.sriScaleT[i] = p.size() > 3 ? p[3] * std::pow(T, p[4]) : 1.0;
        }
    }
    // Troe: Fcent = (1 - A) exp(-T/T3) + A exp(-T/T1) + exp(-T2/T), the three
    // exponentials of all Troe reactions as one array (an absent or zero term has
    // the exponent -inf).
    double* troe = s.troeExp.data();
    for (std::size_t j = 0; j < s.troeRxn.size(); ++j) {
        const auto& p = mech.reactions[s.troeRxn[j]].falloffParams;
        const double inf = std::numeric_limits<double>::infinity();
        troe[3 * j] = p[1] == 0.0 ? -inf : -T / p[1];
        troe[3 * j + 1] = p[2] == 0.0 ? -inf : -T / p[2];
        troe[3 * j + 2] = p.size() > 3 ? -p[3] / T : -inf;
    }
    const std::size_t nt = s.troeRxn.size();
    expArray(troe, troe + 3 * nt, 3 * nt);
    // Fcent in place of the exponents, which are done with.
    for (std::size_t j = 0; j < nt; ++j) {
        const double A = mech.reactions[s.troeRxn[j]].falloffParams[0];
        const double* terms = troe + 3 * nt + 3 * j;
        troe[j] = std::max((1.0 - A) * terms[0] + A * terms[1] + terms[2], kTiny);
    }
    log10Array(troe, s.troeLogFcent.data(), nt);
    for (std::size_t i : s.plogRxn) {
        const CompiledReaction& c = s.rxn[i];
        for (std::size_t level = 0; level < c.plogLnP.size(); ++level) {
            double k = 0.0;
            for (std::size_t j = c.plogBegin[level]; j < c.plogBegin[level + 1]; ++j) k += arrheniusAt(c.plogRates[j], s);
            s.plogK[c.plogCache + level] = k;
        }
    }
    for (std::size_t i : s.chebRxn) {
        const Reaction& r = mech.reactions[i];
        const double Tred = (2.0 / T - 1.0 / r.chebTmin - 1.0 / r.chebTmax) / (1.0 / r.chebTmax - 1.0 / r.chebTmin);
        double* terms = s.chebTerms.data() + s.rxn[i].chebCache;
        std::fill(terms, terms + r.chebNP, 0.0);
        ChebyshevSeries series(Tred);
        for (std::size_t t = 0; t < r.chebNT; ++t) {
            const double Tt = series.next();
            for (std::size_t p = 0; p < r.chebNP; ++p) terms[p] += r.chebCoeffs[t * r.chebNP + p] * Tt;
        }
    }
    for (std::size_t i : s.explicitReverseRxn) {
        s.krT[i] = arrheniusAt(s.rxn[i].reverse, s);
        s.kr[i] = s.krT[i];
    }
}

// Temperature-only terms of every reaction.
void updateKineticsT(const Mechanism& mech, MixState& s) {
    if (s.kineticsT == s.T) return;
    updateThermo(mech, s);
    rateConstantsT(mech, s, equilibriumFactors(s));
    s.kineticsT = s.T;
}

// PLOG rate at ln P: the level's rate outside the table, else linear in ln k
// between the neighbouring pressures (linear in k if a summed rate is not positive).
double plogRate(const CompiledReaction& c, const MixState& s, double lnP) {
    const std::size_t n = c.plogLnP.size();
    const double* k = s.plogK.data() + c.plogCache;
    if (n == 1 || lnP <= c.plogLnP[0]) return k[0];
    if (lnP >= c.plogLnP[n - 1]) return k[n - 1];
    std::size_t j = 0;
    while (lnP > c.plogLnP[j + 1]) ++j;
    const double w = (lnP - c.plogLnP[j]) / (c.plogLnP[j + 1] - c.plogLnP[j]);
    if (k[j] > 0.0 && k[j + 1] > 0.0) return std::exp(std::log(k[j]) + w * (std::log(k[j + 1]) - std::log(k[j])));
    return k[j] + w * (k[j + 1] - k[j]);
}

double chebyshevRate(const Reaction& r, const CompiledReaction& c, const MixState& s, double P) {
    const double lPmin = std::log10(r.chebPmin), lPmax = std::log10(r.chebPmax);
    const double Pred = (2.0 * std::log10(P) - lPmin - lPmax) / (lPmax - lPmin);
    double logk = 0.0;
    ChebyshevSeries series(Pred);
    for (std::size_t p = 0; p < r.chebNP; ++p) logk += s.chebTerms[c.chebCache + p] * series.next();
    return std::exp(kLn10 * logk);  // 10^logk
}

// 1 if x is an infinity or a NaN (all exponent bits set), else 0; branch-free, so
// that a loop summing it vectorises.
std::uint64_t nonFinite(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return (((bits >> 52) & 0x7ff) + 1) >> 11;
}

// Rates of progress: the concentration products c[a] c[b] c[c] of every reaction,
// then the few with more factors or real orders. The net rates always, the forward
// and reverse ones when asked for.
template <bool directions>
void ratesOfProgress(MixState& s) {
    const double* c = s.conc.data();
    const std::uint64_t* fwd = s.forwardCompact.index.data();
    const std::uint64_t* rev = s.reverseCompact.index.data();
    const double* kf = s.kf.data();
    const double* kr = s.kr.data();
    const std::size_t n = s.nrxn;
    double* q = s.q.data();
    double* qfOut = s.qf.data();
    double* qrOut = s.qr.data();
    constexpr std::uint64_t kMask = (std::uint64_t{1} << kCompactIndexBits) - 1;
    auto compactProduct = [&](std::uint64_t p) {
        return c[p & kMask] * c[(p >> kCompactIndexBits) & kMask] * c[p >> 2 * kCompactIndexBits];
    };
    for (std::size_t i = 0; i < n; ++i) {
        const double qf = kf[i] * compactProduct(fwd[i]);
        const double qr = kr[i] * compactProduct(rev[i]);
        q[i] = qf - qr;
        q[n + i] = qr - qf;
        if (directions) {
            qfOut[i] = qf;
            qrOut[i] = qr;
        }
    }
    for (const std::vector<std::size_t>* general : {&s.forwardCompact.general, &s.reverseCompact.general}) {
        for (std::size_t i : *general) {
            const double qf = s.kf[i] * product(s.forward, i, s.conc);
            const double qr = s.kr[i] * product(s.reverse, i, s.conc);
            s.q[i] = qf - qr;
            s.q[s.nrxn + i] = qr - qf;
            if (directions) {
                s.qf[i] = qf;
                s.qr[i] = qr;
            }
        }
    }
}

std::uint64_t countNonFinite(const double* x, std::size_t n) {
    std::uint64_t bad = 0;
    for (std::size_t i = 0; i < n; ++i) bad += nonFinite(x[i]);
    return bad;
}

void updateRates(const Mechanism& mech, MixState& s) {
    if (s.ratesVersion == s.version) return;
    updateKineticsT(mech, s);
    const std::size_t K = s.nsp;
    const double density = s.density;
    double* conc = s.conc.data();
    for (std::size_t k = 0; k < K; ++k) conc[k] = density * s.Y[k] * s.invMw[k];
    const double ctot = s.density / s.meanMW;  // sum of conc, also for mass fractions that do not sum to 1
    const double P = s.density * GasConstant * s.T / s.meanMW;

    for (std::size_t i : s.thirdBodyRxn) {
        const Reaction& r = mech.reactions[i];
        double M;
        if (r.thirdBody != npos) {
            M = s.conc[r.thirdBody];
        } else {
            M = r.defaultEfficiency * ctot;
            for (const RateTerm& e : s.rxn[i].efficiencies) M += e.order * s.conc[e.k];
        }
        s.thirdBody[i] = M;
    }
    for (std::size_t i : s.threeBodyRxn) s.kf[i] = s.kfT[i] * s.thirdBody[i];
    for (std::size_t i : s.otherFalloffRxn) {
        const Reaction& r = mech.reactions[i];
        double Pr;
        const double k = lindemannRate(r, s, i, Pr);
        s.kf[i] = k * falloffFactor(r, s, i, Pr);
    }
    for (std::size_t j = 0; j < s.troeRxn.size(); ++j) {
        const std::size_t i = s.troeRxn[j];
        double Pr;
        s.kf[i] = lindemannRate(mech.reactions[i], s, i, Pr);
        s.troeState[j] = std::max(Pr, kTiny);  // Pr <= kHuge already
    }
    troeBroadening(s);
    if (!s.plogRxn.empty()) {
        const double lnP = std::log(P);
        for (std::size_t i : s.plogRxn) s.kf[i] = plogRate(s.rxn[i], s, lnP);
    }
    for (std::size_t i : s.chebRxn) s.kf[i] = chebyshevRate(mech.reactions[i], s.rxn[i], s, P);

    for (std::size_t i : s.stateDependentRxn) {
        const Reaction& r = mech.reactions[i];
        if (r.reversible && r.hasExplicitReverse)
            s.kr[i] = s.krT[i] * (r.type == ReactionType::ThreeBody ? s.thirdBody[i] : 1.0);
        else
            s.kr[i] = s.kf[i] * s.invKc[i];
    }

    ratesOfProgress<false>(s);
    s.ratesVersion = s.version;
}

// Forward and reverse rates of progress besides the net ones (not needed by the
// production rates).
void updateDirectionalRates(const Mechanism& mech, MixState& s) {
    updateRates(mech, s);
    if (s.directionsVersion == s.version) return;
    ratesOfProgress<true>(s);
    s.directionsVersion = s.version;
}

// An overflow anywhere (a rate constant, a rate of progress) leaves a non-finite
// net rate of progress: an error of this evaluation, not a result.
std::string atState(const MixState& s) {
    char text[96];
    std::snprintf(text, sizeof text, " at T = %.6g K, P = %.6g Pa", s.T, s.density * GasConstant * s.T / s.meanMW);
    return text;
}

void requireFiniteRates(const Mechanism& mech, const MixState& s) {
    if (countNonFinite(s.q.data(), s.nrxn) == 0) return;
    std::size_t i = 0;
    while (std::isfinite(s.q[i])) ++i;
    throw GasError("the rate of reaction " + std::to_string(i) + " '" + equationString(mech, mech.reactions[i]) +
                   "' is not finite" + atState(s));
}

// The state's rates, checked.
void updateFiniteRates(const Mechanism& mech, MixState& s) {
    updateRates(mech, s);
    requireFiniteRates(mech, s);
}

}  // namespace

void FlatTerms::add(const std::vector<RateTerm>& list, bool expandIntegerOrders) {
    bool unit = expandIntegerOrders;
    for (const RateTerm& t : list) unit = unit && t.order > 0.0 && t.order <= 8.0 && t.order == std::floor(t.order);
    for (const RateTerm& t : list) {
        if (unit) {
            for (int n = 0; n < static_cast<int>(t.order); ++n) terms.push_back({t.k, 1.0});
        } else {
            terms.push_back(t);
        }
    }
    offset.push_back(terms.size());
    unitOrders.push_back(unit ? 1 : 0);
}

ArrheniusRef ArrheniusFactors::add(const Arrhenius& a) {
    for (std::size_t p = 0; p < b.size(); ++p) {
        if (b[p] == a.b && EaR[p] == a.Ea_R) return {a.A, static_cast<std::uint32_t>(p)};
    }
    b.push_back(a.b);
    EaR.push_back(a.Ea_R);
    exponent.push_back(0.0);
    value.push_back(0.0);
    return {a.A, static_cast<std::uint32_t>(b.size() - 1)};
}

namespace {

// Up to three concentration factors of a unit-order list as indices packed in one
// word (nsp: the constant 1 in unused places); a list that does not fit, or all when
// the species outnumber the bits, goes to the general product instead, which
// replaces the product of its (masked, still valid) indices.
void addCompact(CompactProducts& compact, const FlatTerms& list, std::size_t i, std::size_t nsp, bool used) {
    constexpr std::uint64_t kMask = (std::uint64_t{1} << kCompactIndexBits) - 1;
    const bool fits = list.unitOrders[i] && list.end(i) - list.begin(i) <= static_cast<std::ptrdiff_t>(kCompactFactors) &&
                      nsp <= kMask;
    std::uint64_t index[kCompactFactors] = {nsp, nsp, nsp};
    std::size_t n = 0;
    for (const RateTerm* t = list.begin(i); used && fits && t != list.end(i); ++t) index[n++] = t->k;
    std::uint64_t packed = 0;
    for (std::size_t j = 0; j < kCompactFactors; ++j) packed |= (index[j] & kMask) << (j * kCompactIndexBits);
    compact.index.push_back(packed);
    if (used && !fits) compact.general.push_back(i);
}

// 1/Kc of reaction i as places in expG, when its stoichiometry is integer and small
// and its species' places fit the indices.
bool addKcFactors(MixState& s, std::size_t i) {
    const double deltaNu = s.rxn[i].deltaNu;
    if (deltaNu != std::floor(deltaNu) || std::fabs(deltaNu) > kMaxDeltaNu) return false;
    if (kExpGSpecies + 2 * s.nsp > std::size_t{std::numeric_limits<KcPlaces::value_type>::max()} + 1) return false;
    KcPlaces places;
    places.fill(kExpGOne);
    std::size_t n = 0;
    for (const RateTerm* t = s.net.begin(i); t != s.net.end(i); ++t) {
        if (t->order != std::floor(t->order)) return false;
        const std::size_t index = kExpGSpecies + (t->order > 0.0 ? t->k : s.nsp + t->k);
        for (int m = 0; m < static_cast<int>(std::fabs(t->order)); ++m) {
            if (n == kKcSpeciesFactors) return false;
            places[n++] = static_cast<KcPlaces::value_type>(index);
        }
    }
    places[kKcSpeciesFactors] = static_cast<KcPlaces::value_type>(kExpGPowers + static_cast<int>(deltaNu));
    s.kcFactors.push_back(places);
    return true;
}

// 1/Kc = 0 for the reactions whose reverse rate does not come from the product.
void addZeroKcFactors(MixState& s) {
    KcPlaces places;
    places.fill(kExpGOne);
    places[kKcSpeciesFactors] = kExpGZero;
    s.kcFactors.push_back(places);
}

}  // namespace

void compileKinetics(const Mechanism& mech, MixState& s) {
    const std::size_t K = s.nsp;
    s.rxn.clear();
    s.rxn.resize(s.nrxn);
    s.forward = s.reverse = s.reactants = s.products = s.net = FlatTerms{};
    s.forwardCompact = s.reverseCompact = CompactProducts{};
    s.arrhenius = ArrheniusFactors{};
    s.thirdBodyRxn.clear();
    s.stateDependentRxn.clear();
    s.threeBodyRxn.clear();
    s.falloffRxn.clear();
    s.troeRxn.clear();
    s.otherFalloffRxn.clear();
    s.plogRxn.clear();
    s.chebRxn.clear();
    s.explicitReverseRxn.clear();
    s.kcByExpRxn.clear();
    s.rateRef.assign(s.nrxn, ArrheniusRef{});
    s.kcFactors.clear();
    std::size_t plogLevels = 0, chebTerms = 0;
    std::vector<RateTerm> forward, reactants, products, netTerms;
    std::vector<double> net(K, 0.0);
    for (std::size_t i = 0; i < s.nrxn; ++i) {
        const Reaction& r = mech.reactions[i];
        CompiledReaction& c = s.rxn[i];
        forward.clear();
        reactants.clear();
        products.clear();
        netTerms.clear();
        for (const auto& [k, nu] : r.reactants) {
            double order = nu;
            for (const auto& [ko, o] : r.orders) {
                if (ko == k) order = o;
            }
            forward.push_back({k, order});
            reactants.push_back({k, nu});
        }
        for (const auto& [ko, o] : r.orders) {
            bool isReactant = false;
            for (const auto& [k, nu] : r.reactants) isReactant = isReactant || k == ko;
            if (!isReactant) forward.push_back({ko, o});
        }
        for (const auto& [k, nu] : r.products) products.push_back({k, nu});
        std::fill(net.begin(), net.end(), 0.0);
        for (const auto& [k, nu] : r.reactants) net[k] -= nu;
        for (const auto& [k, nu] : r.products) net[k] += nu;
        for (std::size_t k = 0; k < K; ++k) {
            if (net[k] != 0.0) netTerms.push_back({k, net[k]});
            c.deltaNu += net[k];
        }
        s.forward.add(forward, true);
        s.reverse.add(products, true);
        s.reactants.add(reactants, false);
        s.products.add(products, false);
        s.net.add(netTerms, false);
        addCompact(s.forwardCompact, s.forward, i, K, true);
        addCompact(s.reverseCompact, s.reverse, i, K, r.reversible);
        for (const auto& [k, eff] : r.efficiencies) {
            if (eff != r.defaultEfficiency) c.efficiencies.push_back({k, eff - r.defaultEfficiency});
        }

        switch (r.type) {
            case ReactionType::Elementary:
                s.rateRef[i] = s.arrhenius.add(r.rate);
                break;
            case ReactionType::ThreeBody:
                s.rateRef[i] = s.arrhenius.add(r.rate);
                s.threeBodyRxn.push_back(i);
                s.thirdBodyRxn.push_back(i);
                break;
            case ReactionType::Falloff:
            case ReactionType::ChemicallyActivated:
                s.rateRef[i] = s.arrhenius.add(r.rate);
                c.second = s.arrhenius.add(r.type == ReactionType::Falloff ? r.low : r.high);
                s.falloffRxn.push_back(i);
                (r.falloff == FalloffForm::Troe ? s.troeRxn : s.otherFalloffRxn).push_back(i);
                s.thirdBodyRxn.push_back(i);
                break;
            case ReactionType::Plog:
                for (std::size_t j = 0; j < r.plog.size(); ++j) {
                    c.plogRates.push_back(s.arrhenius.add(r.plog[j].second));
                    const double lnP = std::log(r.plog[j].first);
                    if (c.plogLnP.empty() || lnP != c.plogLnP.back()) {
                        c.plogLnP.push_back(lnP);
                        c.plogBegin.push_back(j);
                    }
                }
                c.plogBegin.push_back(r.plog.size());
                c.plogCache = plogLevels;
                plogLevels += c.plogLnP.size();
                s.plogRxn.push_back(i);
                break;
            case ReactionType::Chebyshev:
                c.chebCache = chebTerms;
                chebTerms += r.chebNP;
                s.chebRxn.push_back(i);
                break;
        }
        if (r.type != ReactionType::Elementary) s.stateDependentRxn.push_back(i);
        if (r.reversible && r.hasExplicitReverse) {
            c.reverse = s.arrhenius.add(r.reverse);
            s.explicitReverseRxn.push_back(i);
        } else if (r.reversible && !addKcFactors(s, i)) {
            s.kcByExpRxn.push_back(i);
        }
        if (s.kcFactors.size() < i + 1) addZeroKcFactors(s);
    }

    // Species-major copy of the net stoichiometry, reactions in increasing order.
    std::vector<std::vector<RateTerm>> unitTerms(K), otherTerms(K);  // reaction index in RateTerm::k
    for (std::size_t i = 0; i < s.nrxn; ++i) {
        for (const RateTerm* t = s.net.begin(i); t != s.net.end(i); ++t) {
            if (std::fabs(t->order) == 1.0) unitTerms[t->k].push_back({t->order > 0.0 ? i : s.nrxn + i, 1.0});
            else otherTerms[t->k].push_back({i, t->order});
        }
    }
    SpeciesTerms& bySpecies = s.netBySpecies;
    bySpecies = SpeciesTerms{};
    for (std::size_t k = 0; k < K; ++k) {
        for (const RateTerm& t : unitTerms[k]) bySpecies.unit.push_back(static_cast<std::uint32_t>(t.k));
        while (bySpecies.unit.size() % kNetSums != 0) bySpecies.unit.push_back(static_cast<std::uint32_t>(2 * s.nrxn));
        for (const RateTerm& t : otherTerms[k]) {
            bySpecies.otherReaction.push_back(static_cast<std::uint32_t>(t.k));
            bySpecies.otherNu.push_back(t.order);
        }
        bySpecies.unitOffset.push_back(bySpecies.unit.size());
        bySpecies.otherOffset.push_back(bySpecies.otherReaction.size());
    }

    s.kfT.assign(s.nrxn, 0.0);
    s.k2T.assign(s.nrxn, 0.0);
    s.sriBaseT.assign(s.nrxn, 0.0);
    s.sriScaleT.assign(s.nrxn, 1.0);
    s.troeExp.assign(6 * s.troeRxn.size(), 0.0);
    s.troeLogFcent.assign(s.troeRxn.size(), 0.0);
    s.troeState.assign(4 * s.troeRxn.size(), 0.0);
    s.expG.assign(kExpGSpecies + 2 * K, 1.0);
    s.expG[kExpGZero] = 0.0;
    s.expGExponent.assign(s.expG.size(), 0);
    s.invKc.assign(s.nrxn, 0.0);
    s.krT.assign(s.nrxn, 0.0);
    s.plogK.assign(plogLevels, 0.0);
    s.chebTerms.assign(chebTerms, 0.0);
    s.conc.assign(K + 1, 1.0);
    s.thirdBody.assign(s.nrxn, 0.0);
    s.kf.assign(s.nrxn, 0.0);
    s.kr.assign(s.nrxn, 0.0);
    s.qf.assign(s.nrxn, 0.0);
    s.qr.assign(s.nrxn, 0.0);
    s.q.assign(2 * s.nrxn + 1, 0.0);
    s.kineticsT = -1.0;
    s.ratesVersion = s.directionsVersion = 0;
}

// --- public kinetics interface ---

std::size_t IdealGasMix::nReactions() const { return state_->nrxn; }

std::string IdealGasMix::reactionString(std::size_t i) const {
    if (i >= state_->nrxn) throw GasError("reaction index " + std::to_string(i) + " out of range");
    return equationString(*mech_, mech_->reactions[i]);
}

double IdealGasMix::reactantStoichCoeff(std::size_t k, std::size_t i) const {
    if (i >= state_->nrxn || k >= state_->nsp) throw GasError("species or reaction index out of range");
    for (const auto& [kr, nu] : mech_->reactions[i].reactants) {
        if (kr == k) return nu;
    }
    return 0.0;
}

double IdealGasMix::productStoichCoeff(std::size_t k, std::size_t i) const {
    if (i >= state_->nrxn || k >= state_->nsp) throw GasError("species or reaction index out of range");
    for (const auto& [kp, nu] : mech_->reactions[i].products) {
        if (kp == k) return nu;
    }
    return 0.0;
}

bool IdealGasMix::isReversible(std::size_t i) const {
    if (i >= state_->nrxn) throw GasError("reaction index " + std::to_string(i) + " out of range");
    return mech_->reactions[i].reversible;
}

void IdealGasMix::getFwdRateConstants(double* kf) const {
    updateFiniteRates(*mech_, *state_);
    std::copy(state_->kf.begin(), state_->kf.end(), kf);
}

void IdealGasMix::getRevRateConstants(double* kr) const {
    updateFiniteRates(*mech_, *state_);
    std::copy(state_->kr.begin(), state_->kr.end(), kr);
}

void IdealGasMix::getEquilibriumConstants(double* Kc) const {
    updateKineticsT(*mech_, *state_);
    const double lnStd = std::log(OneAtm / (GasConstant * state_->T));
    for (std::size_t i = 0; i < state_->nrxn; ++i) Kc[i] = std::exp(lnEquilibriumConstant(*state_, i, lnStd));
}

void IdealGasMix::getFwdRatesOfProgress(double* q) const {
    updateDirectionalRates(*mech_, *state_);
    requireFiniteRates(*mech_, *state_);
    std::copy(state_->qf.begin(), state_->qf.end(), q);
}

void IdealGasMix::getRevRatesOfProgress(double* q) const {
    updateDirectionalRates(*mech_, *state_);
    requireFiniteRates(*mech_, *state_);
    std::copy(state_->qr.begin(), state_->qr.end(), q);
}

void IdealGasMix::getNetRatesOfProgress(double* q) const {
    updateFiniteRates(*mech_, *state_);
    std::copy(state_->q.begin(), state_->q.begin() + static_cast<std::ptrdiff_t>(state_->nrxn), q);
}

void IdealGasMix::getCreationRates(double* w) const {
    const MixState& s = *state_;
    updateDirectionalRates(*mech_, *state_);
    requireFiniteRates(*mech_, *state_);
    std::fill(w, w + s.nsp, 0.0);
    for (std::size_t i = 0; i < s.nrxn; ++i) {
        for (const RateTerm* t = s.products.begin(i); t != s.products.end(i); ++t) w[t->k] += t->order * s.qf[i];
        for (const RateTerm* t = s.reactants.begin(i); t != s.reactants.end(i); ++t) w[t->k] += t->order * s.qr[i];
    }
}

void IdealGasMix::getDestructionRates(double* w) const {
    const MixState& s = *state_;
    updateDirectionalRates(*mech_, *state_);
    requireFiniteRates(*mech_, *state_);
    std::fill(w, w + s.nsp, 0.0);
    for (std::size_t i = 0; i < s.nrxn; ++i) {
        for (const RateTerm* t = s.reactants.begin(i); t != s.reactants.end(i); ++t) w[t->k] += t->order * s.qf[i];
        for (const RateTerm* t = s.products.begin(i); t != s.products.end(i); ++t) w[t->k] += t->order * s.qr[i];
    }
}

void IdealGasMix::getNetProductionRates(double* w) const {
    const MixState& s = *state_;
    updateRates(*mech_, *state_);
    // Gathered species by species, in kNetSums interleaved partial sums: one chain
    // of additions would serialise the long sums of the common radicals. The
    // padding adds +0, which changes no partial sum.
    static_assert(kNetSums == 4, "the loop below holds four sums");
    const SpeciesTerms& terms = s.netBySpecies;
    const std::uint32_t* unit = terms.unit.data();
    const double* q = s.q.data();
    for (std::size_t k = 0; k < s.nsp; ++k) {
        double sum0 = 0.0, sum1 = 0.0, sum2 = 0.0, sum3 = 0.0;
        for (std::size_t n = terms.unitOffset[k]; n < terms.unitOffset[k + 1]; n += kNetSums) {
            sum0 += q[unit[n]];
            sum1 += q[unit[n + 1]];
            sum2 += q[unit[n + 2]];
            sum3 += q[unit[n + 3]];
        }
        for (std::size_t m = terms.otherOffset[k]; m < terms.otherOffset[k + 1]; ++m)
            sum0 += terms.otherNu[m] * q[terms.otherReaction[m]];
        w[k] = (sum0 + sum1) + (sum2 + sum3);
    }
    // A non-finite rate of progress leaves a non-finite production rate.
    if (countNonFinite(w, s.nsp) != 0) {
        requireFiniteRates(*mech_, s);
        throw GasError("the net production rates are not finite" + atState(s));
    }
}

}  // namespace gaschem
