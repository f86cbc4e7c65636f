/*
 * Turns the fluid SPH card into particles and property rows in the work arrays sa and ia. The
 * set-up runs twice over the same sets: pass 1 counts particles and reports input errors, pass 2
 * repeats the same decisions and also writes the data, so both passes must take the same branches.
 * For a set, the card is read, its physics is taken from the part's material and equation of
 * state, the property row is written, and a lattice generator supplies points that are appended
 * with their ghosts. n_sph_particles is the running number shared by the generators. Pass 2 ends
 * with the hydrostatic densities and the report, which need the finished rows and ghost links.
 */
#include "sph/sph_fluid_setup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/point_accessors.h"
#include "database/work_arrays.h"
#include "geometry_update/geometry_state.h"
#include "materials/mat_fluid.h"
#include "materials/mat_johnson_cook.h"
#include "materials/material_common.h"
#include "model/geometry/geometry_objects.h"
#include "model/setup_support.h"
#include "report/input_errors.h"
#include "report/report_files.h"
#include "report/report_writers.h"
#include "sph/sph_lattice.h"
#include "sph/sph_stops.h"
#include "sph/sph_structure.h"
#include "state/boundary_state.h"
#include "database/model_counts.h"
#include "state/material_type_codes.h"
#include "state/mesh_counts.h"
#include "state/sph_counts.h"
#include "state/timers.h"

