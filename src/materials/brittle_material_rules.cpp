/*
 * Checks and completes the deck parameters of one material of the brittle, reactive and fluid
 * types and writes its lines of the material report. brittle_material_rules wraps the parameter
 * array in a Rules value and hands it to the rule of the type, which, as the type needs, reports
 * bad slots, swaps curve IDs for record indices, fills defaults and derived slots and attaches
 * damage and erosion settings. The array is changed in place, so order matters: deck values must
 * be read before the writes that replace them. Some rules also set program-wide flags, which
 * nothing here clears.
 */
#include "materials/brittle_material_rules.h"

#include <cmath>
#include <string>
#include <string_view>

#include "database/command_codes.h"
#include "input/card_reader.h"
#include "materials/mat_cam_clay.h"
#include "materials/mat_fluid.h"
#include "materials/damage_models.h"
#include "materials/mat_ceramic.h"
#include "materials/mat_glass.h"
#include "materials/mat_granular.h"
#include "materials/mat_hjc_concrete.h"
#include "materials/mat_hoek_brown.h"
#include "materials/mat_jh_ceramic.h"
#include "materials/damage_models.h"
#include "materials/mat_concrete_cap.h"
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

// One material while it is being checked. Slots count from 1, so at(1) is prm[0]. The methods are
// const but at still returns a writable reference, since only the pointer is const; the rules rely
// on this to change parameters through a const Rules&.
struct Rules {
  int32_t type = 0, entry = 0, id = 0;
  double* prm = nullptr;
  double& at(int32_t k) const { return prm[k - 1]; }
  void error_at(int32_t k, int32_t message) const {
    int32_t l = 0, f = 0;
    material_slot_position(k, l, f);
    input_error(1000 + type, entry, material_card_line(entry, l), f, message, 1);
  }
  // Works like error_at with a code chosen by the caller. concrete_rules uses it to report both
  // its types under 1034, where error_at would give 1000 plus the type number.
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
    // A 0 is accepted as "no curve" only when the curve is optional. If the search fails, the slot
    // is still overwritten, with 0. Call this once per slot: afterwards the slot holds an index,
    // which a second call would take for a user ID.
    const int32_t user = static_cast<int32_t>(at(k));
    if (user == 0 && !required) return 0;
    int32_t record = 0;
    // Curves and functions share one run of records. The search stops at the first match, so a
    // duplicate ID resolves to the lowest record.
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

// The report lines of the labelled fields of a table, in slot order (those
// of the slots first to last only, where given).
void field_lines(MaterialFieldTable table, const double* prm, int32_t first = 1,
                 int32_t last = 100) {
  for (const MaterialField& row : table)
    if (row.label[0] != '\0' && row.slot >= first && row.slot <= last)
      line(row.label, slot(prm, row.slot));
}

// E and nu from a deck shear modulus (slot 2) and a bulk modulus, written
// back into slots 2 and 3.
void from_shear_and_bulk(const Rules& r, double bulk, double& e, double& nu, double& g,
                         double& k) {
  // G must be read before slot 2 is overwritten with E; from then on a rule can get G only through
  // its argument g. With G = 80 and K = 160, nu = (480 - 160) / (960 + 160) = 0.286 and E = 160 *
  // 1.286 = 205.7.
  g = r.at(2);
  k = bulk;
  nu = (3.0 * k - 2.0 * g) / (6.0 * k + 2.0 * g);
  e = 2.0 * g * (1.0 + nu);
  r.at(2) = e;
  r.at(3) = nu;
}

// The first failed check of a table, as an invalid material parameter.
void check_fields(const Rules& r, MaterialFieldTable table) {
  // Only one row is reported per call, so a deck with two bad fields has just the first one named.
  if (const MaterialField* row = failed_field_check(table, r.prm))
    r.error_at(row->slot, message_invalid_material_parameter);
}

// Slot k of a table takes its default where it holds 0.
void default_field(const Rules& r, MaterialFieldTable table, int32_t k, double r0) {
  // Slot k must have a row in the table, because the result of field_of_slot is dereferenced
  // directly. A 0 entered on purpose cannot be told from an empty field.
  if (r.at(k) == 0.0) r.at(k) = field_default(*field_of_slot(table, k), r0);
}

// The report lines of the curve fields of a table: the user IDs (the slots
// now hold record indices).
void curve_lines(MaterialFieldTable table, std::initializer_list<std::pair<int32_t, int32_t>> ids) {
  for (const auto& [k, user] : ids) line_int(field_of_slot(table, k)->label, user);
}

void granular_rules(const Rules& r) {
  using namespace granular;
  // The returned user IDs are kept for the report, as the slots hold record indices from here on.
  // The field lines are printed in two ranges so that the curve lines stand between them.
  const int32_t c1 = r.curve(loading, true), c2 = r.curve(strength, true),
                c3 = r.curve(extra, false), c4 = r.curve(tension, false);
  field_lines(fields, r.prm, slot_density, slot_poissons_ratio);
  curve_lines(fields, {{loading, c1}, {strength, c2}, {extra, c3}, {tension, c4}});
  field_lines(fields, r.prm, b0, b1);
}

void granular_cap_rules(const Rules& r, double r0) {
  using namespace granular_cap;
  // Only the cap curve is compulsory; a cohesion slot of 0 raises no error and is reported as ID
  // 0.
  const int32_t c1 = r.curve(cap_curve, true), c2 = r.curve(cohesion, false);
  apply_field_defaults(fields, r.prm, r0);
  field_lines(fields, r.prm, slot_density, slot_poissons_ratio);
  curve_lines(fields, {{cap_curve, c1}, {cohesion, c2}});
  field_lines(fields, r.prm, xi, b1);
}

void jh_ceramic_rules(const Rules& r, double r0, double g) {
  using namespace jh_ceramic;
  check_fields(r, fields);  // hel
  // The pressure at the HEL is computed from the K1 to K3 constants and G even when the deck gives
  // one, to check the deck value against it.
  const double found = jh_ceramic_hel_pressure(r.at(hel), r.at(k1), r.at(k2), r.at(k3), g);
  if (r.at(phel) != 0.0) {
    // A deck value may differ by up to 5 percent and is then kept as entered. With 2.0 computed
    // and 2.15 given, the difference 0.15 exceeds 0.1075 and is reported.
    if (std::fabs(found - r.at(phel)) > 0.05 * std::fabs(r.at(phel))) r.error_at(phel, 205);
  } else {
    r.at(phel) = found;
  }
  // Needs phel to be settled first, whether from the deck or computed. With hel = 6 and phel = 3,
  // shel is 4.5.
  r.at(shel) = 1.5 * (r.at(hel) - r.at(phel));
  default_field(r, fields, eps0, r0);
  r.at(slot_erosion_flag) = r.at(erode);
  // These two flags are global: one material of this type switches them on for the whole model.
  irregularization_active = 1;
  split_mode_stress = 1;
  line("G", g);
  field_lines(fields, r.prm, a, phel);
  line("shel", r.at(shel));
  field_lines(fields, r.prm, beta, k3);
  line_int("erode", rounded(r.at(erode)));
  field_lines(fields, r.prm, y, y);
}

void hjc_concrete_rules(const Rules& r, double r0, double g) {
  using namespace hjc;
  const double pressure_c = r.at(pc), strain_c = r.at(uc), strain_l = r.at(ul);
  r.invalid_unless(r.at(fc) != 0.0, fc);
  r.invalid_unless(r.at(t) != 0.0, t);
  r.invalid_unless(strain_c != 0.0, uc);
  r.invalid_unless(strain_l != 0.0 && strain_l != strain_c, ul);
  // Without a curve, a K1 exactly equal to the initial slope pc / uc is an error; pc = 16 and uc =
  // 0.001 make that slope 16000. A smaller K1 also gets the attention text further down, with or
  // without a curve.
  if (r.at(curve) == 0.0) r.invalid_unless(r.at(k1) != pressure_c / strain_c, k1);
  // The slope of the line from (uc, pc) to (ul, pl), which is why ul must differ from uc. With pc
  // = 16, uc = 0.001, pl = 800 and ul = 0.1 it is 784 / 0.099 = 7919.
  r.at(crush_modulus) = (r.at(pl) - pressure_c) / (strain_l - strain_c);
  if (std::max(r.at(d1), r.at(d2)) == 0.0) r.at(d1) = 1e20;
  default_field(r, fields, eps0, r0);
  r.at(slot_erosion_flag) = r.at(erode);
  // Erode 2 with a curve: the fracture energy damage of the tensile cut-off.
  if (r.at(erode) == 2.0 && r.at(curve) > 0.0) {
    r.at(slot_damage_type) = 100.0;
    // The curve slot has not been resolved yet, so damage slot 2 receives the user ID and not the
    // record index.
    r.at(damage_slot(2)) = r.at(curve);
    r.at(damage_slot(3)) = r.at(damage_slot(4)) = 0.0;
    fracture_energy_tracked = 1;
  }
  if (r.at(erode) == 2.0) r.at(damage_slot(5)) = 1.0;
  // Resolved only after the tests and the copy above, which work on the deck's value.
  const int32_t curve_id = r.curve(curve, false);
  line("G", g);
  field_lines(fields, r.prm, a, k3);
  line_int("erode", rounded(r.at(erode)));
  line_int("lcid", curve_id);
  if (r.at(k1) < pressure_c / strain_c) {
    attention_int("Suspicious material parameters in *MAT_JHC_CONCRETE with material id ", r.id,
                  69, 15);
    attention_real("  initial bulk modulus (pc/us)                  = ", pressure_c / strain_c, 50,
                   15);
    attention_real("  bulk modulus of fully compacted material (K1) = ", r.at(k1), 50, 15);
    attention_blank_line();
    warning_flags[9] = 1;
  }
  irregularization_active = 1;
  split_mode_stress = 1;
}

void ceramic_rules(const Rules& r, double g) {
  using namespace ceramic;
  check_fields(r, fields);  // eps_fail
  // An empty spall strength becomes half of a0, so a0 = 300 gives 150. It is filled before the
  // report, which therefore prints the value in use.
  if (r.at(sig_spall) == 0.0) r.at(sig_spall) = r.at(a0) / 2.0;
  for (const int32_t k : {sig0_max, sigf_max, kc}) default_field(r, fields, k, 1.0);
  // The brittle damage model of the spall.
  r.at(slot_damage_type) = 8.0;
  r.at(slot_erosion_flag) = 3.0;
  // The copies follow the defaults, so a kc left empty reaches damage slot 2 with its default
  // value.
  r.at(damage_slot(1)) = r.at(a0);
  r.at(damage_slot(2)) = r.at(kc);
  r.at(damage_slot(3)) = r.at(t_spall);
  r.at(damage_slot(4)) = r.at(alpha_spall);
  irregularization_active = 1;
  split_mode_stress = 1;
  line("G", g);
  field_lines(fields, r.prm);
}

// The report lines of the labelled fields of slots first to last of a
// table, in slot order.
void field_lines(MaterialFieldTable table, const Rules& r, int32_t first, int32_t last) {
  for (const MaterialField& row : table)
    if (row.label[0] != '\0' && row.slot >= first && row.slot <= last) line(row.label, r.at(row.slot));
}

// Both concrete types report their checks with the code of *MAT_CONCRETE.
void concrete_rules(const Rules& r, double g) {
  using namespace concrete;
  // The slot names below come from the concrete namespace for both types, so the two tables must
  // keep these fields in the same slots.
  const MaterialFieldTable table = r.type == material_type_concrete_2018 ? fields_2018 : fields;
  const double p0_value = r.at(p0), ft = r.at(f_t), fc = r.at(f_c);
  r.at(n) = rounded(r.at(n));
  // With fc = 30 and p0 = 50, an empty xi becomes 0.3.
  if (r.at(xi) == 0.0) r.at(xi) = fc / (2.0 * p0_value);
  if (2.1 * p0_value < fc) r.error_code(1034, p0, 190);
  const double a = 3.0 * (fc / 2.0 - ft) / (ft + fc);
  // The value turns negative once ft exceeds half of fc, as with fc = 30 and ft = 16. The error is
  // placed on the card position of p0.
  if (a < 0.0) r.error_code(1034, p0, 224);
  // The update divides by the compaction strain and the two fracture
  // strains: a 0 would turn the compaction and the damage into NaN.
  for (const int32_t k : {eps_l, epsf_t, epsf_c})
    if (r.at(k) == 0.0) r.error_code(1034, k, message_invalid_value);
  // With fc = 30 and ft = 3, a is 3 * 12 / 33 = 1.091 and p_s is -3 * (90 / 33) / 2.182 = -3.75.
  r.at(ps) = -3.0 * (ft * fc / (ft + fc)) / (2.0 * a);
  r.at(eta) = a;
  // Defaults come after the checks, so the zero tests above judge what the deck entered.
  apply_field_defaults(table, r.prm, 1.0);
  // Failure by node splitting; K_c attaches the brittle damage.
  r.at(slot_erosion_flag) = 3.0;
  // With K_c at 0 the damage type and its slots are left as they were. Otherwise the time scale
  // and exponent slots are cleared, so leftovers cannot act with the new damage type.
  if (r.at(k_c) != 0.0) {
    r.at(slot_damage_type) = damage_type_brittle;
    r.at(damage_slot(brittle_damage::kc)) = r.at(k_c);
    r.at(damage_slot(brittle_damage::ts)) = r.at(damage_slot(brittle_damage::as)) = 0.0;
  }
  line("G", g);
  field_lines(table, r, k0, eps_l);
  line_int("n", rounded(r.at(n)));
  field_lines(table, r, f_t, k_c);
  r.lines({{"p_s", ps}, {"eta", eta}});
}

void lee_tarver_rules(const Rules& r, double& e, double& nu, double& g, double& k) {
  using namespace lee_tarver;
  reactive_material_present = 1;
  // The energy of zero pressure at V = 1 divides by the unreacted omega.
  r.invalid_unless(r.at(ohm_ur) != 0.0, ohm_ur);
  g = r.at(shear_modulus);
  // This energy is an input of the bulk modulus below, so it has to be computed first.
  const double eur0 = lee_tarver_zero_pressure_energy(r.prm);
  k = lee_tarver_jwl_pressure(r.at(a_ur), r.at(b_ur), r.at(r1_ur), r.at(r2_ur), r.at(ohm_ur), 1.0,
                              eur0, 0.0);
  nu = (3.0 * k - 2.0 * g) / (6.0 * k + 2.0 * g);
  e = 2.0 * g * (1.0 + nu);
  line("Shear modulus", g);
  field_lines(fields, r, a, length);
  // E and nu are stored last, after the deck constants have been read and reported, so these
  // writes cannot disturb either.
  r.at(slot_youngs_modulus) = e;
  r.at(slot_poissons_ratio) = nu;
}

void glass_rules(const Rules& r) {
  check_fields(r, glass::fields);  // sig_c
  // Toughness is compulsory only when the deck has an initial flaw surface command; without one, a
  // k_c of 0 passes.
  if (command_count[command_initial_flaw_surface] > 0) r.invalid_unless(r.at(glass::k_c) > 0.0, glass::k_c);
  // The brittle damage model of the flaws: toughness, time scale, exponent.
  r.at(slot_damage_type) = 8.0;
  r.at(slot_erosion_flag) = 5.0;
  r.at(damage_slot(2)) = r.at(glass::k_c);
  r.at(damage_slot(3)) = r.at(glass::t_c);
  r.at(damage_slot(4)) = r.at(glass::a_c);
  field_lines(glass::fields, r.prm);
}

void cam_clay_rules(const Rules& r, double& e, double& nu, double& g, double& k) {
  r.invalid_unless(r.at(cam_clay::kappa) > 0.0, cam_clay::kappa);
  // lambda must be strictly greater than kappa: with both at 0.05 the difference is 0 and the
  // error is placed on lambda.
  r.invalid_unless(r.at(cam_clay::lambda) - r.at(cam_clay::kappa) > 0.0, cam_clay::lambda);
  r.invalid_unless(r.at(cam_clay::k_min) > 0.0, cam_clay::k_min);
  r.at(slot_poissons_ratio) = r.at(cam_clay::deck_nu);
  e = r.at(cam_clay::deck_nu);
  nu = r.at(cam_clay::deck_nu);
  g = e / (2.0 * (1.0 + nu));
  k = e / (3.0 * (1.0 - 2.0 * nu));
  r.lines({{"Poisson's ratio", slot_poissons_ratio}, {"M", cam_clay::m}, {"l", cam_clay::lambda},
           {"k", cam_clay::kappa}, {"e0", cam_clay::e0}, {"K_min", cam_clay::k_min},
           {"cp", cam_clay::cp}});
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

// Lists the same twelve types as the switch of brittle_material_rules and the two switches of the
// point dispatch. A new type has to be added to all four.
bool is_brittle_material_type(int32_t type) {
  switch (type) {
    case material_type_granular: case material_type_fluid: case material_type_jh_ceramic:
    case material_type_hjc_concrete: case material_type_granular_cap: case material_type_ceramic:
    case material_type_concrete: case material_type_hoek_brown: case material_type_lee_tarver:
    case material_type_glass:
    case material_type_cam_clay: case material_type_concrete_2018:
      return true;
    default:
      return false;
  }
}

// Granular, granular cap, Hoek-Brown and glass leave e, nu, g and k as the caller passed them, so
// these must hold valid values on entry. The other types set all four.
void brittle_material_rules(int32_t type, int32_t entry, int32_t id, double* prm, double& e,
                            double& nu, double& g, double& k, double r0) {
  Rules r;
  r.type = type;
  r.entry = entry;
  r.id = id;
  r.prm = prm;
  switch (type) {
    case material_type_granular:
      granular_rules(r);
      break;
    case material_type_fluid:
      // The bulk modulus stands for Young's modulus in the checks, with a
      // Poisson's ratio of 0; the moduli are the deck's.
      e = r.at(fluid::bulk);
      nu = 0.0;
      g = r.at(fluid::shear);
      k = r.at(fluid::bulk);
      // Runs before the viscosity check, so the check sees the default where the field was empty.
      apply_field_defaults(fluid::fields, r.prm, 1.0);
      // A negative viscosity would feed energy into the flow.
      r.invalid_unless(r.at(fluid::viscosity) >= 0.0, fluid::viscosity);
      r.lines({{"Bulk modulus", fluid::bulk}, {"Viscosity", fluid::viscosity},
               {"Pressure cut-off", fluid::cutoff}, {"Artificial shear stiffness", fluid::shear}});
      break;
    case material_type_jh_ceramic:
      from_shear_and_bulk(r, r.at(jh_ceramic::k1), e, nu, g, k);
      jh_ceramic_rules(r, r0, g);
      break;
    case material_type_hjc_concrete:
      from_shear_and_bulk(r, r.at(hjc::k1), e, nu, g, k);
      hjc_concrete_rules(r, r0, g);
      break;
    case material_type_granular_cap:
      granular_cap_rules(r, r0);
      break;
    case material_type_ceramic:
      from_shear_and_bulk(r, r.at(ceramic::k1), e, nu, g, k);
      ceramic_rules(r, g);
      break;
    case material_type_concrete:
    case material_type_concrete_2018:
      from_shear_and_bulk(r, r.at(concrete::k0), e, nu, g, k);
      concrete_rules(r, g);
      break;
    case material_type_hoek_brown:
      // The limits 0 and 1 are themselves allowed for D.
      r.invalid_unless(r.at(hoek_brown::d) >= 0.0 && r.at(hoek_brown::d) <= 1.0, hoek_brown::d);
      r.lines({{"Young's modulus", slot_youngs_modulus}, {"Poisson's ratio", slot_poissons_ratio},
               {"sig_ci", hoek_brown::sig_ci}, {"m_i", hoek_brown::m_i}, {"GSI", hoek_brown::gsi},
               {"D", hoek_brown::d}, {"psi_max", hoek_brown::psi_max},
               {"sig_psi", hoek_brown::sig_psi}});
      break;
    case material_type_lee_tarver:
      lee_tarver_rules(r, e, nu, g, k);
      break;
    case material_type_glass:
      glass_rules(r);
      break;
    case material_type_cam_clay:
      cam_clay_rules(r, e, nu, g, k);
      break;
    default:
      break;
  }
}
