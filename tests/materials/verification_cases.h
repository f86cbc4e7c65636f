// The materials of the verification table: one parameter block per material
// type this build runs, as the material report completes it (the derived
// shear and bulk moduli), with the curves and pre-set history values
// each needs. Steel-like metals share E = 200 GPa, nu = 0.3.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "material_point_driver.h"
#include "materials/damage_models.h"
#include "materials/mat_cable.h"
#include "materials/mat_cam_clay.h"
#include "materials/mat_ceramic.h"
#include "materials/mat_composite_damage.h"
#include "materials/mat_composite_rate.h"
#include "materials/mat_concrete_cap.h"
#include "materials/mat_creep.h"
#include "materials/mat_crushable_foam.h"
#include "materials/mat_eight_chain.h"
#include "materials/mat_fabric.h"
#include "materials/mat_fibre.h"
#include "materials/mat_fluid.h"
#include "materials/mat_forming.h"
#include "materials/mat_forming_r.h"
#include "materials/mat_glass.h"
#include "materials/mat_granular.h"
#include "materials/mat_hjc_concrete.h"
#include "materials/mat_hoek_brown.h"
#include "materials/mat_hss.h"
#include "materials/mat_jc_field.h"
#include "materials/mat_jh_ceramic.h"
#include "materials/mat_johnson_cook.h"
#include "materials/mat_laminate.h"
#include "materials/mat_lee_tarver.h"
#include "materials/mat_metal.h"
#include "materials/mat_mooney_rivlin.h"
#include "materials/mat_multilayer.h"
#include "materials/mat_orthotropic.h"
#include "materials/mat_porous_foam.h"
#include "materials/mat_tervane.h"
#include "materials/mat_tissue.h"
#include "materials/mat_trip.h"
#include "materials/mat_visco_plastic.h"
#include "materials/mat_zerilli_armstrong.h"
#include "materials/material_common.h"
#include "state/run_control.h"

