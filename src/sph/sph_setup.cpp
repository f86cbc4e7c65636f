/*
 * Turns the SPH cards into a filled particle store and starts the particle module on it. sph_setup
 * resets the run's SPH state, then takes the water-entry-lab, the two-dimensional or the
 * three-dimensional route. The last two share a scheme: pass 1 counts, the segments are sized from
 * the counts, and pass 2 fills them; the contact lists are counted and filled the same way.
 * Velocities, contact lists and the create call work on the filled segments, so they must come
 * after pass 2. The values a restart reads back are stored in ip_sph_idata and ip_sph_rdata before
 * the create call.
 */
#include "sph/sph_setup.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "database/command_codes.h"
#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "geometry_update/geometry_state.h"
#include "model/geometry/geometry_objects.h"
#include "model/geometry/point_in_geometry.h"
#include "model/sets/set_records.h"
#include "model/setup_support.h"
#include "report/input_errors.h"
#include "report/output_file_names.h"
#include "sph/sph_entries.h"
#include "sph/sph_fluid_setup.h"
#include "sph/sph_sensors.h"
#include "sph/sph_step.h"
#include "sph/sph_stops.h"
#include "sph/sph_structure.h"
#include "sph/sph_water_entry_lab.h"
#include "state/energy_terms.h"
#include "state/boundary_state.h"
#include "database/model_counts.h"
#include "state/mesh_counts.h"
#include "state/run_control.h"
#include "state/sph_counts.h"