namespace {

constexpr int32_t eos_programmed_burn = 4;
constexpr int32_t eos_linear = 1;
constexpr int32_t formulation_godunov = 3;
constexpr int32_t formulation_surface_tension = 5;
constexpr int32_t formulation_solid = 1000;
// Stands for a cut-off that is practically absent. It is also what a solid set keeps unless a
// Johnson-Cook part brings a linear equation of state.
constexpr float no_pressure_cutoff = -1e15f;

bool known_formulation(int32_t code) {
  for (int32_t c : {1, 2, 3, 4, 5, 10, 101, 1000})
    if (c == code) return true;
  return false;
}

// Both eos and k count from 1, with 50 values per equation of state: eos 2, k 3 reads offset 50 +
// 2 = 52. The int64_t factor keeps the offset from overflowing 32 bits.
double eos_parameter(int32_t eos, int32_t k) { return ra[ip_eos_parm + 50 * int64_t{eos - 1} + k - 1]; }

// The set counts from 1 but the slot from 0. Rows are contiguous, so the address of slot 0 can
// serve as a pointer to the whole row, as the hydrostatic start does.
float& prop_slot(int32_t set, int32_t slot) { return sa[ip_sph_prop + sph_prop_width * int64_t{set - 1} + slot]; }

// One card-2 set as read and defaulted.
struct SetCard {
  int32_t part_id = 0, geometry_id = 0;
  double dx = 0, dy = 0, dz = 0, alpha = 0, beta = 0, option = 0;
};

// Integer and real fields are numbered separately. Set 1 has its part and geometry in integer
// fields 4 and 5 and its reals in 5 to 10; set 2 has integers 6 and 7 and reals 11 to 16.
SetCard set_card(int32_t k) {
  SetCard c;
  c.part_id = sph_fluid_int(3 + 2 * k - 1);
  c.geometry_id = sph_fluid_int(3 + 2 * k);
  const int32_t r = 4 + 6 * (k - 1);
  c.dx = sph_fluid_real(r + 1);
  c.dy = sph_fluid_real(r + 2);
  c.dz = sph_fluid_real(r + 3);
  c.alpha = sph_fluid_real(r + 4);
  c.beta = sph_fluid_real(r + 5);
  c.option = sph_fluid_real(r + 6);
  // A missing dy or dz falls back to dx, so only dx needs checking by the caller.
  if (c.dy <= 0.0) c.dy = c.dx;
  if (c.dz <= 0.0) c.dz = c.dx;
  // The defaults apply only when both coefficients are zero; alpha 0 with beta 0.5 is kept as
  // given. The casts through float keep the single-precision values of 0.1 and 0.5.
  if (c.alpha == 0.0 && c.beta == 0.0) {
    c.alpha = static_cast<double>(0.1f);
    c.beta = static_cast<double>(0.5f);
  }
  return c;
}

// The set's physics from its part's material and equation of state.
struct SetPhysics {
  // These are internal numbers counting from 1, with 0 for none, unlike the user ids in SetCard.
  int32_t part = 0, material = 0, material_type = 0, eos = 0, eos_type = 0;
  float rho = 0, bulk = 0, viscosity = 0, cutoff = no_pressure_cutoff, param5 = 0;
  float youngs = 0, poisson = 0, shear = 0;
  bool solid = false, valid = true;
};

// Looks up part, material and equation of state in turn, then reads the parameters according to
// the material type. An unknown part or an unsupported material clears valid, and the caller then
// skips the set without writing a row or particles.
SetPhysics set_physics(const SetCard& c, int32_t formulation) {
  SetPhysics s;
  s.part = part_u2i(c.part_id, command_sph_fluid);
  // Must come before the lookups below, which use the part number as an array index.
  if (s.part <= 0) {
    s.valid = false;
    return s;
  }
  s.material = ia[ip_part_matid + s.part - 1];
  s.material_type = s.material > 0 ? ia[ip_mat_type + s.material - 1] : 0;
  s.eos = ia[ip_part_eosid + s.part - 1];
  s.eos_type = s.eos > 0 ? ia[ip_eos_type + s.eos - 1] : 0;
  if (formulation == formulation_godunov && s.eos_type != 0) {
    std::printf(" etype= %d\n", s.eos_type);
    sph_stop("Error: Godunov SPH formulation only compatible with linear equation of state");
  }
  const auto p = [&](int32_t k) { return static_cast<float>(material_parameter(s.material, k)); };
  switch (s.material_type) {
    case material_type_fluid:
      s.rho = p(slot_density);
      s.bulk = p(fluid::bulk);
      s.viscosity = p(fluid::viscosity);
      // No cut-off: 0 in the deck, stored by the material set-up as -1e20.
      s.cutoff = p(fluid::cutoff) == 0.0f || p(fluid::cutoff) < no_pressure_cutoff
                     ? no_pressure_cutoff
                     : p(fluid::cutoff);
      s.param5 = p(fluid::unread);
      break;
    case material_type_elastic:
    case material_type_johnson_cook:
    case material_type_jh_ceramic:
      s.solid = true;
      s.rho = p(slot_density);
      s.youngs = p(slot_youngs_modulus);
      s.poisson = p(slot_poissons_ratio);
      // Shear and bulk modulus follow from isotropic elasticity. With E = 210 and Poisson's ratio
      // 0.3, shear is 210 / 2.6 = 80.8 and bulk is 210 / 1.2 = 175.
      s.shear = s.youngs / (2.0f * (1.0f + s.poisson));
      s.bulk = s.youngs / (3.0f * (1.0f - 2.0f * s.poisson));
      if (s.material_type == material_type_johnson_cook) {
        // Hardening, thermal and equation-of-state properties stop the run when any is non-zero,
        // which is why the property row later needs only jc::a from this material.
        if (p(slot_thermal_property) != 0.0f || p(slot_eos_property) != 0.0f || p(jc::b) != 0.0f)
          sph_stop("Under developpement: only elastic perfectly plastic JC allowed");
        if (s.eos_type == eos_linear) s.cutoff = static_cast<float>(eos_parameter(s.eos, 3));
      }
      if (s.material_type == material_type_jh_ceramic) {
        // Replaces the bulk modulus just derived from E and Poisson's ratio with the material's
        // own value, and overrides the type of whatever equation of state the part names. The time
        // step is then computed from this bulk modulus.
        s.bulk = p(20);
        s.eos_type = 123;
      }
      break;
    default:
      input_error_value(command_sph_fluid, 1, 1, 0, message_invalid_material_type, 0, c.part_id);
      s.valid = false;
  }
  return s;
}

// The detonation point of an equation-of-state type 4 set.
void write_detonation_point(int32_t set) {
  const int32_t count = entries_of(command_detonation_point);
  if (count == 0) return;
  if (count > 1) sph_stop("Error: multiple detonation point not currently allowed for SPH");
  constexpr int32_t node_form = 1;
  if (entry_int(command_detonation_point, 1, 1) == node_form) sph_stop("*DETONATION_POINT_NODE not allowed for SPH");
  prop_slot(set, sph_prop_detonation_velocity) =
      static_cast<float>(entry_real(command_detonation_point, 1, 5));
  prop_slot(set, sph_prop_detonation_time) =
      static_cast<float>(entry_real(command_detonation_point, 1, 4));
  for (int c = 0; c < 3; ++c)
    prop_slot(set, sph_prop_detonation_point + c) =
        static_cast<float>(entry_real(command_detonation_point, 1, c + 1));
}

// Runs only in pass 2, once the set is known to be valid. Values that do not apply to the set are
// not written, so their slots keep what they held before.
void write_property_row(int32_t set, const SetCard& c, const SetPhysics& s, float set_limit, const double box[6],
                        bool emitter) {
  prop_slot(set, sph_prop_rho0) = s.rho;
  prop_slot(set, sph_prop_bulk_modulus) = s.bulk;
  prop_slot(set, sph_prop_viscosity) = s.viscosity;
  prop_slot(set, sph_prop_pressure_cutoff) = s.cutoff;
  prop_slot(set, sph_prop_fluid_param_5) = s.param5;
  prop_slot(set, sph_prop_visc_alpha) = static_cast<float>(c.alpha);
  prop_slot(set, sph_prop_visc_beta) = static_cast<float>(c.beta);
  prop_slot(set, sph_prop_set_limit) = set_limit;
  prop_slot(set, sph_prop_eos_type) = static_cast<float>(s.eos_type);
  if (emitter) {
    // The sign of the direction picks the face of the box, whose parameters hold the lower corner
    // in 0 to 2 and the upper in 3 to 5. Direction 2 takes box[4], the upper y face, and -2 takes
    // box[1], the lower one. A value outside 1 to 3 in magnitude writes no plane.
    const int32_t direction = entry_int(command_sph_emitter, 1, 2);
    prop_slot(set, sph_prop_emitter_direction) = static_cast<float>(direction);
    prop_slot(set, sph_prop_emitter_velocity) =
        static_cast<float>(entry_real(command_sph_emitter, 1, 1));
    if (direction >= 1 && direction <= 3)
      prop_slot(set, sph_prop_emitter_plane) = static_cast<float>(box[direction + 2]);
    if (direction >= -3 && direction <= -1)
      prop_slot(set, sph_prop_emitter_plane) = static_cast<float>(box[-direction - 1]);
  }
  // The parameter index counts from 1 and the slots from 0, so parameter 1 lands exactly on
  // sph_prop_eos_param, where sph_hydrostatic_density reads it.
  if (s.eos > 0)
    for (int32_t k = 1; k <= 6; ++k)
      prop_slot(set, sph_prop_eos_param - 1 + k) = static_cast<float>(eos_parameter(s.eos, k));
  if (s.eos_type == eos_programmed_burn) write_detonation_point(set);
  prop_slot(set, sph_prop_material_type) = static_cast<float>(s.material_type);
  // Fluids end here: for them the option field is the lattice grading, not an artificial stress,
  // and it must not reach that slot.
  if (!s.solid) return;
  prop_slot(set, sph_prop_youngs_modulus) = s.youngs;
  prop_slot(set, sph_prop_poisson_ratio) = s.poisson;
  prop_slot(set, sph_prop_shear_modulus) = s.shear;
  if (s.material_type == material_type_johnson_cook)
    prop_slot(set, sph_prop_solid_param) =
        static_cast<float>(material_parameter(s.material, jc::a));
  // Copies material parameters 7 to 22 into 16 consecutive slots. They start at the same slot that
  // holds jc::a for Johnson-Cook, so a reader must look at the material type first.
  if (s.material_type == material_type_jh_ceramic)
    for (int32_t k = 0; k < 16; ++k)
      prop_slot(set, sph_prop_solid_param + k) =
          static_cast<float>(material_parameter(s.material, 7 + k));
  prop_slot(set, sph_prop_artificial_stress) = static_cast<float>(c.option);
}

// Appends the points (those flagged -1 when flags is given) as particles of
// the set, each followed by its ghost when it lies near the symmetry plane
// (ghosts only where with_ghosts). Pass 1 only counts.
void append_particles(const std::vector<SphLatticePoint>& points, int32_t pass, int32_t set, int32_t part, float rho,
                      bool with_ghosts, bool emitter) {
  const int32_t symmetry[3] = {symmetry_plane_active[0], symmetry_plane_active[1], symmetry_plane_active[2]};
  // k counts from 1, hence k - 1 in each index. Only the fourth velocity value, the mass, is set
  // here; the three components are left alone. parent is 0 for a real particle and the number of
  // the mirrored particle for a ghost.
  const auto write = [&](int32_t k, double x, double y, double z, const SphLatticePoint& p, int32_t parent) {
    float* c = sa + ip_sph_coord + 4 * int64_t{k - 1};
    c[0] = static_cast<float>(x);
    c[1] = static_cast<float>(y);
    c[2] = static_cast<float>(z);
    c[3] = static_cast<float>(p.h);
    sa[ip_sph_velo + 4 * int64_t{k - 1} + 3] = static_cast<float>(rho * p.volume);
    sa[ip_sph_density + k - 1] = rho;
    ia[ip_sph_part + k - 1] = part;
    ia[ip_sph_geo + k - 1] = set;
    ia[ip_sph_ghost + k - 1] = parent;
    // Marks the emitter's real particles with state 2, which also keeps them out of the
    // hydrostatic start. Their ghosts do not get the mark.
    if (parent == 0 && emitter) ia[ip_sph_fail + k - 1] = 2;
  };
  for (const SphLatticePoint& p : points) {
    // Counting happens in both passes, writing only in the second, so a particle gets the same
    // number each time.
    const int32_t k = ++n_sph_particles;
    if (pass == 2) write(k, p.x, p.y, p.z, p, 0);
    // A point gets at most one ghost, mirrored across one plane: axis 1 negates x, 2 negates y, 3
    // negates z, and 0 means no ghost. A ghost directly follows its parent in the numbering.
    const int32_t axis = with_ghosts ? sph_ghost_axis(p, symmetry) : 0;
    if (axis == 0) continue;
    const int32_t g = ++n_sph_particles;
    if (pass == 2) write(g, axis == 1 ? -p.x : p.x, axis == 2 ? -p.y : p.y, axis == 3 ? -p.z : p.z, p, k);
  }
}

// Lattice points of a part fill (flagged ones), uniform or graded.
std::vector<SphLatticePoint> part_fill_points(int32_t geometry_entry, const SetCard& c, int32_t grading,
                                              int32_t& dimension) {
  SphSurface surface = sph_part_geometry_surface(geometry_entry);
  std::vector<SphLatticePoint> points;
  if (grading == 0) {
    const SphPartLattice l = fill_part_lattice(surface, sph_node_coordinates(), n_nodes, c.dx, c.dy,
                                               dimension);
    const double h = sph_factor_3d * c.dx, volume = c.dx * c.dx * c.dx;
    for (size_t q = 0; q < l.flags.size(); ++q)
      if (l.flags[q] == -1) points.push_back({l.points[3 * q], l.points[3 * q + 1], l.points[3 * q + 2], h, volume});
    return points;
  }
  const SphPartLattice l = fill_part_lattice_graded(surface, sph_node_coordinates(), n_nodes, c.dx, grading);
  for (size_t q = 0; q < l.flags.size(); ++q) {
    if (l.flags[q] != -1) continue;
    const double* w = &l.spacing[3 * q];
    // In a graded fill each point has its own cell widths. Widths 1, 2 and 1 give a smoothing
    // length of 1.2 * 2 = 2.4 and a volume of 2.
    points.push_back({l.points[3 * q], l.points[3 * q + 1], l.points[3 * q + 2],
                      static_cast<double>(1.2f) * std::max({w[0], w[1], w[2]}), w[0] * w[1] * w[2]});
  }
  return points;
}

// The particles of one set; returns the set's smoothing length (previous_h
// when the set has none).
double generate_set(int32_t pass, int32_t set, const SetCard& c, const SetPhysics& s, int32_t type,
                    const double params[16], int32_t geometry_entry, int32_t grading, bool emitter, double previous_h,
                    SphFluidPassResult& result) {
  const int32_t symmetry[3] = {symmetry_plane_active[0], symmetry_plane_active[1], symmetry_plane_active[2]};
  // Keeps the largest smoothing length over the sets of this pass; it never lowers the value.
  const auto raise = [&](double h) { result.max_smoothing_length = std::max(result.max_smoothing_length, static_cast<float>(h)); };
  switch (type) {
    case geometry_box: {
      SphLattice l;
      if (grading != 0) {
        double h0 = 0.0;
        l = sph_graded_box_lattice(params, c.dx, c.dy, c.dz, symmetry, grading, h0);
        raise(h0);
        // Points of a graded box can differ in smoothing length, so each one takes part in the
        // maximum, while the returned value is the single length of the lattice.
        for (const SphLatticePoint& p : l.points) raise(p.h);
      } else {
        l = sph_box_lattice(params, c.dx, c.dy, c.dz, symmetry);
        raise(l.h);
      }
      result.dimension = l.dimension;
      // Only an ungraded box can hold emitter particles; the other geometries pass false.
      append_particles(l.points, pass, set, s.part, s.rho, true, emitter && grading == 0);
      return l.h;
    }
    case geometry_sphere: {
      bool counts_ok = true;
      const SphLattice l = sph_sphere_lattice(params, params[3], params[4], c.dx, c.dy, c.dz, counts_ok);
      if (!counts_ok && pass == 1) input_error_value(command_sph_fluid, 1, 1, 0, message_invalid_spacing, 0, c.geometry_id);
      result.dimension = 3;
      append_particles(l.points, pass, set, s.part, s.rho, false, false);
      // Returning before raise keeps a set without particles from influencing the maximum, and
      // hands on the length of the set before it.
      if (l.points.empty()) return previous_h;
      raise(l.h);
      return l.h;
    }
    case geometry_pipe: {
      const SphLattice l = sph_pipe_lattice(params, params + 3, params[6], params[7], params[8], params[9], c.dx, c.dy);
      result.dimension = l.dimension;
      append_particles(l.points, pass, set, s.part, s.rho, false, false);
      if (l.points.empty()) return previous_h;
      raise(l.h);
      return l.h;
    }
    case geometry_part: {
      const double h = sph_factor_3d * c.dx;
      raise(h);
      int32_t dimension = 3;
      const std::vector<SphLatticePoint> points = part_fill_points(geometry_entry, c, grading, dimension);
      result.dimension = dimension;
      for (const SphLatticePoint& p : points) raise(p.h);
      append_particles(points, pass, set, s.part, s.rho, true, false);
      // A graded fill is represented by the length of its last point; a uniform or empty one by
      // the length derived from dx.
      return grading != 0 && !points.empty() ? points.back().h : h;
    }
    default:
      result.dimension = 3;
      return previous_h;
  }
}

// A two-dimensional set: a box filled cell-centred in the plane z = 0 (a
// ghost mirrored at y = 0 for each particle closer than 4h with the y
// symmetry plane; the x or z plane stops the run) or a disc or annulus of a
// sphere's centre and radii on a node-centred lattice; any other geometry
// makes no particle. Returns the set's smoothing length (previous_h when
// it made none).
double generate_set_2d(int32_t pass, int32_t set, const SetCard& c, const SetPhysics& s, int32_t type,
                       const double params[16], double previous_h, SphFluidPassResult& result) {
  // Returns the new number in both passes, so a ghost can name its parent, but stops before
  // touching the arrays in pass 1.
  const auto add = [&](double x, double y, double h, double mass, int32_t parent) {
    const int32_t k = ++n_sph_particles;
    if (pass == 1) return k;
    float* p = sa + ip_sph_coord + 4 * int64_t{k - 1};
    p[0] = static_cast<float>(x);
    p[1] = static_cast<float>(y);
    p[2] = 0.0f;
    p[3] = static_cast<float>(h);
    sa[ip_sph_velo + 4 * int64_t{k - 1} + 3] = static_cast<float>(mass);
    sa[ip_sph_density + k - 1] = s.rho;
    ia[ip_sph_part + k - 1] = s.part;
    ia[ip_sph_geo + k - 1] = set;
    ia[ip_sph_ghost + k - 1] = parent;
    return k;
  };
  if (type == geometry_box) {
    const double lx = params[3] - params[0], ly = params[4] - params[1];
    // The cell count is rounded down and the spacing then stretched to fit the box exactly. The
    // 0.01 absorbs rounding: 0.3 / 0.1 evaluates just below 3 and would otherwise give 2 cells. A
    // length of 1 with dx 0.3 gives 3 cells of 0.333. At least one cell is made, which also avoids
    // dividing by zero.
    const int32_t nx = std::max(1, static_cast<int32_t>(lx / c.dx + 0.01));
    const int32_t ny = std::max(1, static_cast<int32_t>(ly / c.dy + 0.01));
    // The mass is per unit thickness, density times cell area, since the plane has no third
    // spacing.
    const double sx = lx / nx, sy = ly / ny, h = 1.6 * std::max(sx, sy), mass = s.rho * sx * sy;
    result.max_smoothing_length = std::max(result.max_smoothing_length, static_cast<float>(h));
    for (int32_t i = 1; i <= nx; ++i) {
      for (int32_t j = 0; j < ny; ++j) {
        const double x = params[0] + (i - 0.5) * sx, y = params[1] + (j + 0.5) * sy;
        const int32_t k = add(x, y, h, mass, 0);
        if (symmetry_plane_active[0] == 1) {
          sph_stop("Error only Y symmetry axis to be defined");
        } else if (symmetry_plane_active[1] == 1 && std::fabs(y) < 4.0 * h) {
          add(x, -y, h, mass, k);
        } else if (symmetry_plane_active[2] == 1) {
          sph_stop("Error only Y symmetry axis to be defined");
        }
      }
    }
    return h;
  }
  if (type != geometry_sphere) return previous_h;
  const double outer = params[3], inner = params[4], rm = std::max(outer, inner), d = 2.0 * rm;
  const int32_t nx = static_cast<int32_t>(d / c.dx + 0.01), ny = static_cast<int32_t>(d / c.dy + 0.01);
  // Nodes sit on both ends of the diameter, so the spacing is d / (n - 1), and fewer than two
  // nodes would divide by zero. A diameter of 2 with dx 0.5 gives 4 nodes spaced 0.667 apart.
  if (nx < 2 || ny < 2) {
    if (pass == 1) input_error_value(command_sph_fluid, 1, 1, 0, message_invalid_spacing, 0, c.geometry_id);
    return previous_h;
  }
  const double sx = d / (nx - 1), sy = d / (ny - 1), h = 1.6 * std::max(sx, sy), mass = s.rho * sx * sy;
  bool kept = false;
  for (int32_t k = 1; k <= nx; ++k) {
    for (int32_t l = 0; l < ny; ++l) {
      const double x = params[0] - rm + (k - 1) * sx, y = params[1] - rm + l * sy;
      const double r = std::hypot(x - params[0], y - params[1]);
      // The small tolerances keep nodes that lie on either circle despite rounding. An inner
      // radius of 0 fills the whole disc.
      if (!(0.999999 * inner <= r && r < 1.000001 * outer)) continue;
      add(x, y, h, mass, 0);
      kept = true;
    }
  }
  if (!kept) return previous_h;
  result.max_smoothing_length = std::max(result.max_smoothing_length, static_cast<float>(h));
  return h;
}

// Sums over all particles, ghosts included, and sets n_sph_ghosts on the way, so it must follow
// the last append. The reported velocities are mass-weighted means, momentum over mass, or 0 when
// there is no mass.
void write_report(const SphFluidPassResult& result) {
  double mass = 0.0, momentum[3] = {0, 0, 0};
  int32_t ghosts = 0;
  for (int32_t k = 0; k < n_sph_particles; ++k) {
    const float* v = sa + ip_sph_velo + 4 * int64_t{k};
    mass += v[3];
    for (int c = 0; c < 3; ++c) momentum[c] += static_cast<double>(v[3]) * v[c];
    if (ia[ip_sph_ghost + k] != 0) ++ghosts;
  }
  n_sph_ghosts = ghosts;
  report_int("[ SMOOTHED PARTICLE HYDRODYNAMICS (SPH) ]", 0, 41, 0);
  report_blank_line();
  report_int(" number of particles created  ", n_sph_particles, 30, 20);
  report_int(" number of ghosts particles   ", n_sph_ghosts, 30, 20);
  report_real(" maximum smoothing length     ", result.max_smoothing_length, 30);
  report_real(" total mass                   ", mass, 30);
  report_real(" initial critical time step   ", sph_time_step, 30);
  const char* labels[3] = {" velocity in x-direction      ", " velocity in y-direction      ",
                           " velocity in z-direction      "};
  for (int c = 0; c < 3; ++c) report_real(labels[c], mass > 0.0 ? momentum[c] / mass : 0.0, 30);
  report_blank_line();
}

}  // namespace

