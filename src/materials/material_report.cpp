#include "materials/material_report.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "database/work_arrays.h"
#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "input/card_reader.h"
#include "input/stored_cards.h"
#include "input/transforms.h"
#include "materials/brittle_material_rules.h"
#include "materials/damage_fields.h"
#include "materials/damage_models.h"
#include "materials/mat_composite_damage.h"
#include "materials/mat_composite_rate.h"
#include "materials/mat_creep.h"
#include "materials/mat_crushable_foam.h"
#include "materials/mat_elastic.h"
#include "materials/mat_fibre.h"
#include "materials/mat_forming.h"
#include "materials/mat_hss.h"
#include "materials/mat_cable.h"
#include "materials/mat_eight_chain.h"
#include "materials/mat_fabric.h"
#include "materials/mat_forming_r.h"
#include "materials/mat_jc_field.h"
#include "materials/mat_johnson_cook.h"
#include "materials/mat_laminate.h"
#include "materials/mat_metal.h"
#include "materials/mat_mooney_rivlin.h"
#include "materials/mat_orthotropic.h"
#include "materials/mat_porous_foam.h"
#include "materials/mat_powder_burn.h"
#include "materials/mat_rebar.h"
#include "materials/mat_rigid.h"
#include "materials/mat_tervane.h"
#include "materials/mat_multilayer.h"
#include "materials/mat_tissue.h"
#include "materials/mat_trip.h"
#include "materials/mat_user.h"
#include "materials/mat_visco_plastic.h"
#include "materials/mat_zerilli_armstrong.h"
#include "materials/material_common.h"
#include "materials/material_state.h"
#include "materials/material_types.h"
#include "database/history_tables.h"
#include "model/run_controls.h"
#include "numerics/unit_systems.h"
#include "state/curve_state.h"
#include "numerics/curves/curve_table.h"
#include "numerics/curves/curve_utilities.h"
#include "numerics/curves/record_text.h"
#include "state/expression_state.h"
#include "report/attention.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/run_control.h"