namespace {

constexpr int32_t formulation_2d = 24;
constexpr int32_t formulation_surface_tension = 5;

bool preprocessing_mode() { return check_mode_flags[9] != 0; }

// The largest lattice of the part geometries of the sets, before the passes.
void estimate_part_fills() {
  sph_part_point_capacity = 0;
  // Each set takes two integers and six reals of the card data. For set 1 the end marker is looked
  // for in integer 4, the geometry ID is integer 5 and the spacing real 5; for set 2 they are 6, 7
  // and 11.
  for (int32_t k = 1; sph_fluid_int(3 + 2 * k - 1) != set_end_marker; ++k) {
    const double dx = sph_fluid_real(4 + 6 * (k - 1) + 1);
    if (dx <= 0.0) continue;  // reported by the set-up's pass 1
    int32_t id = sph_fluid_int(3 + 2 * k), type = 0, entry = 0;
    double params[16] = {};
    geometry_find(id, type, params, 0, &entry);
    // The set card's second field names the geometry to fill.
    if (id < 0) input_error_value(command_sph_fluid, 1, 1 + k, 2, message_invalid_geometry, 1, sph_fluid_int(3 + 2 * k));
    // The maximum is kept, not the sum: estimates of 500 and 800 points leave a capacity of 800.
    if (type == geometry_part && entry > 0)
      sph_part_point_capacity = std::max(sph_part_point_capacity, sph_part_fill_estimate(entry, dx));
  }
}

// v0 + w x (x - c) for the particles of the parts of each *INITIAL_VELOCITY
// entry naming a part (6) or a part set (7); later entries win.
void apply_initial_velocities() {
  const int32_t n = n_sph_particles;
  // One mark per particle, cleared for each entry. Marking first keeps the part search out of the
  // parallel loop, where each pass then writes only its own particle.
  std::vector<char> marked(static_cast<size_t>(n), 0);
  std::vector<int32_t> parts(static_cast<size_t>(std::max(n_parts, 1)));
  for (int32_t e = 1; e <= entries_of(command_initial_velocity); ++e) {
    const int32_t type = entry_int(command_initial_velocity, e, 1);
    if (type != 6 && type != 7) continue;
    int32_t id = entry_int(command_initial_velocity, e, 2), count = 0;
    if (type == 6) {
      parts[0] = id;
      count = 1;
    } else {
      part_set_parts(parts, count, id, 0);
    }
    std::fill(marked.begin(), marked.end(), 0);
    for (int32_t k = 0; k < n; ++k) {
      // sph_particle_part_id counts particles from 1, the arrays from 0.
      const int32_t user = sph_particle_part_id(k + 1);
      for (int32_t q = 0; q < count; ++q)
        if (parts[static_cast<size_t>(q)] == user) marked[static_cast<size_t>(k)] = 1;
    }
    double v0[3], w[3], c[3];
    for (int32_t a = 0; a < 3; ++a) {
      v0[a] = entry_real(command_initial_velocity, e, 1 + a);
      w[a] = entry_real(command_initial_velocity, e, 4 + a);
      c[a] = entry_real(command_initial_velocity, e, 7 + a);
    }
#pragma omp parallel for schedule(static) if (n > 4096)
    for (int32_t k = 0; k < n; ++k) {
      if (marked[static_cast<size_t>(k)] == 0) continue;
      const float* x = sa + ip_sph_coord + 4 * int64_t{k};
      // With v0 = 0, w = (0, 0, 2) and r = (1, 0, 0) the velocity becomes (0, 2, 0). The fourth
      // component of the row, the mass, must stay as it is. An entry replaces the velocity instead
      // of adding to it, which is what makes later entries win.
      const double r[3] = {x[0] - c[0], x[1] - c[1], x[2] - c[2]};
      float* v = sa + ip_sph_velo + 4 * int64_t{k};
      v[0] = static_cast<float>(v0[0] + w[1] * r[2] - w[2] * r[1]);
      v[1] = static_cast<float>(v0[1] + w[2] * r[0] - w[0] * r[2]);
      v[2] = static_cast<float>(v0[2] + w[0] * r[1] - w[1] * r[0]);
    }
  }
}

// The domain geometry of the first card (its fifth field), when one is
// named, exists.
void check_domain_geometry() {
  // The ID is stored as a real and cut to an integer; 0 means that no domain is named.
  const int32_t domain_id = static_cast<int32_t>(std::trunc(sph_fluid_real(3)));
  if (domain_id == 0) return;
  // The search overwrites id, so domain_id is kept for the message.
  int32_t id = domain_id, type = 0;
  double params[16] = {};
  geometry_find(id, type, params, 0);
  if (id < 0) input_error_value(command_sph_fluid, 1, 1, 5, message_invalid_geometry, 1, domain_id);
}

// Cells of the domain box along each of its first `axes` axes (x, y, z):
// floor(extent / 2h + 0.5), at least 1.
int32_t domain_cell_count(int32_t domain_id, float h, int32_t axes = 3) {
  int32_t id = domain_id, type = 0;
  double params[16] = {};
  geometry_find(id, type, params, command_sph_fluid);
  int64_t cells = 1;
  for (int a = 0; a < axes; ++a) {
    // params holds the lower corner in 0 to 2 and the upper corner in 3 to 5. With h = 0.03,
    // extents of 1.0, 0.5 and 0.01 give 17, 8 and 0 cells; the lower clamp lifts the last to 1, so
    // a thin axis cannot zero the product, here 136.
    const double n = std::floor((params[a + 3] - params[a]) / (2.0 * h) + 0.5);
    cells *= static_cast<int64_t>(std::clamp(n, 1.0, 1.0e9));
  }
  return static_cast<int32_t>(std::min<int64_t>(cells, INT32_MAX));
}

// Gives 1, 2 or 3 for the x, y or z plane and 0 for none. When several are active an input error
// is reported and the last one is returned.
int32_t symmetry_plane_of_flags() {
  int32_t plane = 0, set = 0;
  for (int32_t a = 0; a < 3; ++a)
    if (symmetry_plane_active[a] == 1) {
      plane = a + 1;
      ++set;
    }
  if (set > 1) input_error(command_sph_fluid, 1, 0, 0, message_multiple_symmetry_planes, 0);
  return plane;
}

// A two-dimensional model allows no velocity or rotation out of its plane,
// whatever entity an entry names.
void check_plane_velocities() {
  for (int32_t e = 1; e <= entries_of(command_initial_velocity); ++e) {
    // By the layout apply_initial_velocities reads, reals 3, 4 and 5 are the velocity along z and
    // the rotations about x and y. Rotation about z, real 6, stays in the plane and is allowed.
    if (entry_real(command_initial_velocity, e, 3) != 0.0 || entry_real(command_initial_velocity, e, 4) != 0.0 ||
        entry_real(command_initial_velocity, e, 5) != 0.0)
      sph_stop("ERROR 2D cannot allow velocity or rotation in this axis", command_initial_velocity);
  }
}

void setup_fluid_2d(int32_t scratch_length) {
  n_prop_sets = n_sph_particles = 0;
  SphFluidPassResult result = sph_fluid_setup(1, true);
  // Taken before pass 2 counts again: the segments are sized with this number, and a different
  // count from pass 2 stops the run.
  const int64_t n = n_sph_particles;
  sph_size_particle_segments(n);
  result = sph_fluid_setup(2, true);
  if (n_sph_particles != n) sph_stop("Error: the SPH set-up passes disagree on the particle count");
  // Scratch must hold three integers per particle, and only the shortfall is requested: 1000
  // particles with 2400 entries present ask for 600 more.
  if (3 * n > scratch_length) create_segment("ip_scratch_1", "i", 3 * n - scratch_length);
  check_plane_velocities();
  apply_initial_velocities();
  int32_t nodes = 0, faces = 0;
  // The first call yields the node and face counts, the second fills the segments sized from them.
  sph_contact_lists(1, nodes, faces);
  sph_size_contact_segments(n, nodes, faces);
  sph_contact_lists(2, nodes, faces);
  if (n_sph_particles == 0) return;
  int32_t plane = 0, set = 0;
  for (int32_t a = 0; a < 3; ++a) set += symmetry_plane_active[a] == 1;
  if (set > 1) input_error(command_sph_fluid, 1, 0, 0, message_multiple_symmetry_planes, 0);
  // Only the y plane is handed on in two dimensions; with x or z alone active, plane stays 0.
  if (symmetry_plane_active[1] == 1) plane = 2;
  const float h = result.max_smoothing_length;
  const int32_t domain_id = static_cast<int32_t>(std::trunc(sph_fluid_real(3)));
  // Only x and y count here; -1 tells the create entry that no domain is named.
  int32_t cells = domain_id != 0 ? domain_cell_count(domain_id, h, 2) : -1;
  ia[ip_sph_idata + sph_idata_cell_count - 1] = cells;
  ia[ip_sph_idata + sph_idata_dimension - 1] = 2;
  // The record and the module get formulation 1 with dimension 2, not the card's code 24. A
  // restart recognises the two-dimensional module by sph_2d.
  ia[ip_sph_idata + sph_idata_formulation - 1] = 1;
  ia[ip_sph_idata + sph_idata_symmetry_plane - 1] = plane;
  sa[ip_sph_rdata + sph_rdata_smoothing_length - 1] = h;
  // Preprocessing ends with the store and the records filled but no module created.
  if (preprocessing_mode()) return;
  const std::string folder = output_file_names.error_file.substr(0, static_cast<size_t>(output_folder_length));
  int32_t restart_flag = 0, particles = n_sph_particles, dimension = 2, formulation = 1;
  float support_length = 2.0f * h;
  sph_2d_create(folder.c_str(), sa + ip_sph_coord, sa + ip_sph_velo, sa + ip_sph_density, sa + ip_sph_pres,
                sa + ip_sph_prop, ia + ip_sph_ghost, ia + ip_sph_fail, ia + ip_sph_geo, sa + ip_sph_eint,
                &n_prop_sets, &restart_flag, &cells, &particles, &support_length, &dimension, &formulation, &plane);
}

void setup_fluid_3d(int32_t scratch_length) {
  n_prop_sets = n_sph_particles = 0;
  estimate_part_fills();
  SphFluidPassResult result = sph_fluid_setup(1);
  const int64_t n = n_sph_particles;
  sph_size_particle_segments(n);
  result = sph_fluid_setup(2);
  // The segments hold what pass 1 counted: pass 2 must make just as many.
  if (n_sph_particles != n) sph_stop("Error: the SPH set-up passes disagree on the particle count");
  register_sph_history_label(1, "TEST eff plastic strain");
  register_sph_history_label(2, "TEST eff stress");
  register_sph_history_label(3, "TEST state");
  register_sph_history_label(4, "TEST damage");
  // Three integers of scratch per particle, of which only the missing part is requested.
  if (3 * n > scratch_length) create_segment("ip_scratch_1", "i", 3 * n - scratch_length);
  // Needs the coordinates and part numbers of pass 2, and has to precede the create call, which is
  // handed the velocities.
  apply_initial_velocities();
  int32_t nodes = 0, faces = 0;
  sph_contact_lists(1, nodes, faces);
  sph_size_contact_segments(n, nodes, faces);
  sph_contact_lists(2, nodes, faces);
  sph_remove_particles_inside_structure();
  const int32_t domain_id = static_cast<int32_t>(std::trunc(sph_fluid_real(3)));
  if (domain_id != 0) sph_check_domain(domain_id);
  float h = result.max_smoothing_length;
  // Doubled before h is used for the cell count, the record and the support length, so that all
  // three agree. A largest smoothing length of 0.01 is stored as 0.02 and gives a support of 0.04;
  // the restart doubles the stored value and arrives at the same support.
  if (result.formulation == formulation_surface_tension) h *= 2.0f;
  // The count is read again here and for the create call, after the structure and domain steps,
  // whereas n stays the number the segments were sized for.
  if (n_sph_particles == 0) return;
  int32_t symmetry_plane = symmetry_plane_of_flags();
  int32_t cell_count = domain_id != 0 ? domain_cell_count(domain_id, h) : -1;
  ia[ip_sph_idata + sph_idata_cell_count - 1] = cell_count;
  ia[ip_sph_idata + sph_idata_dimension - 1] = result.dimension;
  ia[ip_sph_idata + sph_idata_formulation - 1] = result.formulation;
  ia[ip_sph_idata + sph_idata_symmetry_plane - 1] = symmetry_plane;
  sa[ip_sph_rdata + sph_rdata_smoothing_length - 1] = h;
  // As in two dimensions, preprocessing stops before the module is created.
  if (preprocessing_mode()) return;
  const std::string folder = output_file_names.error_file.substr(0, static_cast<size_t>(output_folder_length));
  int32_t restart_flag = 0, particles = n_sph_particles, dimension = result.dimension,
          formulation = result.formulation;
  float support_length = 2.0f * h;
  sph_fluid_create(folder.c_str(), sa + ip_sph_coord, sa + ip_sph_velo, sa + ip_sph_density, sa + ip_sph_pres,
                   sa + ip_sph_prop, ia + ip_sph_ghost, ia + ip_sph_fail, ia + ip_sph_geo, sa + ip_sph_eint,
                   &n_prop_sets, &restart_flag, &cell_count, &particles, &support_length, &dimension, &formulation,
                   &symmetry_plane);
}

}  // namespace

