// The well-mixed droplet (liquidModel=wellMixed): the rapid-mixing limit of a
// multicomponent droplet. The liquid keeps a uniform temperature (the surface
// temperature T_1) and a uniform composition; its state is the mass of each component,
// unknowns nl and nl + 1 of the surface point. Each component loses exactly what its
// vapour carries through the surface, the radius follows from the liquid mass and
// density, and the surface equilibrium and heat balance use the composition of the
// moment. Masses are per unit of the area factor's measure, like Mdot.
#pragma once

#include <cstddef>

struct UserDataTag;

// A component whose liquid mass fraction falls below this has left the surface
// equilibrium: its vapour then has zero net flux through the surface. It comes back
// when its share grows past ten times as much again, as it does when the other
// component runs out in turn: held out, it would be a residue the droplet can never
// lose.
constexpr double usedUpMassFraction = 1e-6;
constexpr double reenteringMassFraction = 1e-5;

struct WellMixedLiquid {
    double mass[2];          // propane, n-heptane
    double total;            // kg per unit of the area factor's measure
    double massFraction[2];
    double moleFraction[2];
};
// The liquid held by the unknowns of the surface point.
WellMixedLiquid currentLiquid(const UserDataTag* data, const double* surfacePoint);

// Volume of a droplet of radius R per unit of the area factor's measure, R^(m+1)/(m+1)
// for metric m: its rate of change is A(R) dR/dt, so mass = density * volume and the
// surface recession of the lumped model agree.
double dropletVolume(double R, int metric);

// Partial pressure (Pa) of component i over the liquid of mole fractions x at T: this
// program's vapour-pressure closure, with the activity coefficients of x in the
// non-ideal program.
double liquidPartialPressure(int component, double T, const double x[2]);
// Bubble point of the liquid x at pressure P under the same closure: the partial
// pressures of the components still in the surface equilibrium sum to P. NaN when it
// lies outside 100 to 1000 K.
double bubblePointTemperature(const UserDataTag* data, const double x[2], double P);

// Starting liquid: the input's composition filling the droplet of radius R_1 at the
// density of (T_1, P_1). Sets the masses of every point of y. Returns 0, or -1 after a
// message when the liquid library cannot give that density.
int setWellMixedLiquid(UserDataTag* data, double* y);

// The gas side of the surface as the residual has it: the face between points 1 and
// 2 with its diffusive mass fluxes, area factor and conductivity, and the mean
// molecular weight of the face state.
struct SurfaceFace {
    const double* fluxes;
    double area;
    double conductivity;
    double meanMolecularWeight;
};
// Residuals of the surface point that the liquid model decides: radius, temperature,
// Mdot, the two droplet vapours and the two liquid masses. Returns 0, or 1 when the
// liquid cannot be evaluated or the surface vapour fills the whole gas (the integrator
// cuts its step).
int wellMixedSurfaceResiduals(const UserDataTag* data, const double* y1, const double* y2, const double* yp1,
                              const SurfaceFace& face, double* r1);

// Mass flow of each component's vapour out through the surface of the state y,
// convection plus diffusion across the face between points 1 and 2 (as Mdot).
void componentOutflows(UserDataTag* data, const double* y, double outflow[2]);

// Regimes from the accepted solution y: a component used up or back, and boiling,
// which starts when the surface reaches the bubble point and ends when the heat
// conducted in no longer evaporates liquid (Mdot <= 0).
void updateWellMixedRegime(UserDataTag* data, const double* y);