int32_t sph_fluid_int(int32_t n) { return entry_int(command_sph_fluid, 1, n); }
double sph_fluid_real(int32_t n) { return entry_real(command_sph_fluid, 1, n); }

// The code is stored as a real number and cut to an integer; 0, as in an empty field, selects
// formulation 1.
int32_t sph_card_formulation() {
  const int32_t code = static_cast<int32_t>(std::trunc(sph_fluid_real(1)));
  return code == 0 ? 1 : code;
}

// Pass 1 must come first, and pass 2 needs the work arrays in place, because it writes rows and
// particles straight into them. Outside the two-dimensional case, the dimension returned is that
// of the last set generated.
SphFluidPassResult sph_fluid_setup(int32_t pass, bool two_d) {
  SphFluidPassResult result;
  result.formulation = two_d ? 1 : sph_card_formulation();
  if (two_d) result.dimension = 2;
  if (!known_formulation(result.formulation)) sph_stop("SPH formulation type not correctly defined");
  if (pass == 2 && !two_d) ia[ip_sph_idata + sph_idata_contact_mode - 1] = sph_fluid_int(3);
  const double limit = sph_fluid_real(2);
  // A limit below 1e-10, zero and negative included, becomes 1e15 and so has practically no
  // effect.
  const float set_limit = limit < 1e-10 ? 1e15f : static_cast<float>(limit);
  // Both counters restart in each pass so that pass 2 hands out the numbers of pass 1 again. A
  // skipped set still uses up its number, which keeps row k tied to set k on the card.
  n_prop_sets = 0;
  n_sph_particles = 0;
  const int32_t emitter_part = entries_of(command_sph_emitter) > 0 && !two_d ? entry_int(command_sph_emitter, 1, 1) : 0;
  double previous_h = 0.0;
  for (int32_t k = 1; sph_fluid_int(3 + 2 * k - 1) != set_end_marker; ++k) {
    n_prop_sets = k;
    const SetCard c = set_card(k);
    if (c.dx <= 0.0) {
      // Reported once; a set without a spacing makes no particle.
      if (pass == 1) input_error_value(command_sph_fluid, 1, 1 + k, 0, message_invalid_spacing, 0, c.geometry_id);
      continue;
    }
    int32_t geometry_id = c.geometry_id, type = 0, geometry_entry = 0;
    double params[16] = {};
    geometry_find(geometry_id, type, params, 0, &geometry_entry);
    // The set card's second field names the geometry to fill.
    if (geometry_id < 0) input_error_value(command_sph_fluid, 1, 1 + k, 2, message_invalid_geometry, 1, c.geometry_id);
    const SetPhysics s = set_physics(c, result.formulation);
    if (!s.valid) continue;
    if (s.material_type == material_type_fluid && result.formulation == formulation_surface_tension && s.viscosity != 0.0f &&
        pass == 2)
      std::printf(" surface tension defined by viscosity\n");
    int32_t grading = 0;
    if (two_d) {
      // The two-dimensional module runs the Classic formulation whatever
      // the material, and no lattice is graded.
    } else if (s.solid) {
      // The change lasts for the rest of the pass: sets read after a solid one are handled with
      // this formulation too.
      result.formulation = formulation_solid;
    } else {
      grading = static_cast<int32_t>(std::trunc(c.option));
    }
    // Compares user part ids, not the internal number in s.part.
    const bool emitter = emitter_part != 0 && c.part_id == emitter_part;
    if (pass == 2) write_property_row(k, c, s, set_limit, params, emitter);
    const int32_t before = n_sph_particles;
    const double h = two_d ? generate_set_2d(pass, k, c, s, type, params, previous_h, result)
                           : generate_set(pass, k, c, s, type, params, geometry_entry, grading, emitter, previous_h, result);
    previous_h = h;
    // A set that made no particle sets no time step.
    if (n_sph_particles > before && s.bulk > 0.0f && s.rho > 0.0f) {
      // The step is 0.3 h over the sound speed sqrt(bulk / rho), reduced by the viscosity term.
      // With h = 0.012, alpha = 0.1, bulk = 2.25e9 and rho = 1000, the speed is 1500 and dt =
      // 0.0036 / (1.12 * 1500) = 2.14e-6. sph_time_step is only ever lowered here, so its value on
      // entry caps the result.
      const float length = 0.3f * static_cast<float>(h);
      const double dt = length / ((1.0 + static_cast<double>(1.2f) * c.alpha) * std::sqrt(static_cast<double>(s.bulk) / s.rho));
      sph_time_step = std::min(sph_time_step, dt);
    }
    if (pass == 2) prop_slot(k, sph_prop_smoothing_length) = static_cast<float>(h);
  }
  if (pass == 2) {
    if (progress_display == 1) clear_progress_line();
    // Comes after the loop because it needs the highest fluid particle of all sets, their property
    // rows and the ghost links.
    sph_hydrostatic_start();
    ia[ip_sph_idata + sph_idata_particle_count - 1] = n_sph_particles;
    write_report(result);
  }
  return result;
}