namespace {

constexpr int32_t material_label_width = 30;
constexpr int32_t int_flag = 20;

// The per-command records of one entry (1-based).
const int32_t* entry_ints(int32_t code, int32_t entry) {
  return ia + ip_ikey[code] + (entry - 1) * entry_width[code][0];
}
const double* entry_reals(int32_t code, int32_t entry) {
  return ra + ip_rkey[code] + (entry - 1) * entry_width[code][1];
}
const double* entry_functions(int32_t code, int32_t entry) {
  return ra + ip_rfcn[code] + (entry - 1) * entry_width[code][1];
}
std::string entry_title(int32_t code, int32_t entry, int32_t width) {
  const int32_t count = command_count[code];
  if (count < 1) return std::string();
  const int64_t total = stored_entries("ip_ckey", code, "c");
  const int64_t per_entry = total / count;
  if (per_entry < 1) return std::string();
  std::string text(ca + ip_ckey[code] + (entry - 1) * per_entry,
                   static_cast<size_t>(std::min<int64_t>(per_entry, width)));
  return text;
}

// Label lines: the label after two blanks, padded to the label field.
std::string padded(std::string_view label) {
  return pad_right(std::string("  ") + std::string(label), material_label_width);
}
void line_int(std::string_view label, int32_t value) {
  report_int(padded(label), value, material_label_width, int_flag);
}
void line_real(std::string_view label, double value) {
  report_real(padded(label), value, material_label_width);
}
void line_text(std::string_view label, std::string_view text) {
  report_text(padded(label), text, material_label_width);
}

// First curve or function record whose user ID is id; 0 when none.
int32_t curve_record_of(int32_t id) {
  for (int32_t r = 1; r <= n_curves + n_functions; ++r)
    if (lc_int(r, lc_user_id) == id) return r;
  return 0;
}

struct MaterialEntry {
  int32_t index = 0;  // internal material index
  int32_t entry = 0;  // entry of command 9
  int32_t id = 0;
  int32_t type = 0;
  double* prm = nullptr;
  int32_t code() const { return 1000 + type; }
  void error(int32_t line, int32_t field, int32_t message) const {
    input_error(code(), entry, material_card_line(entry, line), field, message, 1);
  }
};

struct Reference {
  double e = 0.0, nu = 0.0, g = 0.0, k = 0.0;
  bool has_yield = false;
  double yield = 0.0, smallest_flow = 0.0;
};

void warn_flag9() {
  attention_blank_line();
  warning_flags[9] = 1;
}

void attach_damage(const MaterialEntry& m, int32_t damage_id) {
  double* prm = m.prm;
  for (int32_t j = 1; j <= command_count[command_prop_damage]; ++j) {
    const int32_t* ints = entry_ints(command_prop_damage, j);
    if (ints[0] != damage_id) continue;
    const double* reals = entry_reals(command_prop_damage, j);
    const double* functions = entry_functions(command_prop_damage, j);
    set_slot(prm, slot_damage_type, ints[3]);
    set_slot(prm, slot_erosion_flag, ints[1]);
    set_slot(prm, slot_damage_interface, ints[2]);
    set_slot(prm, slot_damage_regularization, reals[0]);
    set_slot(prm, slot_damage_cap, regularization_cap(reals[0], reals[1]));
    for (int32_t i = 1; i <= damage_parameters; ++i) set_slot(prm, damage_slot(i), reals[1 + i]);
    // Parameters 1 to 8 may be fields: their field indices.
    for (int32_t i = 1; i <= 8; ++i) {
      const int32_t field_id = rounded(functions[1 + i]);
      if (field_id != 0) set_slot(prm, slot_damage_fields + i - 1, field_u2i(field_id));
    }
    // The crack direction of node splitting: strains, stresses or both.
    if (ints[1] == 2 || ints[1] == 4) split_mode_strain = 1;
    if (ints[1] == 3 || ints[1] == 4) split_mode_stress = 1;
    if (ints[1] == 4) split_mode_mixed = 1;
    if (reals[0] != 0.0) irregularization_active = 1;
    if (m.type == material_type_elastic && ints[3] != 5 && ints[3] != 6 && ints[3] != 8) m.error(1, 5, 62);
    return;
  }
  m.error(1, 5, 61);
}

void attach_thermal(const MaterialEntry& m, int32_t thermal_id) {
  double* prm = m.prm;
  for (int32_t j = 1; j <= command_count[command_prop_thermal]; ++j) {
    const int32_t* ints = entry_ints(command_prop_thermal, j);
    if (ints[0] != thermal_id) continue;
    const double* reals = entry_reals(command_prop_thermal, j);
    const double* functions = entry_functions(command_prop_thermal, j);
    set_slot(prm, slot_thermal_type, ints[1]);
    // The curves of the expansion, the heat capacity and the conductivity.
    for (int32_t c = 0; c < 3; ++c) {
      const int32_t id = rounded(functions[c]);
      set_slot(prm, slot_heat_expansion_curve + c, 0.0);
      if (id != 0) {
        const int32_t record = curve_u2i(id, 0);
        // The expansion curve is read through its integral record, which
        // only a tabulated *CURVE has; the heat capacity and conductivity
        // curves are read as they stand.
        if (record == 0 || (c == 0 && record > n_curves)) input_error(command_prop_thermal, j, 1, 2 + c, 10, 1);
        set_slot(prm, slot_heat_expansion_curve + c,
                 c == 0 ? record + n_curves + n_functions : record);
      }
    }
    // A negative heat capacity turns heating into cooling and the thermal
    // step negative; a negative conductivity runs heat uphill. (A field
    // that names a curve holds no constant.)
    int32_t titled = 0;
    title_or_default(entry_title(command_prop_thermal, j, 80), titled);
    for (int32_t c = 1; c <= 2; ++c)
      if (rounded(functions[c]) == 0 && reals[c] < 0.0)
        input_error(command_prop_thermal, j, 1 + titled, 2 + c, 171, 1);
    // Expansion (as 3 alpha), heat capacity (0: none, 1e20), conductivity,
    // work conversion, reference temperature and the property's field 7.
    for (int32_t c = 0; c < 6; ++c) set_slot(prm, slot_heat_expansion + c, reals[c]);
    set_slot(prm, slot_heat_expansion, 3.0 * slot(prm, slot_heat_expansion));
    if (slot(prm, slot_heat_capacity) == 0.0) set_slot(prm, slot_heat_capacity, 1e20);
    return;
  }
  for (int32_t s = slot_thermal_type; s <= slot_heat_conductivity_curve; ++s) set_slot(prm, s, 0.0);
  m.error(1, 6, 63);
}

// The report lines of the labelled fields of a table, in slot order: all
// of them, or those of slots first to last.
void field_lines(MaterialFieldTable table, const double* prm, int32_t first = 1,
                 int32_t last = material_parameter_count) {
  for (const MaterialField& row : table)
    if (row.label[0] != '\0' && row.slot >= first && row.slot <= last)
      line_real(row.label, slot(prm, row.slot));
}

// The position of a field on its card: material cards hold eight fields
// (the first card the ID, six values and the kind).
int32_t field_on_card(const MaterialField& row) { return row.field - 8 * (row.card - 1); }

// The first failed check of a table, as an invalid material parameter.
void check_fields(const MaterialEntry& m, MaterialFieldTable table) {
  if (const MaterialField* row = failed_field_check(table, m.prm))
    m.error(row->card, field_on_card(*row), message_invalid_material_parameter);
}

// The hardening curve of the metal: record index into slot 7, and the
// reference yield stress and smallest flow stress of a tabulated curve.
void metal_curve(const MaterialEntry& m, Reference& ref) {
  const int32_t id = static_cast<int32_t>(slot(m.prm, metal::curve));
  const int32_t record = curve_record_of(id);
  if (record == 0) m.error(2, 1, 10);
  set_slot(m.prm, metal::curve, record);
  for (double& cell : evaluation_context().cell) cell = 0.0;
  if (curve_kind(record) == kind_tabulated) {
    double value = 0.0, smallest = 0.0, largest = 0.0;
    load_curve(record, 0.0, value);
    curve_min_max_in_range(record, 0.0, 1e20, smallest, largest);
    ref.has_yield = true;
    ref.yield = value;
    ref.smallest_flow = smallest;
  } else {
    gpu_run = 0;
  }
}


// The elastic material: damp and pc are shown where they are set.
void elastic_lines(const double* prm) {
  field_lines(elastic::fields, prm);
  if (slot(prm, elastic::damp) != 0.0) line_real("damp", slot(prm, elastic::damp));
  if (slot(prm, elastic::pc) != 0.0) line_real("pc", slot(prm, elastic::pc));
}

void johnson_cook_rules(const MaterialEntry& m, Reference& ref, double r0) {
  double* prm = m.prm;
  // Cp and k from the thermal property where the card leaves them 0; a
  // card value that differs from the property's is an error.
  if (slot(prm, jc::cp) == 0.0) {
    if (slot(prm, slot_heat_capacity) < 1e20) set_slot(prm, jc::cp, slot(prm, slot_heat_capacity));
  } else if (slot(prm, slot_heat_capacity) != 0.0 && slot(prm, slot_heat_capacity) != 1e20 &&
             slot(prm, slot_heat_capacity) != slot(prm, jc::cp)) {
    m.error(3, 1, 198);
  }
  if (slot(prm, jc::k) == 0.0) {
    set_slot(prm, jc::k, slot(prm, slot_work_conversion));
  } else if (slot(prm, slot_work_conversion) != 0.0 &&
             slot(prm, slot_work_conversion) != slot(prm, jc::k)) {
    m.error(4, 1, 199);
  }
  // Slots 17, 22 and 23 held damage input before version 2.0: a deck that
  // still gives them gets a note (read before d takes its default).
  const bool old_damage_input =
      slot(prm, jc::d) != 0.0 || slot(prm, jc::former_damage_1) != 0.0 ||
      slot(prm, jc::former_damage_2) != 0.0;
  // The defaults are those every point's set-up takes: the report shows
  // the values the model uses.
  apply_field_defaults(jc::fields, prm, r0);
  field_lines(jc::fields, prm);
  if (old_damage_input) {
    attention_int("The *MAT_JC keyword input has changed from version 2.0. Damage parameters and",
                  0, 80, 0);
    attention_int("element erosion flag are defined in *PROP_DAMAGE.", 0, 80, 0);
    warn_flag9();
  }
  if (slot(prm, jc::tm) < slot(prm, jc::t0)) {
    const MaterialField& t0 = *field_of_slot(jc::fields, jc::t0);
    m.error(t0.card, field_on_card(t0), 80);
  }
  // A negative initial yield stress has no meaning (its return runs away).
  check_fields(m, jc::fields);
  ref.has_yield = true;
  ref.yield = slot(prm, jc::a);
  ref.smallest_flow = slot(prm, jc::b) < 0.0 ? 0.0 : slot(prm, jc::a);
}

void metal_rules(const MaterialEntry& m, Reference& ref) {
  double* prm = m.prm;
  const int32_t curve_id = static_cast<int32_t>(slot(prm, metal::curve));
  apply_field_defaults(metal::fields, prm, 1.0);
  metal_curve(m, ref);
  field_lines(metal::fields, prm, slot_youngs_modulus, slot_poissons_ratio);
  line_int("lcid", curve_id);
  field_lines(metal::fields, prm, metal::xi, metal::xi);
  line_int("tresca", rounded(slot(prm, metal::tresca)));
  field_lines(metal::fields, prm, metal::c, metal::strain_limit);
  if (slot(prm, metal::m) > 10.0) {
    attention_int("Unusual thermal softening parameter of material with id ", m.id, 56, 15);
    attention_real("  m = ", slot(prm, metal::m), 6, 15);
    warn_flag9();
  }
}

void eos_lines(int32_t eos_index) {
  const int32_t type = ia[ip_eos_type + eos_index - 1];
  const double* e = ra + ip_eos_parm + static_cast<int64_t>(eos_parameter_count) * (eos_index - 1);
  static constexpr const char* names[] = {"", "Gruneisen ", "Polynomial", "Tait      ",
                                          "JWL       ", "Tillotson "};
  static const std::vector<std::vector<const char*>> labels = {
      {},
      {"S", "Gamma", "L"},
      {"A", "B", "C"},
      {"gamma"},
      {"A", "B", "R1", "R2", "Omega", "E0"},
      {"a", "b", "A", "B", "alpha", "beta", "eps_0", "eps_liquid", "eps_vapor", "rho_IV"}};
  if (type < 1 || type > 5) return;
  line_text("Equation-of-state type", names[type]);
  for (size_t i = 0; i < labels[static_cast<size_t>(type)].size(); ++i)
    line_real(labels[static_cast<size_t>(type)][i], e[i]);
}

void plausibility_warnings(const MaterialEntry& m, const Reference& ref, double rho) {
  if (model_unit_system == 0 || m.type == material_type_rigid) return;
  const double* f = current_unit_factors;
  if (rho / f[4] < 500.0 || rho / f[4] > 20000.0) {
    attention_int("Unusual density of material with id ", m.id, 36, 15);
    attention_real("  density = ", rho, 12, 15);
    warn_flag9();
  }
  const double c = std::sqrt(ref.e / (3.0 * (1.0 - 2.0 * ref.nu) * rho));
  if (c / f[7] < 100.0 || c / f[7] > 10000.0) {
    attention_int("Unusual speed-of-sound in material with id ", m.id, 43, 10);
    attention_real("  c = ", c, 6, 15);
    warn_flag9();
  }
  if (ref.has_yield) {
    if (ref.yield / f[5] < 1e6 || ref.yield / f[5] > 3e9) {
      attention_int("Unusual yield stress in material with id ", m.id, 41, 10);
      attention_real("  yield stress = ", ref.yield, 17, 15);
      warn_flag9();
    }
    if (ref.smallest_flow < 0.5 * ref.yield) {
      attention_int("Unusual softening in material with id ", m.id, 38, 10);
      warn_flag9();
    }
  }
}

// The density, E and nu checks and the plausibility warnings: not for the
// user materials (their library or script fills the block), the
// Mooney-Rivlin rubber and the tissue (their slots 2 and 3 hold other
// constants; the rubber checks its derived nu itself), the field
// Johnson-Cook (density and E may be functions of the position) and powder
// burn.
bool elastic_data_checked(int32_t type) {
  return !is_user_material_type(type) && type != material_type_mooney_rivlin &&
         type != material_type_jc_field && type != material_type_tissue &&
         type != material_type_powder_burn;
}

// Zerilli-Armstrong: the reference rate in the run's units, the grain size
// default, and a thermal property that the model cannot do without.
void zerilli_armstrong_rules(const MaterialEntry& m, int32_t thermal_id) {
  double* prm = m.prm;
  const double reference_rate = model_unit_system == 0 ? 1.0 : current_unit_factors[12];
  apply_field_defaults(za::fields, prm, reference_rate);
  // The Hall-Petch term divides by the root of the grain size.
  check_fields(m, za::fields);
  field_lines(za::fields, prm);
  if (thermal_id == 0) m.error(1, 6, 203);
}

// The deck position (line, field) of parameter slot k of a material card
// set: line 1 holds the ID and slots 1 to 6, then eight slots a line.
void slot_position(int32_t k, int32_t& line, int32_t& field) {
  if (k <= 6) {
    line = 1;
    field = k + 1;
  } else {
    line = 2 + (k - 7) / 8;
    field = (k - 7) % 8 + 1;
  }
}

// A parameter line, or its function line when the function block names one.
void pair_line(const char* label, const char* id_suffix, const double* prm, const int32_t* fcn,
               int32_t k) {
  if (fcn[k - 1] != 0) line_int(std::string(label) + id_suffix, fcn[k - 1]);
  else line_real(label, slot(prm, k));
}

// Johnson-Cook with field functions: defaults, the graded parameters'
// functions as record indices, and T0 below Tm where the model softens.
void jc_field_rules(const MaterialEntry& m, double r0) {
  double* prm = m.prm;
  int32_t* fcn = ia + ip_mat_fcn + static_cast<int64_t>(material_parameter_count) * (m.index - 1);
  apply_field_defaults(jc_field::fields, prm, r0);
  set_slot(prm, slot_erosion_flag, slot(prm, jc_field::erode));
  split_mode_strain = 1;
  split_mode_stress = 1;
  for (const MaterialField& row : jc_field::fields)
    if (row.label[0] != '\0') pair_line(row.label, " (function)", prm, fcn, row.slot);
  line_int("erode", rounded(slot(prm, jc_field::erode)));
  for (int32_t k = slot_density; k <= jc_field::c2; ++k) {
    if (fcn[k - 1] == 0) continue;
    const int32_t record = curve_record_of(fcn[k - 1]);
    int32_t line = 0, field = 0;
    slot_position(k, line, field);
    if (record == 0) m.error(line, field, 10);
    fcn[k - 1] = record;
  }
  const bool graded = fcn[jc_field::m - 1] != 0 || fcn[jc_field::t0 - 1] != 0 ||
                      fcn[jc_field::tm - 1] != 0;
  if (!graded && slot(prm, jc_field::m) != 0.0 &&
      slot(prm, jc_field::tm) <= slot(prm, jc_field::t0)) {
    const MaterialField& t0 = *field_of_slot(jc_field::fields, jc_field::t0);
    m.error(t0.card, field_on_card(t0), 80);
  }
}

// Forming: the hardening curve as for the metal, then its lines.
void forming_rules(const MaterialEntry& m, Reference& ref) {
  double* prm = m.prm;
  const int32_t curve_id = static_cast<int32_t>(slot(prm, forming::curve));
  metal_curve(m, ref);
  line_real("Young's modulus", slot(prm, slot_youngs_modulus));
  line_real("Poisson's ratio", slot(prm, slot_poissons_ratio));
  line_int("lcid", curve_id);
  static constexpr const char* labels[] = {"xi", "a0", "a1"};
  for (int32_t i = 0; i < 3; ++i) line_real(labels[i], slot(prm, forming::xi + i));
  static constexpr const char* tensors[] = {"e11", "e22", "e33", "s11", "s22", "s33"};
  for (int32_t i = 0; i < 6; ++i) line_real(tensors[i], slot(prm, forming::texture + i));
}

// Creep: the curves over temperature of E, nu and A to c3 as record indices
// in slots 22, 23 and 27 to 33, and the reference moduli from E and nu at 0.
void creep_rules(const MaterialEntry& m, Reference& ref) {
  double* prm = m.prm;
  const int32_t* fcn =
      ia + ip_mat_fcn + static_cast<int64_t>(material_parameter_count) * (m.index - 1);
  static constexpr int32_t slots[] = {slot_youngs_modulus, slot_poissons_ratio, creep::a, creep::b,
                                      creep::n, creep::c0, creep::c1, creep::c2, creep::c3};
  static constexpr const char* labels[] = {"Young's modulus", "Poisson's ratio", "A", "B", "n",
                                           "c0", "c1", "c2", "c3"};
  for (int32_t i = 0; i < 9; ++i) {
    const int32_t k = slots[i];
    const int32_t id = fcn[k - 1];
    const int32_t target = creep::curve_of(k);
    set_slot(prm, target, 0.0);
    if (id != 0) {
      const int32_t record = curve_record_of(id);
      int32_t line = 0, field = 0;
      slot_position(k, line, field);
      if (record == 0) m.error(line, field, 10);
      set_slot(prm, target, record);
      if (curve_kind(record) == 2) gpu_run = 0;
    }
    pair_line(labels[i], " (curve ID)", prm, fcn, k);
  }
  for (double& cell : evaluation_context().cell) cell = 0.0;
  if (slot(prm, creep::e_curve) != 0.0)
    load_curve(rounded(slot(prm, creep::e_curve)), 0.0, ref.e);
  if (slot(prm, creep::nu_curve) != 0.0)
    load_curve(rounded(slot(prm, creep::nu_curve)), 0.0, ref.nu);
  ref.g = ref.e / (2.0 * (1.0 + ref.nu));
  ref.k = ref.e / (3.0 * (1.0 - 2.0 * ref.nu));
}

// Sheet plasticity with Lankford coefficients: the hardening curve and the
// curves of xi and the R-values as record indices (slots 7 and 24 to 27).
void forming_r_rules(const MaterialEntry& m) {
  using namespace forming_r;
  double* prm = m.prm;
  const int32_t* fcn =
      ia + ip_mat_fcn + static_cast<int64_t>(material_parameter_count) * (m.index - 1);
  const auto error_at = [&m](int32_t k, int32_t message) {
    const MaterialField& row = *field_of_slot(fields, k);
    m.error(row.card, field_on_card(row), message);
  };
  const int32_t curve_id = static_cast<int32_t>(slot(prm, curve));
  const int32_t record = curve_record_of(curve_id);
  if (record == 0) error_at(curve, 10);
  set_slot(prm, curve, record);
  field_lines(fields, prm, slot_youngs_modulus, slot_poissons_ratio);
  line_int("lcid", curve_id);
  // xi and the R-values, or the curves their function references name.
  static constexpr const char* curve_labels[] = {"lcxi", "lc00", "lc45", "lc90"};
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t k = xi + i, id = fcn[k - 1];
    set_slot(prm, xi_curve + i, 0.0);
    if (id != 0) {
      line_int(curve_labels[i], id);
      const int32_t found = curve_record_of(id);
      if (found == 0) error_at(k, 10);
      set_slot(prm, xi_curve + i, found);
    } else {
      line_real(field_of_slot(fields, k)->label, slot(prm, k));
    }
  }
  field_lines(fields, prm, s0, s1);
}

