#include "materials/brittle_material_rules.h"

#include <cmath>
#include <string>
#include <string_view>

#include "database/command_codes.h"
#include "input/card_reader.h"
#include "materials/mat_hoek_brown.h"
#include "materials/mat_jh_ceramic.h"
#include "materials/mat_lee_tarver.h"
#include "materials/material_common.h"
#include "materials/material_report.h"
#include "materials/material_state.h"
#include "materials/material_types.h"
#include "state/curve_state.h"
#include "numerics/curves/curve_table.h"
#include "report/attention.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "report/text_fields.h"

namespace {

constexpr int32_t label_width = 30;

std::string padded(std::string_view label) {
  return pad_right(std::string("  ") + std::string(label), label_width);
}
void line(std::string_view label, double value) { report_real(padded(label), value, label_width); }
void line_int(std::string_view label, int32_t value) {
  report_int(padded(label), value, label_width, 20);
}

struct Rules {
  int32_t type = 0, entry = 0, id = 0;
  double* prm = nullptr;
  double& at(int32_t k) const { return prm[k - 1]; }
  void error_at(int32_t k, int32_t message) const {
    int32_t l = 0, f = 0;
    material_slot_position(k, l, f);
    input_error(1000 + type, entry, material_card_line(entry, l), f, message, 1);
  }
  void error_code(int32_t code, int32_t k, int32_t message) const {
    int32_t l = 0, f = 0;
    material_slot_position(k, l, f);
    input_error(code, entry, material_card_line(entry, l), f, message, 1);
  }
  void invalid_unless(bool ok, int32_t k) const {
    if (!ok) error_at(k, message_invalid_material_parameter);
  }
  // The curve whose user ID slot k holds: its record index into the slot;
  // the user ID is returned for the report.
  int32_t curve(int32_t k, bool required) const {
    const int32_t user = static_cast<int32_t>(at(k));
    if (user == 0 && !required) return 0;
    int32_t record = 0;
    for (int32_t r = 1; r <= n_curves + n_functions && record == 0; ++r)
      if (lc_int(r, lc_user_id) == user) record = r;
    if (record == 0) error_at(k, 10);
    at(k) = record;
    return user;
  }
  void lines(std::initializer_list<std::pair<const char*, int32_t>> list) const {
    for (const auto& [label, k] : list) line(label, at(k));
  }
};

// E and nu from a deck shear modulus (slot 2) and a bulk modulus, written
// back into slots 2 and 3.
void from_shear_and_bulk(const Rules& r, double bulk, double& e, double& nu, double& g,
                         double& k) {
  g = r.at(2);
  k = bulk;
  nu = (3.0 * k - 2.0 * g) / (6.0 * k + 2.0 * g);
  e = 2.0 * g * (1.0 + nu);
  r.at(2) = e;
  r.at(3) = nu;
}

void granular_rules(const Rules& r) {
  const int32_t c1 = r.curve(7, true), c2 = r.curve(8, true), c3 = r.curve(9, false),
                c4 = r.curve(10, false);
  r.lines({{"Young's modulus", 2}, {"Poisson's ratio", 3}});
  line_int("lcid1", c1);
  line_int("lcid2", c2);
  line_int("lcid3", c3);
  line_int("lcid4", c4);
  r.lines({{"B0", 11}, {"B1", 12}});
}

void granular_cap_rules(const Rules& r) {
  const int32_t c1 = r.curve(7, true), c2 = r.curve(8, false);
  if (r.at(11) == 0.0) r.at(11) = 1e20;
  r.lines({{"Young's modulus", 2}, {"Poisson's ratio", 3}});
  line_int("lcid1", c1);
  line_int("lcid2", c2);
  r.lines({{"xi", 9}, {"eta", 10}, {"sig_cap", 11}, {"B0", 12}, {"B1", 13}});
}

void jh_ceramic_rules(const Rules& r, double r0, double g) {
  r.invalid_unless(r.at(15) > 0.0, 15);
  const double found = jh_ceramic_hel_pressure(r.at(15), r.at(20), r.at(21), r.at(22), g);
  if (r.at(16) != 0.0) {
    if (std::fabs(found - r.at(16)) > 0.05 * std::fabs(r.at(16))) r.error_at(16, 205);
  } else {
    r.at(16) = found;
  }
  r.at(25) = 1.5 * (r.at(15) - r.at(16));
  if (r.at(12) == 0.0) r.at(12) = r0;
  r.at(81) = r.at(23);
  irregularization_active = 1;
  split_mode_stress = 1;
  line("G", g);
  r.lines({{"A", 7}, {"B", 8}, {"C", 9}, {"m", 10}, {"n", 11}, {"eps0", 12}, {"T", 13},
           {"sfmax", 14}, {"hel", 15}, {"phel", 16}, {"shel", 25}, {"beta", 17}, {"D1", 18},
           {"D2", 19}, {"K1", 20}, {"K2", 21}, {"K3", 22}});
  line_int("erode", rounded(r.at(23)));
  line("Y", r.at(24));
}

void hjc_concrete_rules(const Rules& r, double r0, double g) {
  const double pc = r.at(16), uc = r.at(17), ul = r.at(19);
  r.invalid_unless(r.at(11) != 0.0, 11);
  r.invalid_unless(r.at(12) != 0.0, 12);
  r.invalid_unless(uc != 0.0, 17);
  r.invalid_unless(ul != 0.0 && ul != uc, 19);
  if (r.at(26) == 0.0) r.invalid_unless(r.at(22) != pc / uc, 22);
  r.at(27) = (r.at(18) - pc) / (ul - uc);
  if (std::max(r.at(20), r.at(21)) == 0.0) r.at(20) = 1e20;
  if (r.at(13) == 0.0) r.at(13) = r0;
  r.at(81) = r.at(25);
  if (r.at(25) == 2.0 && r.at(26) > 0.0) {
    r.at(80) = 100.0;
    r.at(83) = r.at(26);
    r.at(84) = r.at(85) = 0.0;
    fracture_energy_tracked = 1;
  }
  if (r.at(25) == 2.0) r.at(86) = 1.0;
  const int32_t curve_id = r.curve(26, false);
  line("G", g);
  r.lines({{"A", 7}, {"B", 8}, {"n", 9}, {"C", 10}, {"fc", 11}, {"T", 12}, {"eps0", 13},
           {"efmin", 14}, {"sfmax", 15}, {"pc", 16}, {"uc", 17}, {"pl", 18}, {"ul", 19}, {"D1", 20},
           {"D2", 21}, {"K1", 22}, {"K2", 23}, {"K3", 24}});
  line_int("erode", rounded(r.at(25)));
  line_int("lcid", curve_id);
  if (r.at(22) < pc / uc) {
    attention_int("Suspicious material parameters in *MAT_JHC_CONCRETE with material id ", r.id,
                  69, 15);
    attention_real("  initial bulk modulus (pc/us)                  = ", pc / uc, 50, 15);
    attention_real("  bulk modulus of fully compacted material (K1) = ", r.at(22), 50, 15);
    attention_blank_line();
    warning_flags[9] = 1;
  }
  irregularization_active = 1;
  split_mode_stress = 1;
}

void ceramic_rules(const Rules& r, double g) {
  r.invalid_unless(r.at(11) > 0.0, 11);
  if (r.at(12) == 0.0) r.at(12) = r.at(7) / 2.0;
  if (r.at(20) == 0.0) r.at(20) = 1e20;
  if (r.at(21) == 0.0) r.at(21) = 1e20;
  if (r.at(19) == 0.0) r.at(19) = 1e20;
  r.at(80) = 8.0;
  r.at(81) = 3.0;
  r.at(82) = r.at(7);
  r.at(83) = r.at(19);
  r.at(84) = r.at(13);
  r.at(85) = r.at(14);
  irregularization_active = 1;
  split_mode_stress = 1;
  line("G", g);
  r.lines({{"A0", 7}, {"B0", 8}, {"Af", 9}, {"Bf", 10}, {"eps_fail", 11}, {"sig_spall", 12},
           {"t_spall", 13}, {"alpha_spall", 14}, {"K1", 15}, {"K2", 16}, {"K3", 17}, {"beta", 18},
           {"Kc", 19}, {"sig0_max", 20}, {"sigf_max", 21}});
}

// Both concrete types report their checks with the code of *MAT_CONCRETE.
void concrete_rules(const Rules& r, double g) {
  const double p0 = r.at(9), ft = r.at(13), fc = r.at(14);
  r.at(12) = rounded(r.at(12));
  if (r.at(21) == 0.0) r.at(21) = fc / (2.0 * p0);
  if (2.1 * p0 < fc) r.error_code(1034, 9, 190);
  const double a = 3.0 * (fc / 2.0 - ft) / (ft + fc);
  if (a < 0.0) r.error_code(1034, 9, 224);
  r.at(31) = -3.0 * (ft * fc / (ft + fc)) / (2.0 * a);
  r.at(32) = a;
  if (r.at(16) == 0.0) r.at(16) = 1.0;
  r.at(81) = 3.0;
  if (r.at(23) != 0.0) {
    r.at(80) = 8.0;
    r.at(83) = r.at(23);
    r.at(84) = r.at(85) = 0.0;
  }
  const bool revision = r.type == 51;
  line("G", g);
  r.lines({{"K_0", 7}, {"K_L", 8}, {"p_0", 9}, {"p_L", 10}, {"eps_L", 11}});
  line_int("n", rounded(r.at(12)));
  r.lines({{"f_t", 13}, {"f_c", 14}, {revision ? "r" : "r_s", 15}, {revision ? "k" : "r_p", 16},
           {"epsf_t", 17}, {"epsf_c", 18}, {"c", 19}, {"G_I", 20}, {"xi", 21}, {"bfac", 22},
           {"K_c", 23}, {"p_s", 31}, {"eta", 32}});
}

void lee_tarver_rules(const Rules& r, double& e, double& nu, double& g, double& k) {
  reactive_material_present = 1;
  // The energy of zero pressure at V = 1 divides by the unreacted omega.
  r.invalid_unless(r.at(14) != 0.0, 14);
  g = r.at(2);
  const double eur0 = lee_tarver_zero_pressure_energy(r.prm);
  k = lee_tarver_jwl_pressure(r.at(10), r.at(11), r.at(12), r.at(13), r.at(14), 1.0, eur0, 0.0);
  nu = (3.0 * k - 2.0 * g) / (6.0 * k + 2.0 * g);
  e = 2.0 * g * (1.0 + nu);
  line("Shear modulus", g);
  static constexpr const char* labels[] = {
      "A",      "B",      "n",      "A_ur",   "B_ur",   "R1_ur",   "R2_ur",   "ohm_ur",
      "A_jwl",  "B_jwl",  "R1_jwl", "R2_jwl", "ohm_jwl", "E0_jwl"};
  for (int32_t i = 0; i < 14; ++i) line(labels[i], r.at(7 + i));
  static constexpr const char* burn[] = {"a_burn",  "b_burn",  "c_burn",  "d_burn",  "e_burn",
                                         "g_burn",  "I_burn",  "x_burn",  "y_burn",  "z_burn",
                                         "F1_burn", "F2_burn", "F3_burn", "G1_burn", "G2_burn",
                                         "L"};
  for (int32_t i = 0; i < 16; ++i) line(burn[i], r.at(23 + i));
  r.at(2) = e;
  r.at(3) = nu;
}

void glass_rules(const Rules& r) {
  r.invalid_unless(r.at(9) > 0.0, 9);
  if (command_count[command_initial_flaw_surface] > 0) r.invalid_unless(r.at(10) > 0.0, 10);
  r.at(80) = 8.0;
  r.at(81) = 5.0;
  r.at(83) = r.at(10);
  r.at(84) = r.at(11);
  r.at(85) = r.at(12);
  r.lines({{"Young's modulus", 2}, {"Poisson's ratio", 3}, {"c", 7}, {"c_dec", 8}, {"sig_c", 9},
           {"K_c", 10}, {"t_c", 11}, {"a_c", 12}});
}

void cam_clay_rules(const Rules& r, double& e, double& nu, double& g, double& k) {
  r.invalid_unless(r.at(9) > 0.0, 9);
  r.invalid_unless(r.at(8) - r.at(9) > 0.0, 8);
  r.invalid_unless(r.at(11) > 0.0, 11);
  r.at(3) = r.at(2);
  e = r.at(2);
  nu = r.at(2);
  g = e / (2.0 * (1.0 + nu));
  k = e / (3.0 * (1.0 - 2.0 * nu));
  r.lines({{"Poisson's ratio", 3}, {"M", 7}, {"l", 8}, {"k", 9}, {"e0", 10}, {"K_min", 11},
           {"cp", 12}});
}

}  // namespace

