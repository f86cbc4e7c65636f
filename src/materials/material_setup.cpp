#include "materials/material_setup.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "database/array_bytes.h"

#include "database/element_families.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "materials/brittle_dispatch.h"
#include "materials/mat_elastic.h"
#include "materials/mat_forming.h"
#include "materials/mat_forming_r.h"
#include "materials/mat_johnson_cook.h"
#include "materials/mat_creep.h"
#include "materials/mat_hss.h"
#include "materials/mat_jc_field.h"
#include "materials/mat_metal.h"
#include "materials/mat_tervane.h"
#include "materials/mat_trip.h"
#include "materials/mat_visco_plastic.h"
#include "materials/mat_zerilli_armstrong.h"
#include "materials/mat_cable.h"
#include "materials/mat_composite_damage.h"
#include "materials/mat_composite_rate.h"
#include "materials/mat_crushable_foam.h"
#include "materials/mat_eight_chain.h"
#include "materials/mat_fabric.h"
#include "materials/mat_tissue.h"
#include "materials/mat_fibre.h"
#include "materials/mat_laminate.h"
#include "materials/mat_multilayer.h"
#include "materials/mat_porous_foam.h"
#include "materials/mat_mooney_rivlin.h"
#include "materials/mat_orthotropic.h"
#include "materials/material_common.h"
#include "materials/material_state.h"
#include "materials/material_types.h"
#include "materials/pressure_update.h"
#include "database/history_tables.h"
#include "materials/script_material.h"
#include "materials/user_material_library.h"
#include "model/parts/part_tables.h"
#include "report/input_errors.h"
#include "state/material_type_codes.h"
#include "state/mesh_counts.h"
#include "state/run_control.h"

namespace {


// The *EOS entry (1-based) of an equation of state given by its internal
// index; 1 when none matches (the table was built from these entries).
int32_t eos_entry(int32_t eos) {
  const int32_t id = ia[ip_eos_i2u + eos - 1];
  for (int32_t j = 1; j <= command_count[command_eos]; ++j)
    if (ia[ip_ikey[command_eos] + (j - 1) * entry_width[command_eos][0]] == id) return j;
  return 1;
}

// A solid part's equation of state must be one whose law the pressure
// update evaluates, on a material that takes one: anything else would be
// evaluated with another law's parameters, or silently left unused.
void check_equation_of_state(int32_t eos, int32_t material_type) {
  const int32_t type = ia[ip_eos_type + eos - 1];
  const double* parameters = ra + ip_eos_parm + static_cast<int64_t>(eos_parameter_count) * (eos - 1);
  if (!material_type_table[material_type].takes_eos)
    input_error(command_eos, eos_entry(eos), 1, 1, message_material_takes_no_eos, 1);
  if (!eos_type_on_solids(type))
    input_error(command_eos, eos_entry(eos), 1, 1, message_eos_not_for_solids, 1);
  // The Tait law divides by its exponent.
  if (type == eos_tait && !(parameters[0] > 0.0))
    input_error(command_eos, eos_entry(eos), 1, 2, message_invalid_value, 1);
}

// Elements set up together when asking whether their points are untouched.
constexpr int32_t zero_state_chunk = 1024;

// The never-written pages of the strain, stress and history of elements
// first..last of a family, taken once for the run of elements.
struct FreshPointState {
  FreshPointState(const FamilySegments& s, int32_t p, int32_t hl, int32_t first, int32_t last)
      : seg(s), points(p), history_length(hl),
        stress(ra + *s.stress + 6 * int64_t{first - 1} * p,
               static_cast<size_t>(6 * int64_t{last - first + 1} * p) * sizeof(double)),
        strain(ra + *s.strain + 6 * int64_t{first - 1} * p,
               static_cast<size_t>(6 * int64_t{last - first + 1} * p) * sizeof(double)),
        history(history_span(s, p, hl, first, last)) {}
  // Whether the strain, stress and history of every point of element e hold
  // +0.0 only. Values in pages that were never written are zero without
  // being read (no initial stress, strain or history reached them): reading
  // them would only have the system map and clear pages that stay zero.
  // Values in written pages are read, as pages of neighbours' values may be
  // written already.
  bool holds_zero(int32_t e) const {
    const int64_t at = 6 * int64_t{e - 1} * points;
    const size_t values = 6 * static_cast<size_t>(points);
    return stress.holds_zero_bits(ra + *seg.stress + at, values) &&
           strain.holds_zero_bits(ra + *seg.strain + at, values) &&
           history.holds_zero_bits(ra + *seg.history + ia[*seg.lochis + e - 1] - 1,
                                   static_cast<size_t>(points) * history_length);
  }
  // The history values of elements first..last, from the lowest start to the
  // end of the highest one.
  static UnwrittenPages history_span(const FamilySegments& s, int32_t p, int32_t hl, int32_t first,
                                     int32_t last) {
    int64_t low = ia[*s.lochis + first - 1], high = low;
    for (int32_t e = first + 1; e <= last; ++e) {
      low = std::min<int64_t>(low, ia[*s.lochis + e - 1]);
      high = std::max<int64_t>(high, ia[*s.lochis + e - 1]);
    }
    return UnwrittenPages(ra + *s.history + low - 1,
                          static_cast<size_t>(high - low + int64_t{p} * hl) * sizeof(double));
  }