namespace verification {

using material_driver::Material;

inline std::vector<double> slots(std::initializer_list<std::pair<int32_t, double>> values) {
  std::vector<double> p(100, 0.0);
  for (const auto& [k, v] : values) set_slot(p.data(), k, v);
  return p;
}

inline constexpr double e_steel = 2e11, nu_steel = 0.3;
inline constexpr double g_steel = e_steel / 2.6, k_steel = e_steel / 1.2;

// Density, E, nu and the derived shear and bulk moduli of steel, plus more.
inline Material steel(int32_t type, std::initializer_list<std::pair<int32_t, double>> more) {
  Material m;
  m.type = type;
  m.prm = slots({{slot_density, 7850.0}, {slot_youngs_modulus, e_steel},
                 {slot_poissons_ratio, nu_steel}, {slot_elastic_shear_modulus, g_steel},
                 {slot_shear_modulus, g_steel}, {slot_bulk_modulus, k_steel}});
  for (const auto& [k, v] : more) set_slot(m.prm.data(), k, v);
  return m;
}

struct Case {
  const char* name;
  Material material;
  double range;  // largest strain of the standard paths
  bool elastic;  // no dissipation, no rate, a closed form in G and K
  // History slots first..last that hold the components of one tensor (a
  // stress or a strain rate): compared on the tensor's largest component.
  std::pair<int32_t, int32_t> tensor_history{0, -1};
  // A nonlinear elastic response: the trapezoidal work of a closed cycle is
  // nil only in the limit of small steps (second order in the step).
  bool nonlinear_elastic = false;
  // Relative agreement of the history under rigid rotation.
  double history_tolerance = 1e-7;
  // History slots that hold pressures: compared as the stress is.
  std::vector<int32_t> pressure_history{};
};

inline Material with_history(Material m, std::initializer_list<std::pair<int32_t, double>> h) {
  m.initial_history = h;
  return m;
}
inline Material with_curve(Material m, std::vector<std::pair<double, double>> c) {
  m.curves.push_back(std::move(c));
  return m;
}

// The dislocation-density model's block (slots 7 to 35) on steel's
// elasticity, its Burgers vector curve 1.
inline Material tervane() {
  Material m = steel(52, {});
  const double p[29] = {50e6, 0.3, 3.06, 1e-7, 1e-3, 50e-6, 1.0, 1.0, 30.0, 5.0,
                        0.0,  1e-3, 1e3, 1e4,  1e-5, 2e5,   1.1e5, 0.0, 1e12, 1e10,
                        1.0,  0.3, 1.0, 1e-4, 0.5,  1.0,   2e5, 1e20, 1.0};
  for (int32_t i = 0; i < 29; ++i) set_slot(m.prm.data(), tervane::sig0 + i, p[i]);
  return m;
}

// The elastic and metal types.
inline std::vector<Case> metal_cases() {
  const std::vector<std::pair<double, double>> hardening = {{0.0, 300e6}, {1.0, 800e6}};
  return {
      {"elastic", steel(1, {}), 0.01, true},
      {"Johnson-Cook", steel(2, {{jc::a, 300e6}, {jc::b, 500e6}, {jc::n, 1.0}, {jc::t0, 300.0}, {jc::tm, 1300.0},
                                 {jc::eps0, 1.0}, {jc::k, 0.9}}),
       0.01, false},
      {"metal", with_curve(steel(3, {{metal::curve, 1}, {metal::eps0, 1.0}, {metal::strain_limit, 1e20}}), {{0.0, 300e6}, {1.0, 800e6}}), 0.01,
       false},
      {"creep", steel(24, {{creep::a, 1e9}}), 0.01, false},
      {"visco-plastic", steel(32, {{visco::sigma0, 300e6}, {visco::stiffening, 50.0}}), 0.01, false},
      {"Zerilli-Armstrong",
       with_history(steel(41, {{za::sig_g, 100e6}, {za::grain_size, 1.0}, {za::b_thermal, 500e6}, {za::beta0, 0.002}, {za::reference_rate, 1.0}}),
                    {{3, 300.0}}),
       0.01, false},
      {"TRIP", with_history(steel(48, {{trip::sigma0_a, 200e6}, {trip::sigma0_m, 1e9}, {trip::ms, 700.0}}), {{5, 900.0}}), 0.01,
       false},
      {"HSS", with_history(steel(50, {{hss::a, 400e6}, {hss::c, 1e4}, {hss::cdec, 1e-5}}), {{2, 293.0}}), 0.01,
       false},
      // a0 = a1 = 0.5: the texture weights act once the point flows.
      {"forming", with_curve(steel(6, {{forming::curve, 1}, {forming::a0, 0.5}, {forming::a1, 0.5}}), hardening), 0.01, false},
      // The point's density h1 as the element set-up leaves it.
      {"Johnson-Cook field",
       with_history(steel(29, {{jc_field::a, 300e6}, {jc_field::b, 500e6}, {jc_field::n, 1.0}, {jc_field::t0, 300.0}, {jc_field::tm, 1300.0},
                               {jc_field::eps0, 1.0}, {jc_field::k, 0.9}}),
                    {{1, 7850.0}}),
       0.01, false},
      {"Lankford sheet", with_curve(steel(33, {{forming_r::curve, 1}, {forming_r::r00, 1.5}, {forming_r::r45, 1.0}, {forming_r::r90, 0.8}}), hardening),
       0.01, false},
      // Hot aluminium-like dislocation densities on steel's elasticity;
      // Burgers vector from curve 1 over the temperature.
      {"dislocation density", with_curve(with_history(tervane(), {{2, 700.0}}),
                                         {{0.0, 2.5e-10}, {3000.0, 2.5e-10}}),
       0.01, false},
  };
}

// Material axes turned 30 degrees about z, placed at history slot `at`.
inline Material with_axes(Material m, int32_t at) {
  const double c = std::cos(0.5236), s = std::sin(0.5236);
  const double q[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
  for (int32_t i = 0; i < 9; ++i) m.initial_history.emplace_back(at + i, q[i]);
  return m;
}
inline Material block(int32_t type, std::initializer_list<std::pair<int32_t, double>> values) {
  Material m;
  m.type = type;
  m.prm = slots(values);
  return m;
}

// The anisotropic, composite, foam, fabric, laminate, rubber, cable and
// tissue types.
inline std::vector<Case> aniso_cases() {
  const double g = 1e9 / 2.6, k = 1e9 / 1.2;
  const std::vector<std::pair<double, double>> crush = {{0.0, 1e6}, {1.0, 3e6}};
  return {
      {"orthotropic elastic", with_axes(block(9, {{slot_density, 1600}, {orthotropic::e1, 140e9}, {orthotropic::e2, 10e9}, {orthotropic::g12, 5e9}, {orthotropic::pr12, 0.3}, {orthotropic::pr23, 0.4}, {slot_shear_modulus, 4e9}, {slot_bulk_modulus, 9e9}}), 11), 0.005, true},
      {"foam", with_curve(block(22, {{slot_density, 100}, {slot_youngs_modulus, 1e8}, {slot_poissons_ratio, 0.25}, {foam::crush_curve, 1}, {foam::tension_cutoff, 1e6}, {foam::damping, 0.1}, {slot_shear_modulus, 4e7}, {slot_bulk_modulus, 6.7e7}}), crush), 0.05, false, {1, 6}},
      {"composite damage", block(23, {{slot_density, 1600}, {comp_damage::e11, 130e9}, {comp_damage::e22, 9e9}, {comp_damage::e33, 9e9}, {comp_damage::nu21, 0.02}, {comp_damage::nu31, 0.02}, {comp_damage::nu32, 0.4}, {comp_damage::g12, 5e9}, {comp_damage::g23, 3e9}, {comp_damage::g13, 5e9}, {comp_damage::xt, 2e9}, {comp_damage::xc, 1.5e9}, {comp_damage::yt, 50e6}, {comp_damage::yc, 200e6}, {comp_damage::zc, 300e6}, {comp_damage::sfs, 100e6}, {comp_damage::s12, 70e6}, {comp_damage::s23, 60e6}, {comp_damage::omax, 0.9}, {comp_damage::ecrh, 0.1}, {comp_damage::eexp, 10}, {comp_damage::am1, 2}, {comp_damage::am2, 2}, {comp_damage::am3, 2}, {comp_damage::am4, 2}, {comp_damage::xn, 1}, {comp_damage::xn + 1, 1}, {slot_shear_modulus, 5e9}, {slot_bulk_modulus, 10e9}}), 0.005, false},
      {"orthotropic for fiber composites", with_curve(block(25, {{slot_density, 1800}, {slot_youngs_modulus, 1e9}, {slot_poissons_ratio, 0.3}, {fibre::ef, 200e9}, {fibre::direction, 1}, {fibre::direction + 1, 0.5}, {fibre::curve, 1}, {fibre::eta, 0.3}, {fibre::wc, 1e5}, {fibre::sig_fail, 1e10}, {slot_shear_modulus, g}, {slot_bulk_modulus, k}}), crush), 0.01, false, {7, 12}},
      {"multi-layer orthotropic", with_axes(block(26, {{slot_density, 1500}, {multilayer::e1, 60e9}, {multilayer::e2, 20e9}, {multilayer::g12, 5e9}, {multilayer::pr12, 0.3}, {multilayer::e3, 10e9}, {multilayer::g13, 4e9}, {multilayer::pr13, 0.25}, {multilayer::pr23, 0.3}, {multilayer::eps_t, 0.05}, {multilayer::eps_c, -0.05}, {multilayer::ndir, 2}, {multilayer::dir1 + 1, 1.0}, {slot_shear_modulus, 5e9}, {slot_bulk_modulus, 20e9}}), 2), 0.005, false},
      {"Mooney-Rivlin", block(28, {{slot_density, 1100}, {mooney::bulk, 3e6}, {mooney::c1, 0.4e6}, {mooney::c2, 0.1e6}, {mooney::maxwell_g(0), 1e6}, {mooney::maxwell_beta(0), 1e-4}, {mooney::maxwell_g(1), 2e6}, {mooney::maxwell_beta(1), 1e-3}, {slot_shear_modulus, 1e6}, {slot_bulk_modulus, 1e9}}), 0.05, false},
      {"tissue dispersed", with_axes(block(30, {{slot_density, 1000}, {tissue::mu, 1e4}, {tissue::zeta, 0.2}, {tissue::f, 0.5}, {tissue::kappa, 1e6}, {tissue::k1, 1e5}, {tissue::k2, 2}, {tissue::families, 2}, {tissue::theta, 0.5}, {slot_shear_modulus, 1e4}, {slot_bulk_modulus, 1e6}}), 1), 0.05, false, {0, -1}, true},
      {"cable", block(35, {{slot_density, 1500}, {slot_youngs_modulus, 1e9}, {slot_poissons_ratio, 0.3}, {cable::ef, 5e9}, {cable::ef2, 2e10}, {slot_shear_modulus, g}, {slot_bulk_modulus, k}}), 0.01, false, {0, -1}, true},
      {"composite", with_axes(block(36, {{slot_density, 1600}, {composite_rate::ea, 130e9}, {composite_rate::eb, 9e9}, {composite_rate::ec, 9e9}, {composite_rate::nuba, 0.02}, {composite_rate::nuca, 0.02}, {composite_rate::nucb, 0.4}, {composite_rate::gab, 5e9}, {composite_rate::gbc, 3e9}, {composite_rate::gca, 5e9}, {composite_rate::sat, 2e9}, {composite_rate::sac, 1.5e9}, {composite_rate::sbt, 50e6}, {composite_rate::sbc, 200e6}, {composite_rate::sfs, 100e6}, {composite_rate::sab, 70e6}, {composite_rate::elim, 0.02}, {composite_rate::omax, 0.9}, {composite_rate::erch, 0.1}, {composite_rate::eexp, 10}, {composite_rate::cral, 0.1}, {composite_rate::eref, 1}, {composite_rate::am1, 2}, {composite_rate::am2, 2}, {composite_rate::am3, 2}, {composite_rate::am4, 2}, {composite_rate::cra2, 0.1}, {composite_rate::cra3, 0.1}, {composite_rate::cra4, 0.1}, {composite_rate::phic, 20}}), 1), 0.005, false},
      {"woven composite", with_axes(block(37, {{slot_density, 1600}, {composite_rate::ea, 60e9}, {composite_rate::eb, 60e9}, {composite_rate::ec, 9e9}, {composite_rate::nuba, 0.05}, {composite_rate::nuca, 0.02}, {composite_rate::nucb, 0.02}, {composite_rate::gab, 5e9}, {composite_rate::gbc, 3e9}, {composite_rate::gca, 3e9}, {composite_rate::sat, 1e9}, {composite_rate::sac, 0.8e9}, {composite_rate::sbt, 1e9}, {composite_rate::sbc, 0.8e9}, {composite_rate::sfs, 100e6}, {composite_rate::sab, 70e6}, {composite_rate::elim, 0.02}, {composite_rate::omax, 0.9}, {composite_rate::erch, 0.1}, {composite_rate::eexp, 10}, {composite_rate::cral, 0.1}, {composite_rate::eref, 1}, {composite_rate::am1, 2}, {composite_rate::am2, 2}, {composite_rate::am3, 2}, {composite_rate::am4, 2}}), 1), 0.005, false},
      {"Bergstrom-Boyce", block(40, {{slot_density, 1100}, {bergstrom_boyce::bulk, 3e6}, {slot_poissons_ratio, 0.49}, {bergstrom_boyce::mu, 1e6}, {bergstrom_boyce::lam_lock, 3}, {bergstrom_boyce::a0, 0.5}, {bergstrom_boyce::a1, 1}, {bergstrom_boyce::vf_max, 0.3}, {bergstrom_boyce::gamma0, 1}, {bergstrom_boyce::xi, 0.05}, {bergstrom_boyce::b, -1}, {bergstrom_boyce::tau0, 2e5}, {bergstrom_boyce::m, 2}, {bergstrom_boyce::cdec, 1e-5}, {bergstrom_boyce::wc, 1e3}, {slot_shear_modulus, 1e6}, {slot_bulk_modulus, 1e9}}), 0.05, false},
      {"Hybrix", with_axes(block(43, {{slot_density, 2000}, {slot_youngs_modulus, 70e9}, {slot_poissons_ratio, 0.3}, {hybrix::glue_stiffness, 1e9}, {hybrix::eps_gap, 0.05}, {hybrix::beta, 2}, {hybrix::p_buckling, 0.5}, {hybrix::t_0, 0.01}, {hybrix::t_max, 0.03}, {hybrix::s_0, 0.2}, {hybrix::s_max, 0.5}, {slot_shear_modulus, 70e9 / 2.6}, {slot_bulk_modulus, 70e9 / 1.2}}), 1), 0.005, false},
      {"fabric", with_axes(block(44, {{slot_density, 1200}, {slot_youngs_modulus, 1e7}, {slot_poissons_ratio, 0.3}, {fabric::e_f, 50e9}, {fabric::eps_l, 0.01}, {fabric::eps_f0, 0.05}, {fabric::eps_f1, 0.07}, {fabric::eps_erode, 0.06}, {fabric::sig_y, 1e6}, {fabric::angle1 + 1, 1.5708}, {fabric::fraction1, 0.3}, {fabric::fraction1 + 1, 0.2}, {fabric::c, 10}, {slot_shear_modulus, 1e7 / 2.6}, {slot_bulk_modulus, 1e7 / 1.2}}), 17), 0.01, false},
      {"viscous foam", with_curve(block(45, {{slot_density, 50}, {slot_youngs_modulus, 20e6}, {slot_poissons_ratio, 0.2}, {viscous_foam::eta, 0.6}, {viscous_foam::crush_curve, 1}, {viscous_foam::sig_cap, 0.5e6}, {viscous_foam::gamma, 1}, {viscous_foam::deviatoric, 1e5}, {slot_shear_modulus, 20e6 / 2.4}, {slot_bulk_modulus, 20e6 / 1.8}}), crush), 0.05, false},
  };
}

// The reactive explosive's block: unreacted explosive and products with the
// pressure law A e^(-R1 V) + B e^(-R2 V) + ohm e of each phase; the bulk
// modulus slot from the unreacted law at zero pressure.
inline Material explosive() {
  Material m = block(46, {{slot_density, 1842}, {lee_tarver::a, 0.2e9}, {lee_tarver::ur, 7.781e13}, {lee_tarver::b_ur, -5.031e9}, {lee_tarver::r1_ur, 11.3},
                          {lee_tarver::r2_ur, 1.13}, {lee_tarver::ohm_ur, 0.8938}, {lee_tarver::products, 8.524e11}, {lee_tarver::b_jwl, 1.802e10}, {lee_tarver::r1_jwl, 4.6},
                          {lee_tarver::r2_jwl, 1.3}, {lee_tarver::ohm_jwl, 0.38}, {lee_tarver::e0, 8.5e9}, {lee_tarver::a_burn, 0.05}, {lee_tarver::b_burn, 0.667},
                          {lee_tarver::c_burn, 0.667}, {lee_tarver::d_burn, 0.333}, {lee_tarver::i_burn, 1e12}, {lee_tarver::x_burn, 4.0}, {lee_tarver::y_burn, 2.0}, {lee_tarver::f1, 0.3},
                          {lee_tarver::f2, 1.0}, {lee_tarver::f3, 1.0}, {lee_tarver::g1, 1e-18}, {slot_shear_modulus, 3.54e9}});
  const double eur0 = lee_tarver_zero_pressure_energy(m.prm.data());
  set_slot(m.prm.data(), slot_bulk_modulus,
           lee_tarver_jwl_pressure(7.781e13, -5.031e9, 11.3, 1.13, 0.8938, 1.0, eur0, 0.0));
  return m;
}

// The pressure-dependent, brittle and reactive types and the fluid.
inline std::vector<Case> brittle_cases() {
  const double g = 12e9, k0 = 14e9, ft = 4e6, fc = 40e6, p0 = 30e6;
  const double nu = (3.0 * k0 - 2.0 * g) / (6.0 * k0 + 2.0 * g);
  const double eta = 3.0 * (0.5 * fc - ft) / (ft + fc);
  const double hel = 2.79e9, phel = 1.46e9;
  return {
      {"granular", with_curve(with_curve(block(7, {{slot_density, 1800}, {granular::loading, 1}, {granular::strength, 2}, {granular::b0, 0.01}, {slot_shear_modulus, 3e9}, {slot_bulk_modulus, 5e9}}), {{0.0, 0.0}, {0.1, 1e8}}), {{-1e9, 0.0}, {0.0, 1e5}, {1e9, 5e8}}), 0.005, false},
      {"fluid", block(8, {{slot_density, 1000}, {fluid::bulk, 2e9}, {fluid::viscosity, 1e-3}, {fluid::cutoff, -1e5}, {fluid::shear, 1e6}, {slot_shear_modulus, 1e6}, {slot_bulk_modulus, 2e9}}), 0.005, false},
      {"Johnson-Holmquist ceramic", block(20, {{slot_density, 3700}, {jh_ceramic::a, 0.93}, {jh_ceramic::b, 0.31}, {jh_ceramic::m, 0.6}, {jh_ceramic::n, 0.6}, {jh_ceramic::t, 0.2e9}, {jh_ceramic::hel, hel}, {jh_ceramic::phel, phel}, {jh_ceramic::beta, 1.0}, {jh_ceramic::d1, 0.005}, {jh_ceramic::d2, 1.0}, {jh_ceramic::k1, 130.95e9}, {jh_ceramic::shel, 1.5 * (hel - phel)}, {slot_shear_modulus, 90.16e9}, {slot_bulk_modulus, 130.95e9}}), 0.005, false},
      {"Holmquist-Johnson-Cook concrete", block(21, {{slot_density, 2300}, {hjc::a, 0.79}, {hjc::b, 1.6}, {hjc::n, 0.61}, {hjc::c, 0.007}, {hjc::fc, 48e6}, {hjc::t, 4e6}, {hjc::eps0, 1.0}, {hjc::efmin, 0.01}, {hjc::sfmax, 7.0}, {hjc::pc, 16e6}, {hjc::uc, 0.001}, {hjc::pl, 800e6}, {hjc::ul, 0.1}, {hjc::d1, 0.04}, {hjc::d2, 1.0}, {hjc::k1, 85e9}, {slot_shear_modulus, g}, {slot_bulk_modulus, k0}}), 0.002, false},
      {"granular with cap", with_curve(block(27, {{slot_density, 1800}, {granular_cap::cap_curve, 1}, {granular_cap::xi, 0.5}, {granular_cap::eta, 0.5}, {granular_cap::sig_cap, 1e20}, {slot_shear_modulus, 3e9}, {slot_bulk_modulus, 5e9}}), {{0.0, 1e7}, {1.0, 1e7}}), 0.005, false},
      {"ceramic", block(31, {{slot_density, 3800}, {ceramic::a0, 2e9}, {ceramic::b0, 1.0}, {ceramic::af, 0.2e9}, {ceramic::bf, 1.0}, {ceramic::eps_fail, 0.02}, {ceramic::sig_spall, 0.3e9}, {ceramic::alpha_spall, 1.0}, {ceramic::k1, 200e9}, {ceramic::kc, 1e20}, {ceramic::sig0_max, 1e20}, {ceramic::sigf_max, 1e20}, {slot_damage_type, damage_type_brittle}, {slot_erosion_flag, 3.0}, {damage_slot(brittle_damage::kc), 1e20}, {slot_shear_modulus, 150e9}, {slot_bulk_modulus, 200e9}}), 0.002, false},
      {"Hoek-Brown", block(42, {{slot_density, 2600}, {hoek_brown::sig_ci, 100e6}, {hoek_brown::m_i, 10.0}, {hoek_brown::gsi, 50.0}, {hoek_brown::d, 0.0}, {hoek_brown::psi_max, 0.0}, {hoek_brown::sig_psi, 20e6}, {slot_shear_modulus, 10e9}, {slot_bulk_modulus, 15e9}}), 0.002, false},
      {"glass", block(47, {{slot_density, 2300}, {slot_youngs_modulus, 30e9}, {glass::c, 10.0}, {glass::c_dec, 1e-5}, {glass::sig_c, 50e6}, {slot_shear_modulus, g}, {slot_bulk_modulus, k0}}), 0.001, false},
      {"modified Cam clay", block(49, {{slot_density, 2300}, {slot_poissons_ratio, 0.3}, {cam_clay::m, 1.2}, {cam_clay::lambda, 0.2}, {cam_clay::kappa, 0.05}, {cam_clay::e0, 1.0}, {cam_clay::k_min, 1e6}, {cam_clay::cp, 2e5}, {slot_shear_modulus, g}, {slot_bulk_modulus, k0}}), 0.002, false},
      // The same damage-plasticity model as the 2018 concrete, its older card
      // (its history compared as the 2018 concrete's, below).
      {"concrete", block(34, {{slot_density, 2300}, {concrete::shear_modulus, 2.0 * g * (1.0 + nu)}, {slot_poissons_ratio, nu}, {concrete::k0, k0}, {concrete::kl, 30e9}, {concrete::p0, p0}, {concrete::pl, 500e6}, {concrete::eps_l, 0.05}, {concrete::f_t, ft}, {concrete::f_c, fc}, {concrete::rp, 1.0}, {concrete::epsf_t, 0.001}, {concrete::epsf_c, 0.01}, {concrete::xi, fc / (2.0 * p0)}, {concrete::ps, -3.0 * ft * fc / ((ft + fc) * 2.0 * eta)}, {concrete::eta, eta}, {slot_shear_modulus, g}, {slot_bulk_modulus, k0}}), 0.002, false, {13, 18}, false, 1e-6, {11, 19}},
      // Unreacted explosive below its ignition compression (0.05): the
      // paths of the table stay below it, the reaction is not exercised.
      // Its phase pressures h7, h8 and bulk-viscosity pressure h14 are
      // compared as the stress is (under shear they are the round-off of a
      // zero pressure and of a zero volume rate).
      {"Lee-Tarver explosive", explosive(), 0.005, false, {0, -1}, false, 1e-7, {7, 8, 14}},
      {"concrete 2018", block(51, {{slot_density, 2300}, {concrete::shear_modulus, 2.0 * g * (1.0 + nu)}, {slot_poissons_ratio, nu}, {concrete::k0, k0}, {concrete::kl, 30e9}, {concrete::p0, p0}, {concrete::pl, 500e6}, {concrete::eps_l, 0.05}, {concrete::f_t, ft}, {concrete::f_c, fc}, {concrete::rp, 1.0}, {concrete::epsf_t, 0.001}, {concrete::epsf_c, 0.01}, {concrete::xi, fc / (2.0 * p0)}, {concrete::ps, -3.0 * ft * fc / ((ft + fc) * 2.0 * eta)}, {concrete::eta, eta}, {slot_shear_modulus, g}, {slot_bulk_modulus, k0}}), 0.002, false, {13, 18}, false,
       // The strength rises with a power of the filtered strain rate, which
       // carries the strain increments' round-off divided by the step.
       1e-6,
       // The bulk-viscosity pressure h11 (from the round-off of a zero
       // volume rate under shear) and the strength h19 compare as stresses.
       {11, 19}},
  };
}

// Every type of the table, in one list.
inline std::vector<Case> all_cases() {
  std::vector<Case> all = metal_cases();
  for (auto* part : {&aniso_cases, &brittle_cases})
    for (Case& c : (*part)()) all.push_back(std::move(c));
  return all;
}

// The table's material of a type; type 0 and no parameters when the table
// has none.
inline Material material_of(int32_t type) {
  for (Case& c : all_cases())
    if (c.material.type == type) return std::move(c.material);
  Material none;
  none.type = 0;
  return none;
}

// The table's material of a type; a test asking for a type the table lacks
// fails.
inline Material table_material(int32_t type) {
  Material m = material_of(type);
  if (m.type == 0) ADD_FAILURE() << "type " << type << " not in the table";
  return m;
}

// A test name from a text: every character that is not a letter or a digit
// becomes '_'.
inline std::string test_name(std::string text) {
  for (char& ch : text)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return text;
}
// The name of a parameterised test from its case's name.
struct CaseName {
  template <class Param>
  std::string operator()(const testing::TestParamInfo<Param>& info) const {
    return test_name(info.param.name);
  }
};

// A test of the single-point driver, whose steps set the run's time step and
// time: both go back to their start values after each test.
template <class Base = testing::Test>
class DriverTest : public Base {
 protected:
  void TearDown() override {
    step_clock.step = 1e-20;
    step_clock.time = 0.0;
  }
};

}  // namespace verification