// HSS: the curves of E, nu, A, B, n over temperature and of the viscous
// stress as record indices in slots 31 to 36, E and nu at temperature 0 in
// slots 2 and 3, and a localisation rate that the softening can divide by.
void hss_rules(const MaterialEntry& m, Reference& ref) {
  double* prm = m.prm;
  const int32_t* fcn =
      ia + ip_mat_fcn + static_cast<int64_t>(material_parameter_count) * (m.index - 1);
  // Each field that may name a curve, and the slot of its curve's record.
  static constexpr int32_t pairs[6][2] = {{slot_youngs_modulus, hss::e_curve},
                                          {slot_poissons_ratio, hss::nu_curve},
                                          {hss::a, hss::a_curve},
                                          {hss::b, hss::b_curve},
                                          {hss::n, hss::n_curve},
                                          {hss::c, hss::viscous_curve}};
  for (const auto& [k, target] : pairs) {
    const int32_t id = fcn[k - 1];
    set_slot(prm, target, 0.0);
    if (id == 0) continue;
    const int32_t record = curve_record_of(id);
    int32_t line = 0, field = 0;
    slot_position(k, line, field);
    if (record == 0) m.error(line, field, 10);
    set_slot(prm, target, record);
    if (curve_kind(record) == 2) gpu_run = 0;
  }
  for (double& cell : evaluation_context().cell) cell = 0.0;
  // E and nu at temperature 0 where they are curves.
  for (int32_t i = 0; i < 2; ++i) {
    const int32_t k = pairs[i][0], target = pairs[i][1];
    if (slot(prm, target) == 0.0) continue;
    double value = slot(prm, k);
    load_curve(rounded(slot(prm, target)), 0.0, value);
    set_slot(prm, k, value);
  }
  static constexpr const char* labels[] = {"Young's modulus", "Poisson's ratio", "A", "B", "n"};
  for (int32_t i = 0; i < 5; ++i) pair_line(labels[i], " (curve ID)", prm, fcn, pairs[i][0]);
  if (fcn[hss::c - 1] != 0) line_int("viscous stress (curve ID)", fcn[hss::c - 1]);
  else line_real("c", slot(prm, hss::c));
  static constexpr const char* rest[] = {"c_dec", "triax", "hosford"};
  for (int32_t i = 0; i < 3; ++i) line_real(rest[i], slot(prm, hss::cdec + i));
  static constexpr const char* soft[] = {"edot_soft", "eps0_soft", "C_soft", "eta_soft",
                                         "Tmax_soft", "Lref_soft"};
  for (int32_t i = 0; i < 6; ++i) line_real(soft[i], slot(prm, hss::edot_soft + i));
  if (slot(prm, hss::eps0_soft) != 0.0 && slot(prm, hss::edot_soft) <= 0.0) m.error(3, 1, 171);
  ref.e = slot(prm, slot_youngs_modulus);
  ref.nu = slot(prm, slot_poissons_ratio);
  ref.g = ref.e / (2.0 * (1.0 + ref.nu));
  ref.k = ref.e / (3.0 * (1.0 - 2.0 * ref.nu));
}