int32_t sph_part_fill_estimate(int32_t geometry_entry, double dx) {
  const SphSurface surface = sph_part_geometry_surface(geometry_entry);
  const int64_t count = part_lattice_point_count(surface, sph_node_coordinates(), dx, dx);
  // The count is made in 64 bits and capped, so a very fine spacing yields INT32_MAX instead of a
  // wrapped number.
  return static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
}

// Inverts the set's equation of state: given a pressure, it returns the density that produces it.
// set points at slot 0 of a property row. Without a positive density and bulk modulus there is no
// sound speed to divide by, and rho0 is returned.
float sph_hydrostatic_density(const float* set, float p) {
  const float rho0 = set[sph_prop_rho0];
  if (!(rho0 > 0.0f) || !(set[sph_prop_bulk_modulus] > 0.0f)) return rho0;
  const float c2 = set[sph_prop_bulk_modulus] / rho0;
  const float stiffness = rho0 * c2;
  switch (static_cast<int32_t>(std::floor(set[sph_prop_eos_type]))) {
    case 2: {
      const float a = set[sph_prop_eos_param];
      // Solves p = K * mu + a * mu^2 for the compression mu, taking the root that vanishes with p.
      // With K = 4, a = 1 and p = 5, mu = (-4 + 6) / 2 = 1, and the density doubles. a = 0 would
      // divide by zero, so the linear relation is used.
      const float mu = a == 0.0f ? p / stiffness
                                 : (-stiffness + std::sqrt(stiffness * stiffness + 4.0f * a * p)) / (2.0f * a);
      return rho0 * (1.0f + mu);
    }
    case 3: {
      const float gamma = set[sph_prop_eos_param];
      if (gamma == 0.0f) return rho0;
      // Inverts p = K / gamma * ((rho / rho0)^gamma - 1). With K = 2, gamma = 2 and p = 3 the
      // ratio is sqrt(1 + 3) = 2.
      return rho0 * std::pow(1.0f + gamma * p / stiffness, 1.0f / gamma);
    }
    default:
      // The linear relation: rho0 = 1000 and K = 2.25e9 give c2 = 2.25e6, so a pressure of 9810
      // adds 0.0044 to the density.
      return rho0 + p / c2;
  }
}