// Call it after pass 1: the property table is sized from n_prop_sets and the particle arrays from
// n. Both must be final, since pass 2 writes into these segments.
void sph_size_particle_segments(int64_t n) {
  begin_segment_batch();
  create_segment("ip_sph_idata", "i", 50);
  create_segment("ip_sph_rdata", "s", 50);
  create_segment("ip_sph_prop", "s", sph_prop_width * int64_t{n_prop_sets});
  for (const char* name : {"ip_sph_part", "ip_sph_geo", "ip_sph_fail", "ip_sph_ghost"}) create_segment(name, "i", n);
  for (const char* name : {"ip_sph_density", "ip_sph_pres", "ip_sph_eint", "ip_sph_free_surface"})
    create_segment(name, "s", n);
  for (const char* name : {"ip_sph_coord", "ip_sph_velo", "ip_sph_force", "ip_sph_history"})
    create_segment(name, "s", 4 * n);
  create_segment("ip_sph_scyc_force", "s", 3 * int64_t{n_nodes});
  create_segment("ip_sph_stress", "s", 6 * n);
  // Four flags per particle, the stride flow_sensors uses; raising the sensor limit means changing
  // this size and that index together.
  create_segment("ip_sph_flow", "i", 4 * n);
  end_segment_batch();
}