// TRIP: the run needs the thermal solution; the twelve curves over
// temperature (E, nu and five properties of each phase) and the kinetics
// curve of slot 28 as record indices.
void trip_rules(const MaterialEntry& m) {
  double* prm = m.prm;
  const int32_t* fcn =
      ia + ip_mat_fcn + static_cast<int64_t>(material_parameter_count) * (m.index - 1);
  thermal_solution_active = 1;
  trip_material_present = 1;
  // Parameter slot -> slot of its curve's record.
  static constexpr int32_t pairs[12][2] = {
      {slot_youngs_modulus, trip::e_curve},  {slot_poissons_ratio, trip::nu_curve},
      {trip::sigma0_a, trip::sigma0_a_curve}, {trip::h_a, trip::h_a_curve},
      {trip::c_a, trip::c_a_curve},          {trip::alpha_a, trip::alpha_a_curve},
      {trip::p3_a, trip::p3_a_curve},        {trip::sigma0_m, trip::sigma0_m_curve},
      {trip::h_m, trip::h_m_curve},          {trip::c_m, trip::c_m_curve},
      {trip::alpha_m, trip::alpha_m_curve},  {trip::p3_m, trip::p3_m_curve}};
  for (const auto& [k, target] : pairs) {
    const int32_t id = fcn[k - 1];
    set_slot(prm, target, 0.0);
    if (id == 0) continue;
    const int32_t record = curve_record_of(id);
    int32_t line = 0, field = 0;
    slot_position(k, line, field);
    if (record == 0) m.error(line, field, 10);
    set_slot(prm, target, record);
    if (curve_kind(record) == 2) gpu_run = 0;
  }
  const int32_t kinetics = static_cast<int32_t>(slot(prm, trip::kinetics));
  if (kinetics != 0) {
    const int32_t record = curve_record_of(kinetics);
    int32_t line = 0, field = 0;
    slot_position(trip::kinetics, line, field);
    if (record == 0) m.error(line, field, 10);
    set_slot(prm, trip::kinetics, record);
  }
  field_lines(trip::fields, prm);
}

// Dislocation density: the curves of E and nu over temperature (records in
// slots 38 and 39, their values at 0 in slots 2 and 3) and the required
// Burgers-vector curve (its record in slot 27).
void tervane_rules(const MaterialEntry& m, Reference& ref) {
  double* prm = m.prm;
  const int32_t* fcn =
      ia + ip_mat_fcn + static_cast<int64_t>(material_parameter_count) * (m.index - 1);
  // E and nu may name curves over the temperature: their records.
  static constexpr int32_t pairs[2][2] = {{slot_youngs_modulus, tervane::e_curve},
                                          {slot_poissons_ratio, tervane::nu_curve}};
  for (const auto& [k, target] : pairs) {
    const int32_t id = fcn[k - 1];
    set_slot(prm, target, 0.0);
    if (id == 0) continue;
    const int32_t record = curve_record_of(id);
    if (record == 0) m.error(1, k + 1, 10);
    set_slot(prm, target, record);
    if (curve_kind(record) == 2) gpu_run = 0;
  }
  const int32_t burgers_id = static_cast<int32_t>(slot(prm, tervane::burgers));
  const int32_t burgers = curve_record_of(burgers_id);
  int32_t line = 0, field = 0;
  slot_position(tervane::burgers, line, field);
  if (burgers == 0) m.error(line, field, 10);
  set_slot(prm, tervane::burgers, burgers);
  if (curve_kind(burgers) == 2) gpu_run = 0;
  for (double& cell : evaluation_context().cell) cell = 0.0;
  // E and nu at temperature 0 where they are curves.
  for (const auto& [k, target] : pairs) {
    if (slot(prm, target) == 0.0) continue;
    double value = slot(prm, k);
    load_curve(rounded(slot(prm, target)), 0.0, value);
    set_slot(prm, k, value);
  }
  pair_line("Young's modulus", " (curve ID)", prm, fcn, slot_youngs_modulus);
  pair_line("Poisson's ratio", " (curve ID)", prm, fcn, slot_poissons_ratio);
  static constexpr const char* labels[] = {
      "sig0", "alpha", "m",   "rp",  "fp",  "r0",  "L0",  "L1",  "L2",  "ohm",
      "k",    "kv1",   "kv2", "M0",  "Dm0", "Qm0", "Qv",  "Qmd", "rho0", "rho_rec0"};
  for (int32_t i = 0; i < 20; ++i) line_real(labels[i], slot(prm, tervane::sig0 + i));
  line_int("Burgers vector (curve ID)", burgers_id);
  static constexpr const char* rest[] = {"gamma_gb", "kg", "Mg0", "cd", "cm", "QN", "kN", "kr"};
  for (int32_t i = 0; i < 8; ++i) line_real(rest[i], slot(prm, tervane::gamma_gb + i));
  ref.e = slot(prm, slot_youngs_modulus);
  ref.nu = slot(prm, slot_poissons_ratio);
  ref.g = ref.e / (2.0 * (1.0 + ref.nu));
  ref.k = ref.e / (3.0 * (1.0 - 2.0 * ref.nu));
}