// Gives fluid particles the density that matches the weight above them, in three sweeps: find the
// top, set the densities, copy them to the ghosts. Masses and pressures are not changed.
void sph_hydrostatic_start() {
  if (sph_gravity_axis == 0 || sph_gravity_acceleration == 0.0 || n_sph_particles == 0) return;
  const int32_t axis = sph_gravity_axis - 1;
  // Gravity pulls along -axis for a positive acceleration.
  const double up = sph_gravity_acceleration > 0.0 ? 1.0 : -1.0, g = std::abs(sph_gravity_acceleration);
  // Takes an index from 0. Ghosts, particles with a non-zero state and non-fluid sets neither
  // define the surface nor get a new density here.
  const auto fluid_particle = [](int32_t k) {
    if (ia[ip_sph_ghost + k] != 0 || ia[ip_sph_fail + k] != 0) return false;
    const int32_t set = ia[ip_sph_geo + k];
    return set >= 1 && set <= n_prop_sets &&
           static_cast<int32_t>(prop_slot(set, sph_prop_material_type)) == material_type_fluid;
  };
  // Multiplying by up turns the highest point into a maximum for either direction of gravity. If
  // the value is still -1e30 after the sweep, there is no fluid particle and nothing is changed.
  double top = -1e30;
  for (int32_t k = 0; k < n_sph_particles; ++k)
    if (fluid_particle(k)) top = std::max(top, up * sa[ip_sph_coord + 4 * int64_t{k} + axis]);
  if (top == -1e30) return;
  for (int32_t k = 0; k < n_sph_particles; ++k) {
    if (!fluid_particle(k)) continue;
    const float* set = &prop_slot(ia[ip_sph_geo + k], 0);
    // Depth is measured from the highest fluid particle centre, which therefore keeps rho0. With
    // the top at 2, a particle at 0.5, g = 9.81 and rho0 = 1000, the pressure is 1000 * 9.81 * 1.5
    // = 14715. One surface serves all fluid sets, each using its own rho0.
    const double depth = top - up * sa[ip_sph_coord + 4 * int64_t{k} + axis];
    sa[ip_sph_density + k] = sph_hydrostatic_density(set, static_cast<float>(set[sph_prop_rho0] * g * depth));
  }
  // Mirrors take their particle's density.
  for (int32_t k = 0; k < n_sph_particles; ++k) {
    // Parent numbers count from 1, hence the - 1 below. This needs its own sweep after the
    // densities of the real particles are final.
    const int32_t parent = ia[ip_sph_ghost + k];
    if (parent > 0) sa[ip_sph_density + k] = sa[ip_sph_density + parent - 1];
  }
}