void material_slot_position(int32_t k, int32_t& line_number, int32_t& field) {
  if (k <= 6) {
    line_number = 1;
    field = k + 1;
  } else {
    line_number = (k - 7) / 8 + 2;
    field = (k - 7) % 8 + 1;
  }
}

bool is_brittle_material_type(int32_t type) {
  switch (type) {
    case 7: case 8: case 20: case 21: case 27: case 31: case 34: case 42: case 46: case 47:
    case 49: case 51:
      return true;
    default:
      return false;
  }
}

void brittle_material_rules(int32_t type, int32_t entry, int32_t id, double* prm, double& e,
                            double& nu, double& g, double& k, double r0) {
  Rules r;
  r.type = type;
  r.entry = entry;
  r.id = id;
  r.prm = prm;
  switch (type) {
    case 7:
      granular_rules(r);
      break;
    case 8:
      // The bulk modulus stands for Young's modulus in the checks, with a
      // Poisson's ratio of 0; the moduli are the deck's.
      e = r.at(2);
      nu = 0.0;
      g = r.at(7);
      k = r.at(2);
      if (r.at(4) == 0.0) r.at(4) = -1e20;
      // A negative viscosity would feed energy into the flow.
      r.invalid_unless(r.at(3) >= 0.0, 3);
      r.lines({{"Bulk modulus", 2}, {"Viscosity", 3}, {"Pressure cut-off", 4},
               {"Artificial shear stiffness", 7}});
      break;
    case 20:
      from_shear_and_bulk(r, r.at(20), e, nu, g, k);
      jh_ceramic_rules(r, r0, g);
      break;
    case 21:
      from_shear_and_bulk(r, r.at(22), e, nu, g, k);
      hjc_concrete_rules(r, r0, g);
      break;
    case 27:
      granular_cap_rules(r);
      break;
    case 31:
      from_shear_and_bulk(r, r.at(15), e, nu, g, k);
      ceramic_rules(r, g);
      break;
    case 34:
    case 51:
      from_shear_and_bulk(r, r.at(7), e, nu, g, k);
      concrete_rules(r, g);
      break;
    case 42:
      r.invalid_unless(r.at(10) >= 0.0 && r.at(10) <= 1.0, 10);
      r.lines({{"Young's modulus", 2}, {"Poisson's ratio", 3}, {"sig_ci", 7}, {"m_i", 8},
               {"GSI", 9}, {"D", 10}, {"psi_max", 11}, {"sig_psi", 12}});
      break;
    case 46:
      lee_tarver_rules(r, e, nu, g, k);
      break;
    case 47:
      glass_rules(r);
      break;
    case 49:
      cam_clay_rules(r, e, nu, g, k);
      break;
    default:
      break;
  }
}