// User materials (types 10 to 19): E, nu and c1 to c16 as given; the
// failure setting that the library or script declared becomes the erosion
// flag, and the parameters it declared as curves hold curve record indices
// from here on.
void user_material_rules(const MaterialEntry& m) {
  double* prm = m.prm;
  field_lines(user_material::fields, prm);
  for (int32_t c = 1; c <= user_material::reported_parameters; ++c)
    line_real("c" + std::to_string(c), slot(prm, user_material::card_parameters + c - 1));
  const int32_t s = m.type - 9;
  const int32_t setting = user_mat_failure_setting[s - 1];
  set_slot(prm, slot_erosion_flag, setting >= 0 ? setting : slot(prm, -setting));
  for (int32_t v = 1; v <= user_material_slot_values; ++v) {
    const int32_t k = user_mat_curve_positions[user_slot_index(s, v)];
    if (k == 0) continue;
    const int32_t record = curve_record_of(rounded(slot(prm, k)));
    if (record == 0) {
      int32_t line = 0, field = 0;
      slot_position(k, line, field);
      m.error(line, field, 10);
    }
    set_slot(prm, k, record);
  }
  split_mode_strain = 1;
  irregularization_active = 1;
  split_mode_stress = 1;
}

// A curve slot on line 2: the user ID is printed, the record index kept.
void curve_slot(const MaterialEntry& m, int32_t k, const char* label, bool required) {
  const int32_t id = static_cast<int32_t>(slot(m.prm, k));
  line_int(label, id);
  if (id == 0 && !required) return;
  const int32_t record = curve_record_of(id);
  int32_t line = 0, field = 0;
  slot_position(k, line, field);
  if (record == 0) m.error(line, field, 10);
  set_slot(m.prm, k, record);
}

// Orthotropic elastic: the erosion choice becomes the failure type, or with
// 2 or more the brittle damage model on the fibre strength.
void orthotropic_rules(const MaterialEntry& m, int32_t& brittle_damage_present) {
  double* prm = m.prm;
  // The compliance of the transversely isotropic solid (E1 along the first
  // axis, E2 across it) must be positive definite, or its stiffness is not
  // a stiffness: E2 > 0, G12 > 0, -1 < pr23 and
  // 1 - pr23 - 2 pr12^2 E2 / E1 > 0 (E1 > 0 and pr12 are the common checks).
  const double e1 = slot(prm, orthotropic::e1), e2 = slot(prm, orthotropic::e2),
               pr12 = slot(prm, orthotropic::pr12), pr23 = slot(prm, orthotropic::pr23);
  if (!(e2 > 0.0)) m.error(1, 4, message_invalid_material_parameter);
  if (!(slot(prm, orthotropic::g12) > 0.0)) m.error(1, 5, message_invalid_material_parameter);
  if (e1 > 0.0 && !(pr23 > -1.0 && 1.0 - pr23 - 2.0 * pr12 * pr12 * e2 / e1 > 0.0))
    m.error(1, 7, message_invalid_material_parameter);
  field_lines(orthotropic::fields, prm, orthotropic::e1, orthotropic::s);
  line_int("erode", rounded(slot(prm, orthotropic::erode)));
  field_lines(orthotropic::fields, prm, orthotropic::residual, orthotropic::ac);
  if (slot(prm, orthotropic::erode) < 2.0) {
    set_slot(prm, slot_erosion_flag, slot(prm, orthotropic::erode));
  } else {
    // The brittle damage on the fibre tensile strength, with nodes split
    // (failure code 3, stress based).
    set_slot(prm, slot_damage_type, damage_type_brittle);
    set_slot(prm, slot_erosion_flag, 3.0);
    set_slot(prm, damage_slot(brittle_damage::sigs), slot(prm, orthotropic::xt));
    set_slot(prm, damage_slot(brittle_damage::kc), slot(prm, orthotropic::kc));
    set_slot(prm, damage_slot(brittle_damage::ts), slot(prm, orthotropic::tc));
    set_slot(prm, damage_slot(brittle_damage::as), slot(prm, orthotropic::ac));
    brittle_damage_present = 1;
  }
}

// The report lines of every labelled field of a table, in slot order; the
// fields of the slots in whole are whole numbers.
void whole_field_lines(MaterialFieldTable table, const double* prm,
                       std::initializer_list<int32_t> whole) {
  for (const MaterialField& row : table) {
    if (row.label[0] == '\0') continue;
    if (std::find(whole.begin(), whole.end(), row.slot) != whole.end())
      line_int(row.label, rounded(slot(prm, row.slot)));
    else
      line_real(row.label, slot(prm, row.slot));
  }
}

// Multilayer orthotropic: signed failure strains, the ply angles in radians
// (printed in degrees) and the erosion choice as the failure type.
void multilayer_rules(const MaterialEntry& m) {
  using namespace multilayer;
  double* prm = m.prm;
  set_slot(prm, eps_t, std::fabs(slot(prm, eps_t)));
  set_slot(prm, eps_c, -std::fabs(slot(prm, eps_c)));
  whole_field_lines(fields, prm, {erode, ndir});
  for (int32_t k = dir1; k < dir1 + 7; ++k) set_slot(prm, k, slot(prm, k) * 0.017453292519943295);
  set_slot(prm, slot_erosion_flag, slot(prm, erode));
}

// Soft tissue: the reference E from the matrix and fibre moduli, nu 0, the
// bulk parameter as the bulk modulus.
void tissue_rules(const MaterialEntry& m, Reference& ref) {
  double* prm = m.prm;
  whole_field_lines(tissue::fields, prm,
                    {tissue::law, tissue::families, tissue::stiffness, tissue::texture});
  ref.e = std::max(2.0 * slot(prm, tissue::mu), slot(prm, tissue::ef));
  ref.nu = 0.0;
  ref.g = ref.e / 2.0;
  ref.k = slot(prm, tissue::kappa);
}

// Eight-chain rubber: G = mu and K = the deck's bulk modulus; slots 2 and 3
// then hold 3 mu and 0.49, and the erosion choice is the failure type.
void bergstrom_boyce_rules(const MaterialEntry& m, Reference& ref) {
  namespace bb = bergstrom_boyce;
  double* prm = m.prm;
  ref.g = slot(prm, bb::mu);
  ref.k = slot(prm, bb::bulk);
  whole_field_lines(bb::fields, prm, {bb::erode});
  ref.e = 3.0 * slot(prm, bb::mu);
  ref.nu = 0.49;
  set_slot(prm, slot_youngs_modulus, ref.e);
  set_slot(prm, slot_poissons_ratio, ref.nu);
  set_slot(prm, slot_erosion_flag, slot(prm, bb::erode));
}