// The counts come in as 64-bit values because 80 * faces passes the 32-bit limit at about 27
// million faces. The node and face counts must be those of the first sph_contact_lists call, as
// the second fills what is sized here.
void sph_size_contact_segments(int64_t n, int64_t nodes, int64_t faces) {
  begin_segment_batch();
  create_segment("ip_sph_cont_data", "s", 50);
  create_segment("ip_sph_cont_force", "r", 3 * n);
  create_segment("ip_sph_cont_tsearch", "s", n);
  create_segment("ip_sph_cont_eta", "s", n);
  create_segment("ip_sph_cont_xi", "s", 2 * n);
  create_segment("ip_sph_cont_node", "i", nodes);
  create_segment("ip_sph_cont_face", "i", faces);
  create_segment("ip_sph_cont_ptr_buk", "i", faces + 1);
  create_segment("ip_sph_cont_buk", "i", 80 * faces);
  create_segment("ip_sph_cont_buk_indx", "i", 6 * faces);
  create_segment("ip_sph_cont_cflg", "i", faces);
  create_segment("ip_sph_cont_cflg2", "i", n);
  end_segment_batch();
}

// A section number outside 1 to sph_history_sections is ignored. A label also switches on the
// output of its section.
void register_sph_history_label(int32_t k, std::string_view label) {
  if (k < 1 || k > sph_history_sections) return;
  while (!label.empty() && label.back() == ' ') label.remove_suffix(1);
  char* name = sph_history_names[k - 1];
  std::memset(name, 0, sizeof sph_history_names[0]);
  // The name was zeroed as a whole, so copying at most one byte less than its size leaves a
  // terminator; a longer label is cut.
  std::memcpy(name, label.data(), std::min(label.size(), sizeof sph_history_names[0] - 1));
  sph_history_output[k - 1] = 1;
}