  const FamilySegments& seg;
  int32_t points, history_length;
  UnwrittenPages stress, strain, history;
};

}  // namespace

void init_materials() {
  for (int32_t& used : user_slot_used) used = 0;
  for (int32_t f = 1; f <= 9; ++f) material_init_dispatch(f);
  for (int32_t s = 1; s <= user_material_slots; ++s)
    if (user_slot_used[s] == 0)
      for (int32_t v = 1; v <= user_material_slot_values; ++v)
        mat_user_name_flags[user_slot_index(s, v)] = 0;
}

void material_init_dispatch(int32_t family) {
  const FamilySegments& s = family_segments[family];
  const int32_t p = points_per_element[family];
  const int32_t nfv = std::max(1, n_fields);
  for (int32_t group = 1; group <= n_element_groups[family]; ++group) {
    const int32_t first = group_first_element(family, group);
    const int32_t last = group_first_element(family, group + 1) - 1;
    if (last < first) continue;
    const int32_t part = ia[*s.pid + first - 1];
    const int32_t mat = ia[ip_part_matid + part - 1];
    const int32_t type = ia[ip_mat_type + mat - 1];
    if (type < 1 || type > max_material_type) continue;
    if (!material_type_available(type)) stop_material_type_not_available(type);
    const int32_t eos = ia[ip_part_eosid + part - 1];
    if (eos > 0) check_equation_of_state(eos, type);
    double* prm = ra + ip_mat_parm + static_cast<int64_t>(material_parameter_count) * (mat - 1);
    const int32_t hl = his_length[type];
    const int32_t* fcn = ia + ip_mat_fcn + static_cast<int64_t>(material_parameter_count) * (mat - 1);
    // Elastic points in the fresh zero state keep it through their set-up, which
    // then only gives s3: such points are left unread.
    const bool skip_zero_points = type == material_type_elastic && init_mat_elastic_keeps_zero_point(prm);
    std::optional<FreshPointState> fresh;
    // The stress and history of a point that carries an applied initial state
    // (a state deck's binary, *INITIAL_STATE, *REMAP), kept around its set-up.
    double kept_stress[6];
    std::vector<double> kept_history(static_cast<size_t>(std::max(hl, 0)));
    if (type == material_type_user_script) {
      // The script's set-up runs once for the group, failed elements and
      // all; strains, deformation gradients and stretches are not given.
      ScriptGroupArrays arrays;
      arrays.fail = ia + *s.fail + first - 1;
      arrays.stress = ra + *s.stress + 6 * static_cast<int64_t>(first - 1) * p;
      arrays.history = ra + *s.history + ia[*s.lochis + first - 1] - 1;
      arrays.parameters = prm;
      arrays.history_count = hl;
      script_material_init(arrays, time_step, last - first + 1, p);
    }
    // The library routine of a user slot, resolved at its first call.
    MatUserInit user_init = nullptr;
    for (int32_t e = first; e <= last; ++e) {
      if (skip_zero_points && (e - first) % zero_state_chunk == 0)
        fresh.emplace(s, p, hl, e, std::min(last, e + zero_state_chunk - 1));
      if (ia[*s.fail + e - 1] == 1) continue;
      if (is_user_material_type(type)) user_slot_used[type - material_type_user_first + 1] = 1;
      const bool zero_element = fresh && fresh->holds_zero(e);
      const bool carries_state = ia[*s.inifmat_flg + e - 1] == 1;
      double* stiff = ra + *s.stiffness + 6 * static_cast<int64_t>(e - 1);
      if (type == material_type_jc_field) {
        stiff[0] = stiff[1] = 0.0;  // raised by the set-up to the points' moduli
      } else if (type != material_type_rigid && type != material_type_powder_burn) {
        // Rigid elements and powder grains (which move as rigid bodies of
        // their own) have no stiffness.
        stiff[0] = slot(prm, slot_shear_modulus);
        stiff[1] = slot(prm, slot_bulk_modulus);
      }
      double s1 = 0.0, s2 = 0.0, s3 = 0.0;
      double element_volume = 0.0;
      if (type == material_type_lee_tarver)
        for (int32_t k = 1; k <= p; ++k)
          element_volume += ra[*s.volume + static_cast<int64_t>(e - 1) * p + (k - 1)];
      // The cable's set-up runs once per element.
      const int32_t calls = type == material_type_cable ? 1 : p;
      for (int32_t k = 1; k <= calls; ++k) {
        const int64_t at = static_cast<int64_t>(e - 1) * p + (k - 1);
        double* sig = ra + *s.stress + 6 * at;
        double* his = ra + *s.history + ia[*s.lochis + e - 1] - 1 + static_cast<int64_t>(k - 1) * hl;
        if (carries_state) {
          std::copy(sig, sig + 6, kept_stress);
          std::copy(his, his + hl, kept_history.begin());
        }
        switch (type) {
          case material_type_elastic:
            if (zero_element)
              s3 = elastic_setup_damping(prm);
            else
              init_mat_elastic(prm, sig, ra + *s.strain + 6 * at, his, s3, e, family);
            break;
          case material_type_johnson_cook:
            init_mat_jc(prm, sig, his);
            break;
          case material_type_metal:
            init_mat_metal(prm, sig, his, ra + *s.field + at * nfv, e, family);
            break;
          case material_type_forming:
            init_mat_forming(prm, sig, his);
            break;
          case material_type_creep:
            init_mat_creep(prm, sig, his);
            break;
          case material_type_jc_field:
            init_mat_jc_field(prm, fcn, his, stiff, e, k, family);
            break;
          case material_type_visco_plastic: {
            double unused = 0.0;
            init_mat_visco_plastic(prm, sig, his, unused);
            break;
          }
          case material_type_forming_r:
            init_mat_forming_r(prm, his, e, k, family);
            break;
          case material_type_trip:
            init_mat_trip(prm, sig, his, s1, s2);
            break;
          case material_type_tervane:
            init_mat_tervane(prm, his);
            break;
          case material_type_hss:
            init_mat_hss(prm, his, ra[*s.volume + at]);
            break;
          case material_type_zerilli_armstrong:
            init_mat_za(prm, his, s1, s2);
            break;
          case material_type_orthotropic:
            init_mat_orthotropic(prm, his, s3);
            break;
          case material_type_foam:
            init_mat_foam(his);
            break;
          case material_type_mooney_rivlin:
            init_mat_mooney_rivlin(prm, s3);
            break;
          case material_type_cable:
            init_mat_cable(prm, s1, s2);
            break;
          case material_type_fibre:
            init_mat_orthotropic_2(prm, his, stiff, ra + ip_node_coord, e, family);
            break;
          case material_type_multilayer:
            init_mat_multilayer_orthotropic(prm, his, s3);
            break;
          case material_type_hybrix:
            init_mat_hybrix(prm, his, s1, s2);
            break;
          case material_type_tissue:
            init_mat_tissue_dispersed(his, prm);
            break;
          case material_type_fabric:
            init_mat_fabric(prm, his, s1, s2, s3);
            break;
          case material_type_composite_damage:
            init_mat_composite_damage(prm, his, ra + ip_node_coord, e, family);
            break;
          case material_type_composite:
          case material_type_composite_woven:
            init_mat_composite(prm, his, s1, s2);
            break;
          case material_type_bergstrom_boyce:
            init_mat_bergstrom_boyce(prm, his, s1, s2, s3);
            break;
          case material_type_viscous_foam:
            init_mat_viscous_foam(prm, his, s1, s2, s3);
            break;
          case material_type_user_1: case material_type_user_2: case material_type_user_3:
          case material_type_user_4: case material_type_user_5: case material_type_user_6:
          case material_type_user_7: case material_type_user_8: case material_type_user_9: {
            if (user_init == nullptr) user_init = mat_user_init_entry(mat_user_init_name(type - 9));
            int32_t element = e, point = k, code = family;
            user_init(his, prm, &stiff[0], &stiff[1], ra + ip_node_coord, &element, &point, &code);
            break;
          }
          default:
            if (is_brittle_material_type(type))
              brittle_point_setup(type, prm, sig, his, ra[*s.volume + at], element_volume, s1, s2,
                                  s3);
            break;
        }
        // An applied initial state survives the set-up: the set-ups that
        // write the thermal pre-stress over the normal stresses, or reset
        // evolving history (plastic strain, texture) to its start, would
        // otherwise lose the state a continued run starts from. What the
        // state left at zero keeps the set-up's value.
        if (carries_state) {
          std::copy(kept_stress, kept_stress + 6, sig);
          for (int32_t l = 0; l < hl; ++l)
            if (kept_history[static_cast<size_t>(l)] != 0.0) his[l] = kept_history[static_cast<size_t>(l)];
        }
      }
      // The stiffness words the type's set-up returns.
      const uint8_t words = material_type_table[type].setup_words;
      const double returned[3] = {s1, s2, s3};
      for (int32_t w = 1; w <= 3; ++w)
        if ((words & stiffness_word(w)) != 0) stiff[w - 1] = returned[w - 1];
      if (type == material_type_tervane) stiff[2] = 0.0;
    }
  }
}