// Fabric: failure strains of 0 mean no limit, the strains' consistency, and
// the angles in radians (printed in degrees).
void fabric_rules(const MaterialEntry& m, double r0) {
  using namespace fabric;
  double* prm = m.prm;
  const auto error_at = [&m](int32_t k, int32_t message) {
    const MaterialField& row = *field_of_slot(fields, k);
    m.error(row.card, field_on_card(row), message);
  };
  apply_field_defaults(fields, prm, r0);  // the failure strains
  if (slot(prm, eps_f0) < slot(prm, eps_l)) error_at(eps_f0, 230);
  if (slot(prm, eps_f1) < slot(prm, eps_f0)) error_at(eps_f1, 231);
  if (slot(prm, xi) > 0.0 && slot(prm, eps_l) > 0.0) error_at(eps_l, 236);
  field_lines(fields, prm);
  for (int32_t k = angle1; k < angle1 + 4; ++k)
    set_slot(prm, k, slot(prm, k) * 0.017453292519943295);
}

// Composite damage: with erode 2 or more failed elements are kept (no
// damage model, failure type 3).
void composite_damage_rules(const MaterialEntry& m) {
  double* prm = m.prm;
  field_lines(comp_damage::fields, prm);
  if (slot(prm, comp_damage::erode) > 1.0) {
    set_slot(prm, slot_damage_type, 0.0);
    set_slot(prm, slot_erosion_flag, 3.0);
  }
}

// Rate-dependent composites: a reference rate of 0 takes the run's default
// rate, and with erode 2 or more failed elements are kept.
void composite_rules(const MaterialEntry& m, double r0) {
  double* prm = m.prm;
  if (slot(prm, composite_rate::eref) == 0.0) set_slot(prm, composite_rate::eref, r0);
  field_lines(composite_rate::fields, prm);
  if (slot(prm, composite_rate::erode) > 1.0) {
    set_slot(prm, slot_damage_type, 0.0);
    set_slot(prm, slot_erosion_flag, 3.0);
  }
}

// Mooney-Rivlin: the small-strain E and nu of the rubber constants and the
// bulk modulus, written back where the common slots expect them.
void mooney_rivlin_rules(const MaterialEntry& m, Reference& ref) {
  double* prm = m.prm;
  const double bulk = slot(prm, mooney::bulk);
  ref.e = 6.0 * (slot(prm, mooney::c1) + slot(prm, mooney::c2));
  ref.nu = (3.0 * bulk - ref.e) / (6.0 * bulk);
  ref.g = ref.e / (2.0 * (1.0 + ref.nu));
  ref.k = bulk;
  if (ref.nu < 0.0 || ref.nu > 0.5) input_error_value(m.code(), m.entry, material_card_line(m.entry, 1), 1, 220, 1, m.id);
  field_lines(mooney::fields, prm);
  set_slot(prm, slot_youngs_modulus, ref.e);
  set_slot(prm, slot_poissons_ratio, ref.nu);
}

// Visco-plastic: the viscosity curve, when given, as a record index.
void visco_plastic_rules(const MaterialEntry& m) {
  double* prm = m.prm;
  const int32_t curve_id = static_cast<int32_t>(slot(prm, visco::viscosity_curve));
  if (curve_id != 0) {
    const int32_t record = curve_record_of(curve_id);
    if (record == 0) m.error(2, 6, 10);
    set_slot(prm, visco::viscosity_curve, record);
    if (curve_kind(record) != kind_tabulated) gpu_run = 0;
  }
  field_lines(visco::fields, prm, slot_youngs_modulus, visco::c2);
  line_int("lcv", curve_id);
  field_lines(visco::fields, prm, visco::filter_time, visco::t_melt);
}

}  // namespace

int32_t material_index_of_parameters(const double* prm) {
  return static_cast<int32_t>((prm - (ra + ip_mat_parm)) / material_parameter_count) + 1;
}

int32_t material_entry_of(int32_t material_index) {
  if (material_index < 1 || material_index > n_materials) return 0;
  const int32_t id = ia[ip_mat_i2u + material_index - 1];
  for (int32_t j = 1; j <= command_count[command_material]; ++j)
    if (entry_ints(command_material, j)[0] == id) return j;
  return 0;
}

int32_t material_card_line(int32_t entry, int32_t card) {
  if (entry < 1 || entry > command_count[command_material]) return card;
  int32_t has_title = 0;
  title_or_default(entry_title(command_material, entry, 160), has_title);
  return card + has_title;
}

namespace {

// A damage property that names no failure type of the list, or a
// Cockcroft-Latham property that can never damage (no critical work and no
// spall strength: an element would never fail, a node never split), is an
// input error at its field.
void check_damage_property(int32_t entry, int32_t titled, const int32_t* ints, const double* reals) {
  const int32_t failure = ints[1];
  // 0 zero stress, 1 element erosion, 2 to 4 node splitting by strain,
  // stress or both; 5 and 7 are node splitting variants as well.
  if (failure < 0 || failure > 7 || failure == 6)
    input_error_text(command_prop_damage, entry, 1 + titled, 2,
                     "Invalid failure type (" + std::to_string(failure) +
                         "): 0 zero stress, 1 element erosion, 2 to 5 and 7 node splitting");
  // reals[1 + p] holds damage parameter p.
  const double wc = reals[1 + cl_damage::wc], spall = reals[1 + cl_damage::sigs];
  if (ints[3] == damage_type_cl && (wc < 0.0 || (wc == 0.0 && !(spall > 0.0))))
    input_error_text(command_prop_damage, entry, 2 + titled, 1,
                     "Wc must be positive (" + free_format(wc) +
                         "): without a critical plastic work or a spall strength sigs the damage never grows");
}

}  // namespace

void print_damage_property(int32_t id, int32_t type, int32_t failure, int32_t interface_flag,
                           const double* p, double factor, double cap, std::string_view title) {
  report_int(padded("DAMAGE ID"), id, material_label_width, 15);
  line_text("TITLE", trim(title));
  line_text("Type", type >= 0 && type <= max_damage_type ? damage_type_table[type].report_name : "");
  static constexpr const char* failure_texts[] = {"zero stress", "element erosion",
                                                  "node splitting", "node splitting",
                                                  "node splitting"};
  static constexpr const char* directions[] = {"", "", "strain based", "stress based", "mixed"};
  if (failure >= 0 && failure <= 4) {
    line_text("Failure type", failure_texts[failure]);
    if (failure >= 2) {
      line_text("Crack direction", directions[failure]);
      line_text("Material interface cracks", interface_flag == 0 ? "allowed" : "not allowed");
    }
  }
  if (type != damage_type_strain && type != damage_type_brittle) {
    line_real(field_of_slot(damage_property_fields, slot_damage_regularization)->label, factor);
    line_real(field_of_slot(damage_property_fields, slot_damage_cap)->label, cap);
  }
  if (type >= 1 && type <= max_damage_type) {
    // p holds parameter 1 on; the Johnson-Cook D3 is used (and shown) by its size.
    for (const MaterialField& row : damage_type_table[type].fields) {
      if (row.label[0] == '\0') continue;
      const double value = p[row.slot - damage_slot(1)];
      const bool by_size = type == damage_type_jc && row.slot == damage_slot(jc_damage::d3);
      line_real(row.label, by_size ? std::fabs(value) : value);
    }
  }
  if ((type == damage_type_cl && failure >= 2 && p[1] > 0.0) ||
      (type == damage_type_brittle && failure >= 2))
    fracture_energy_tracked = 1;
  report_blank_line();
}