int32_t sph_scratch_length() {
  int64_t first = 0, after = 0;
  db_find_slots("ip_scratch_1", first, after, "i");
  // The length is the distance between the starts of two neighbouring slots: starts of 500 and
  // 2900 give 2400. The clamp keeps the result within 0 and the largest 32-bit integer.
  const int64_t length = db_pointer_table[db_kind_i][after].start - db_pointer_table[db_kind_i][first].start;
  return static_cast<int32_t>(std::clamp<int64_t>(length, 0, INT32_MAX));
}

void sph_setup(int32_t scratch_length) {
  // The state of the steps starts afresh with the run.
  energy_terms.sph_gravity_work = 0.0;
  energy_terms.sph_contact_elastic_energy = energy_terms.sph_contact_damping_work = 0.0;
  sph_subcycling = sph_subcycle_count = 0;
  std::fill(std::begin(sph_flow_mass), std::end(sph_flow_mass), 0.0);
  n_sph_water_entry_lab_commands = entries_of(command_sph_water_entry_lab);
  n_sph_fluid_commands = entries_of(command_sph_fluid);
  // Runs ahead of the early returns below, so a sensor with an unknown geometry is reported even
  // in a deck without SPH particles.
  check_sph_sensor_geometries();
  if (n_sph_water_entry_lab_commands + n_sph_fluid_commands > 0) {
    sph_gravity_setup();
    // Called for its limit check alone: too many flow sensors stop the run here, before any
    // particles are made.
    sph_flow_sensor_count();
  }
  if (n_sph_water_entry_lab_commands == 1) {
    if (n_sph_fluid_commands > 0) input_error(command_sph_water_entry_lab, 1, 0, 0, message_not_with_sph_fluid, 0);
    sph_water_entry_lab_setup();
    return;
  }
  if (n_sph_water_entry_lab_commands > 1) input_error(command_sph_water_entry_lab, 2, 0, 0, message_multiple_commands, 0);
  if (n_sph_fluid_commands == 0) {
    // With zero particles sph_sensors_output and sph_create_fluid return at once, so both counts
    // are cleared on each way out that makes none.
    n_prop_sets = n_sph_particles = 0;
    return;
  }
  if (n_sph_fluid_commands > 1) {
    input_error(command_sph_fluid, 2, 0, 0, message_multiple_commands, 0);
    n_prop_sets = n_sph_particles = 0;
    return;
  }
  sph_time_step = 1e20;
  check_domain_geometry();
  // The code is stored as a real, hence the cut to an integer before the comparison.
  if (static_cast<int32_t>(std::trunc(sph_fluid_real(1))) == formulation_2d) {
    sph_2d = 1;
    setup_fluid_2d(scratch_length);
    return;
  }
  setup_fluid_3d(scratch_length);
}
