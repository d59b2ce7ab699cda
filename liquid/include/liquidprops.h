// Thermodynamic properties of liquid propane / n-heptane mixtures and of their
// vapour-liquid equilibrium, from multiparameter Helmholtz-energy equations of state:
//   propane   - Lemmon, McLinden & Wagner, J. Chem. Eng. Data 54 (2009) 3141
//   n-heptane - Span & Wagner, Int. J. Thermophys. 24 (2003) 41, with the ideal-gas
//               part of Jaeschke & Schley, Int. J. Thermophys. 16 (1995) 1381
//   mixture   - multi-fluid approximation of Kunz & Wagner (GERG-2008),
//               J. Chem. Eng. Data 57 (2012) 3032, without departure function.
//
// Conventions
// - Component 0 is propane, component 1 is n-heptane. Mole fractions z are used as
//   given (no normalisation); each must lie in [0, 1] and their sum within 1e-6 of 1.
//   A zero mole fraction is valid and gives the pure-fluid limit.
// - Inputs: T in K, P in Pa. Results SI and mass-based: kg/m^3, J/(kg K), J/kg.
// - Enthalpies follow the reference states of the published equations: propane
//   h = 200 kJ/kg for the saturated liquid at 273.15 K; n-heptane h = 0 for the
//   saturated liquid at its normal boiling point.
// - Every function returns a Status; its outputs are written only on Status::Ok.
//   Non-finite or out-of-range inputs give InvalidInput: T outside 85.525-1000 K
//   (the equations are fitted up to 650 K for propane, 600 K for n-heptane), P not in
//   (0, 100 MPa].
//
// Speed: each thread keeps the last solution of liquidDensity/liquidCp, bubblePoint,
// dewPoint and propaneSaturationTemperature (thread_local). A call with the same
// composition at a nearby state starts from that solution and converges in one or two
// iterations; a call with identical arguments returns the stored result.
// resetWarmStart() forgets the stored solutions of the calling thread. Results do not
// depend on the warm start beyond the iteration tolerances (about 1e-9 relative).
#pragma once

namespace liquid {

enum class Status { Ok, InvalidInput, AboveCritical, NoLiquidRoot, NotConverged };

// One-line English description of a status ("ok" for Status::Ok).
const char* statusMessage(Status s);

// Liquid (largest-density) root of p(T, rho) = P for the mixture z.
// NoLiquidRoot: no liquid branch crosses P at T (e.g. the liquid is too hot for P);
// AboveCritical: T at or above the mixture's pseudo-critical (reducing) temperature.
Status liquidDensity(double T, double P, const double z[2], double& rho);  // kg/m^3

// Isobaric heat capacity of that liquid root.
Status liquidCp(double T, double P, const double z[2], double& cp);  // J/(kg K)

// Saturation state of the mixture at pressure P.
// T: saturation temperature, K; incipient: mole fractions of the phase that forms
// (vapour for the bubble point, liquid for the dew point); h: mass enthalpy of the
// saturated phase that has composition z, J/kg.
struct SaturationPoint {
    double T;
    double incipient[2];
    double h;
};
Status bubblePoint(double P, const double z[2], SaturationPoint& out);  // vapour quality 0
Status dewPoint(double P, const double z[2], SaturationPoint& out);     // vapour quality 1

// Dew-point vapour enthalpy minus bubble-point liquid enthalpy at P, J/kg.
Status heatOfVaporisation(double P, const double z[2], double& hv);

// Heat taken up per kg of component i that leaves the liquid mixture z at (T, P) as
// vapour at T: the component's ideal-gas enthalpy at T minus its partial specific
// enthalpy in the liquid, J/kg, for i = 0, 1. It includes the heat of mixing, and it
// exists wherever the liquid does, also above a pure component's critical temperature,
// where that component has no latent heat of its own. A component absent from z
// (z_i = 0) gets its infinite-dilution value.
Status componentHeatsOfVaporisation(double T, double P, const double z[2], double L[2]);

// Saturation temperature of pure propane at P (vapour quality 1), K.
Status propaneSaturationTemperature(double P, double& T);

// Forget the warm-start solutions kept for the calling thread.
void resetWarmStart();

// ---- pure-fluid routines -------------------------------------------------------------
enum class Fluid { Propane = 0, Heptane = 1 };

struct FluidConstants {
    const char* name;
    double molarMass;     // kg/mol
    double Tcrit;         // K
    double Pcrit;         // Pa
    double rhoCrit;       // mol/m^3
    double Ttriple;       // K
};
const FluidConstants& fluidConstants(Fluid f);

// Single-phase properties of a pure fluid at (T, rho), rho in kg/m^3.
struct PureState {
    double p;    // Pa
    double h;    // J/kg
    double s;    // J/(kg K)
    double cp;   // J/(kg K)
    double cv;   // J/(kg K)
};
Status pureProperties(Fluid f, double T, double rho, PureState& out);

// Saturation of a pure fluid at pressure P or at temperature T: both saturated phases.
// AboveCritical at or above the critical pressure (temperature).
struct PureSaturation {
    double T;          // K
    double P;          // Pa
    double rhoLiquid;  // kg/m^3
    double rhoVapour;  // kg/m^3
    double hLiquid;    // J/kg
    double hVapour;    // J/kg
};
Status pureSaturationAtP(Fluid f, double P, PureSaturation& out);
Status pureSaturationAtT(Fluid f, double T, PureSaturation& out);

// ---- mixture routines underneath ---------------------------------------------------
// These and the pure-fluid routines keep no state (no warm start).
// Density root of p(T, rho) = P for mole fractions x: the liquid (largest-density) or
// the vapour (smallest-density) root, rho in mol/m^3. NoLiquidRoot when that branch of
// p(rho) does not reach P.
enum class Phase { Liquid, Vapour };
Status mixtureDensity(double T, double P, const double x[2], Phase phase, double& rhoMolar);

// Mixture state at (T, rhoMolar, x): pressure, molar enthalpy and heat capacity and the
// natural logarithms of the fugacity coefficients of both components.
struct MixtureState {
    double p;          // Pa
    double h;          // J/mol
    double cp;         // J/(mol K)
    double lnPhi[2];   // ln(fugacity / (x_i P))
};
Status mixtureProperties(double T, double rhoMolar, const double x[2], MixtureState& out);

// Molar mass of the mixture as given, kg/mol.
double molarMass(const double x[2]);

}  // namespace liquid