void print_material_properties(int32_t& brittle_damage_present) {
  const int32_t count = command_count[command_material];
  // Duplicate IDs.
  for (int32_t j = 2; j <= count; ++j)
    for (int32_t i = 1; i < j; ++i)
      if (entry_ints(command_material, i)[0] == entry_ints(command_material, j)[0])
        input_error(1000 + entry_ints(command_material, j)[1], j, material_card_line(j, 1), 1, 50, 1);

  // Ascending user IDs.
  std::vector<int32_t> order;
  std::vector<bool> taken(static_cast<size_t>(count) + 1, false);
  for (int32_t k = 1; k <= n_materials && k <= count; ++k) {
    int32_t best = 0, best_id = 1000000000;
    for (int32_t j = 1; j <= count; ++j) {
      const int32_t id = entry_ints(command_material, j)[0];
      if (!taken[static_cast<size_t>(j)] && id > 0 && id < best_id) {
        best = j;
        best_id = id;
      }
    }
    if (best == 0) break;
    taken[static_cast<size_t>(best)] = true;
    order.push_back(best);
    ia[ip_mat_i2u + k - 1] = best_id;
    ia[ip_mat_type + k - 1] = entry_ints(command_material, best)[1];
    double* prm = ra + ip_mat_parm + static_cast<int64_t>(material_parameter_count) * (k - 1);
    int32_t* fcn = ia + ip_mat_fcn + static_cast<int64_t>(material_parameter_count) * (k - 1);
    const double* reals = entry_reals(command_material, best);
    const double* functions = entry_functions(command_material, best);
    const int64_t width = std::min<int64_t>(entry_width[command_material][1], 100);
    for (int64_t s = 0; s < width; ++s) {
      prm[s] = reals[s];
      fcn[s] = rounded(functions[s]);
    }
  }

  const double r0 = model_unit_system == 3 ? 1e-6 : 1.0;
  if (order.empty()) {
    gpu_run = 0;
  } else {
    report_int("[ MATERIAL PROPERTIES ]", 0, 23, 0);
    report_blank_line();
  }
  bool damage_needed = false, thermal_needed = false, all_rigid = !order.empty();

  for (size_t k = 1; k <= order.size(); ++k) {
    MaterialEntry m;
    m.index = static_cast<int32_t>(k);
    m.entry = order[k - 1];
    m.id = ia[ip_mat_i2u + k - 1];
    m.type = ia[ip_mat_type + k - 1];
    m.prm = ra + ip_mat_parm + static_cast<int64_t>(material_parameter_count) * (k - 1);
    double* prm = m.prm;
    if (!material_type_available(m.type)) stop_material_type_not_available(m.type);
    if (m.type != material_type_rigid) all_rigid = false;
    const double rho = slot(prm, slot_density);
    const bool eos_type = material_type_table[m.type].takes_eos;
    const int32_t eos_id = eos_type ? rounded(slot(prm, slot_eos_property)) : 0;
    if (eos_type) set_slot(prm, slot_equation_of_state, eos_id);
    int32_t has_title = 0;
    const std::string title = title_or_default(entry_title(command_material, m.entry, 160),
                                               has_title);

    // Damage property.
    int32_t damage_id = 0;
    if (material_type_table[m.type].takes_damage) {
      damage_id = rounded(slot(prm, slot_damage_property));
      if (damage_id != 0) attach_damage(m, damage_id);
    }
    // Reference elastic constants.
    Reference ref;
    // A rigid material's E and nu are optional: they set the automatic
    // contact stiffness of its parts when given.
    const bool rigid_elastic = m.type == material_type_rigid && slot(prm, slot_youngs_modulus) > 0.0;
    ref.e = m.type == material_type_rigid && !rigid_elastic ? 1.0 : slot(prm, slot_youngs_modulus);
    ref.nu = slot(prm, slot_poissons_ratio);
    ref.g = ref.e / (2.0 * (1.0 + ref.nu));
    ref.k = ref.e / (3.0 * (1.0 - 2.0 * ref.nu));
    // Thermal property.
    int32_t thermal_id = 0;
    if (material_type_table[m.type].takes_thermal) {
      thermal_id = rounded(slot(prm, slot_thermal_property));
      if (thermal_id != 0) attach_thermal(m, thermal_id);
    }
    // Common lines.
    line_int("MATERIAL ID", m.id);
    line_text("TITLE", trim(title));
    MaterialObject object;
    if (object_lookup(1, m.id, object) != 0) {
      line_text("Type", "Object");
      line_text("OBJECT ID", trim(object.first_name).substr(0, 80));
      report_int(padded("Calibration number"), object.data3, material_label_width, 10);
      report_int(padded("Revision number"), object.data4, material_label_width, 10);
    }
    if (damage_id != 0) {
      line_int("Damage property ID", damage_id);
      damage_needed = true;
    }
    if (thermal_id != 0) {
      line_int("Thermal property ID", thermal_id);
      thermal_needed = true;
    }
    // Type lines and rules.
    if (m.type != material_type_unnamed) {
      line_text("Type", material_type_table[m.type].report_name);
      // The field Johnson-Cook prints its own pair.
      if (m.type != material_type_jc_field) line_real("Density", rho);
    }
    switch (m.type) {
      case material_type_elastic:
        elastic_lines(prm);
        break;
      case material_type_rigid:
        if (rigid_elastic) field_lines(rigid::fields, prm);
        break;
      case material_type_johnson_cook:
        johnson_cook_rules(m, ref, r0);
        break;
      case material_type_metal:
        metal_rules(m, ref);
        break;
      case material_type_forming:
        forming_rules(m, ref);
        break;
      case material_type_creep:
        creep_rules(m, ref);
        break;
      case material_type_user_1: case material_type_user_2: case material_type_user_3:
      case material_type_user_4: case material_type_user_5: case material_type_user_6:
      case material_type_user_7: case material_type_user_8: case material_type_user_9:
      case material_type_user_script:
        user_material_rules(m);
        break;
      case material_type_jc_field:
        jc_field_rules(m, r0);
        break;
      case material_type_visco_plastic:
        visco_plastic_rules(m);
        break;
      case material_type_forming_r:
        forming_r_rules(m);
        break;
      case material_type_tervane:
        tervane_rules(m, ref);
        break;
      case material_type_trip:
        trip_rules(m);
        break;
      case material_type_hss:
        hss_rules(m, ref);
        break;
      case material_type_zerilli_armstrong:
        zerilli_armstrong_rules(m, thermal_id);
        break;
      case material_type_orthotropic:
        ref.nu = slot(prm, orthotropic::pr12);
        ref.g = ref.e / (2.0 * (1.0 + ref.nu));
        ref.k = ref.e / (3.0 * (1.0 - 2.0 * ref.nu));
        orthotropic_rules(m, brittle_damage_present);
        break;
      case material_type_foam:
        field_lines(foam::fields, prm, slot_youngs_modulus, slot_poissons_ratio);
        curve_slot(m, foam::crush_curve, "lcid", true);
        field_lines(foam::fields, prm, foam::tension_cutoff, foam::damping);
        break;
      case material_type_mooney_rivlin:
        mooney_rivlin_rules(m, ref);
        break;
      case material_type_rebar:
        field_lines(rebar::fields, prm, slot_youngs_modulus, slot_youngs_modulus);
        curve_slot(m, rebar::curve, "lcid", true);
        field_lines(rebar::fields, prm, rebar::c, rebar::tauf);
        line_int("bend", rounded(slot(prm, rebar::bend)));
        break;
      case material_type_cable:
        field_lines(cable::fields, prm);
        break;
      case material_type_powder_burn:
        // The grains of *POWDER_BURN: no stress of their own; the gas they
        // give off is discrete particles.
        powder_burn_active = 1;
        field_lines(powder_burn::fields, prm, powder_burn::cv, powder_burn::cvol);
        curve_slot(m, powder_burn::burn_curve, "lcid", true);
        field_lines(powder_burn::fields, prm, powder_burn::t0, powder_burn::p0);
        break;
      case material_type_fibre:
        field_lines(fibre::fields, prm, slot_youngs_modulus, fibre::alpha);
        curve_slot(m, fibre::curve, "lcid", true);
        field_lines(fibre::fields, prm, fibre::eta, fibre::sig_fail);
        line_int("erode", rounded(slot(prm, fibre::erode)));
        break;
      case material_type_multilayer:
        ref.e = std::max({slot(prm, multilayer::e1), slot(prm, multilayer::e2),
                          slot(prm, multilayer::e3)});
        ref.nu = slot(prm, multilayer::pr12);
        ref.g = ref.e / (2.0 * (1.0 + ref.nu));
        ref.k = ref.e / (3.0 * (1.0 - 2.0 * ref.nu));
        multilayer_rules(m);
        break;
      case material_type_tissue:
        tissue_rules(m, ref);
        break;
      case material_type_composite_damage:
        ref.nu = slot(prm, comp_damage::nu21) * slot(prm, comp_damage::e11) /
                 slot(prm, comp_damage::e22);
        ref.g = ref.e / (2.0 * (1.0 + ref.nu));
        ref.k = ref.e / (3.0 * (1.0 - 2.0 * ref.nu));
        composite_damage_rules(m);
        break;
      case material_type_composite:
      case material_type_composite_woven:
        ref.nu = slot(prm, composite_rate::nuba) * slot(prm, composite_rate::ea) /
                 slot(prm, composite_rate::eb);
        ref.g = ref.e / (2.0 * (1.0 + ref.nu));
        ref.k = ref.e / (3.0 * (1.0 - 2.0 * ref.nu));
        composite_rules(m, r0);
        break;
      case material_type_fabric:
        fabric_rules(m, r0);
        break;
      case material_type_bergstrom_boyce:
        bergstrom_boyce_rules(m, ref);
        break;
      case material_type_hybrix: {
        // The glue law works with -ln(1 - eps_gap): a gap strain of 1 or
        // more (or below 0) has no gap and turns the glue stress into NaN.
        const double eps_gap = slot(prm, hybrix::eps_gap);
        if (!(eps_gap >= 0.0 && eps_gap < 1.0)) {
          const MaterialField& row = *field_of_slot(hybrix::fields, hybrix::eps_gap);
          m.error(row.card, field_on_card(row), message_invalid_value);
        }
        field_lines(hybrix::fields, prm);
        break;
      }
      case material_type_viscous_foam:
        field_lines(viscous_foam::fields, prm, slot_youngs_modulus, viscous_foam::eta);
        curve_slot(m, viscous_foam::crush_curve, "lc_e", true);
        curve_slot(m, viscous_foam::viscous_curve, "lc_v", false);
        field_lines(viscous_foam::fields, prm, viscous_foam::cdec, viscous_foam::gamma);
        if (slot(prm, viscous_foam::sig_cap) == 0.0) set_slot(prm, viscous_foam::sig_cap, 1e20);
        break;
      default:
        if (is_brittle_material_type(m.type))
          brittle_material_rules(m.type, m.entry, m.id, prm, ref.e, ref.nu, ref.g, ref.k, r0);
        break;
    }
    if (rounded(slot(prm, slot_damage_type)) == damage_type_brittle) brittle_damage_present = 1;
    if (eos_id != 0) {
      int32_t eos_index = 0;
      for (int32_t q = 1; q <= n_eos; ++q)
        if (ia[ip_eos_i2u + q - 1] == eos_id) {
          eos_index = q;
          break;
        }
      if (eos_index == 0) m.error(1, 7, 162);
      eos_lines(eos_index);
    }
    report_blank_line();
    // Derived slots.
    const double e = ref.e, nu = ref.nu;
    set_slot(prm, slot_constrained_modulus, e * (1.0 - nu) / ((1.0 + nu) * (1.0 - 2.0 * nu)));
    set_slot(prm, slot_lame_lambda, e * nu / ((1.0 + nu) * (1.0 - 2.0 * nu)));
    set_slot(prm, slot_elastic_shear_modulus, e / (2.0 * (1.0 + nu)));
    set_slot(prm, slot_shear_modulus, ref.g);
    set_slot(prm, slot_bulk_modulus, ref.k);
    // Checks of the elastic data, where slots 1 to 3 hold them.
    if (elastic_data_checked(m.type)) {
      if (rho <= 0.0) m.error(1, 2, 36);
      if (e <= 0.0) m.error(1, 3, 37);
      if ((m.type != material_type_rigid || rigid_elastic) && (nu >= 0.5 || nu < 0.0)) m.error(1, 4, 38);
      plausibility_warnings(m, ref, rho);
    }
  }
  if (all_rigid) gpu_run = 0;

  if (command_count[command_prop_damage] != 0 && damage_needed) {
    report_int("[ DAMAGE PROPERTIES ]", 0, 21, 0);
    report_blank_line();
    const int32_t n = command_count[command_prop_damage];
    for (int32_t j = 2; j <= n; ++j)
      for (int32_t i = 1; i < j; ++i)
        if (entry_ints(command_prop_damage, i)[0] == entry_ints(command_prop_damage, j)[0]) {
          int32_t titled = 0;
          title_or_default(entry_title(command_prop_damage, j, 80), titled);
          input_error(command_prop_damage, j, 1 + titled, 1, 229, 1);
        }
    for (int32_t j = 1; j <= n; ++j) {
      const int32_t* ints = entry_ints(command_prop_damage, j);
      const double* reals = entry_reals(command_prop_damage, j);
      int32_t titled = 0;
      const std::string title = title_or_default(entry_title(command_prop_damage, j, 80), titled);
      check_damage_property(j, titled, ints, reals);
      const double cap = regularization_cap(reals[0], reals[1]);
      print_damage_property(ints[0], ints[3], ints[1], ints[2], reals + 2, reals[0], cap,
                            title.substr(0, 80));
    }
  }
  if (command_count[command_prop_thermal] != 0 && thermal_needed) {
    report_int("[ THERMAL PROPERTIES ]", 0, 22, 0);
    report_blank_line();
    static constexpr const char* type_texts[] = {"none", "constant", "temperature dependent"};
    for (int32_t j = 1; j <= command_count[command_prop_thermal]; ++j) {
      const int32_t* ints = entry_ints(command_prop_thermal, j);
      const double* reals = entry_reals(command_prop_thermal, j);
      const double* functions = entry_functions(command_prop_thermal, j);
      int32_t titled = 0;
      const std::string title = title_or_default(entry_title(command_prop_thermal, j, 80), titled);
      report_int(padded("THERMAL ID"), ints[0], material_label_width, 15);
      line_text("TITLE", trim(title).substr(0, 80));
      line_text("Type", ints[1] >= 0 && ints[1] <= 2 ? type_texts[ints[1]] : "");
      if (ints[1] == 1) {
        const int32_t c1 = rounded(functions[0]), c2 = rounded(functions[1]),
                      c3 = rounded(functions[2]);
        if (c1 != 0) line_int("Heat expansion curve", c1);
        else line_real("Heat expansion coefficient", reals[0]);
        if (c2 != 0) line_int("Heat capacity curve", c2);
        else line_real("Heat capacity", reals[1] == 0.0 ? 1e20 : reals[1]);
        if (c3 != 0) line_int("Thermal conductivity curve", c3);
        else line_real("Thermal conductivity", reals[2]);
        line_real("Plastic work conversion", reals[3]);
        line_real("Reference temperature", reals[4]);
      }
      report_blank_line();
    }
  }
}
