/*
 * Builds a rectangular water basin, with or without a surface wave, as SPH particles and hands it
 * to the device module. The card is read and checked first, then a lattice is derived from the
 * wanted particle count, and the same generator runs twice, to count and to fill. Wave velocities,
 * the contact lists and the removal of particles inside the structure follow, in that order,
 * before the module is created. Gravity must already be set up, because the wave velocities use
 * it. The still water level is z = 0 and the bottom lies at minus the depth.
 */
#include "sph/sph_water_entry_lab.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "database/command_codes.h"
#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "geometry_update/geometry_state.h"
#include "input/transforms.h"
#include "model/sets/set_records.h"
#include "model/setup_support.h"
#include "numerics/curves/curve_table.h"
#include "numerics/curves/evaluator_calls.h"
#include "numerics/unit_systems.h"
#include "report/input_errors.h"
#include "report/output_file_names.h"
#include "report/report_writers.h"
#include "sph/sph_entries.h"
#include "sph/sph_fluid_setup.h"
#include "sph/sph_setup.h"
#include "sph/sph_stops.h"
#include "sph/sph_structure.h"
#include "state/mesh_counts.h"
#include "state/run_control.h"
#include "state/sph_counts.h"

namespace {

constexpr int32_t unit_system_si = 1;
// The codes are positions in the word list of read_lab and also index the names in lab_report, so
// all three must change together.
constexpr int32_t wave_fcn = 3, wave_boussinesq = 4, wave_laitone = 5;
constexpr double rho0 = 1000.0;
// Sampling points per horizontal axis for the water volume; a three-dimensional basin with a wave
// takes a million elevation evaluations.
constexpr int32_t samples = 1000;
// The lattice rounding allowance: 0.01 in single precision.
constexpr double count_allowance = 0.009999999776;
// Cells of the expression evaluator that hold the point's x, y, z.
constexpr int32_t cell_x = 152, cell_y = 153, cell_z = 154;

// Far from the crest cosh overflows to infinity and the result becomes 0, which is the right
// limit.
double sech2(double a) {
  const double c = std::cosh(a);
  return 1.0 / (c * c);
}

// Solitary wave with its full height at the crest. For height 1 and depth 3, k is sqrt(3 / 108) =
// 1/6, so 6 length units from the crest the surface stands at sech2(1), about 0.42.
double boussinesq_eta(const WaterEntryWave& w, double x) {
  const double k = std::sqrt(3.0 * w.height / (4.0 * w.depth * w.depth * w.depth));
  return w.height * sech2(k * (x - w.crest));
}

// Dimensionless distance from the crest, shared by elevation and velocity so that both follow the
// same profile. For height 1 and depth 3 it is (x - crest) / 3 * 0.5 * 0.7917.
double laitone_theta(const WaterEntryWave& w, double x) {
  const double h = w.height, d = w.depth;
  return (x - w.crest) / d * std::sqrt(3.0 * h / (4.0 * d)) * (1.0 - 5.0 * h / (8.0 * d));
}

// A function record's value at the point (a tabulated curve at abscissa 0).
double function_at(int32_t record, double x, double y, double z) {
  // Record 0 stands for a function that was not given and counts as zero. The evaluator takes the
  // point from shared cells, so these must be set before each evaluation.
  if (record == 0) return 0.0;
  set_variable_cell(cell_x, x);
  set_variable_cell(cell_y, y);
  set_variable_cell(cell_z, z);
  double value = 0.0;
  load_curve(record, 0.0, value);
  return value;
}

// Lattice points along an extent e at the estimate j: trunc(e / j + 0.01),
// at least `least` (and a count a non-finite quotient cannot spoil).
int32_t lattice_count(double extent, double j, int32_t least) {
  const double q = extent / j + count_allowance;
  // The negated test also catches a NaN quotient, and the cap at 1e8 keeps an infinite one within
  // the range of the cast. The allowance lifts a quotient such as 19.9999 to 20 before truncation.
  if (!(q >= least)) return least;
  return static_cast<int32_t>(std::min(q, 1.0e8));
}

struct Lab {
  int32_t entity_type = 0, entity_id = 0;
  double length = 0.0, width = 0.0, depth = 0.0, vmax = 0.0;
  bool vmax_given = false;
  int32_t target = 0;
  int32_t faces[6] = {};
  int32_t function_ids[4] = {};
  WaterEntryWave wave;
};

[[noreturn]] void lab_stop(const char* message) { sph_stop(message, command_sph_water_entry_lab); }

// Besides filling the struct, this resets sph_time_step, so it has to run before the particles are
// generated.
Lab read_lab() {
  Lab lab;
  if (model_unit_system == 0) input_error(command_sph_water_entry_lab, 0, 0, 0, message_unit_system_required, 1);
  // The density of 1000 and the speed limits below are fixed numbers in SI units, so another unit
  // system would give wrong water.
  if (model_unit_system != unit_system_si) input_error(command_sph_water_entry_lab, 0, 0, 0, message_invalid_unit_system, 1);
  lab.entity_type = entry_int(command_sph_water_entry_lab, 1, 1);
  lab.entity_id = entry_int(command_sph_water_entry_lab, 1, 2);
  for (int k = 0; k < 6; ++k) lab.faces[k] = entry_int(command_sph_water_entry_lab, 1, 3 + k);
  lab.length = entry_real(command_sph_water_entry_lab, 1, 1);
  lab.width = entry_real(command_sph_water_entry_lab, 1, 2);
  lab.depth = entry_real(command_sph_water_entry_lab, 1, 3);
  lab.target = round_half_away(entry_real(command_sph_water_entry_lab, 1, 4));
  const double vmax = entry_real(command_sph_water_entry_lab, 1, 5);
  lab.vmax_given = vmax != 0.0;
  // No entry means 25, and larger entries are cut to 150: an entry of 200 gives 150. Since the
  // sound speed is ten times this value, it also governs the stable step.
  lab.vmax = std::min(lab.vmax_given ? vmax : 25.0, 150.0);
  // A huge start value, so that the minimum taken in lab_particles yields the lab's own step.
  sph_time_step = 1e20;
  const std::string_view text = entry_text(command_sph_water_entry_lab, 1, 1, 10);
  WaterEntryWave& w = lab.wave;
  if (!text.empty() && text[0] != ' ') {
    w.code = match_leading_word(text, {"STOKES    ", "AIRY      ", "fcn       ", "BOUSSINESQ", "LAITONE   "});
    if (w.code == 0) input_error(command_sph_water_entry_lab, 1, 3, 0, message_wave_type, 1);
  }
  double parameters[4];
  // The same four fields have two meanings: function IDs for the fcn wave, otherwise height and
  // crest position in the first two.
  for (int k = 0; k < 4; ++k) parameters[k] = entry_real(command_sph_water_entry_lab, 1, 6 + k);
  if (w.code == wave_fcn) {
    for (int k = 0; k < 4; ++k) {
      lab.function_ids[k] = round_half_away(parameters[k]);
      // An ID of 0 is allowed and makes that velocity component, or the water level, zero.
      if (lab.function_ids[k] == 0) continue;
      w.functions[k] = curve_u2i(lab.function_ids[k], 0);
      if (w.functions[k] == 0) input_error(command_sph_water_entry_lab, 1, 3, 0, message_invalid_curve, 1);
    }
  } else {
    w.height = parameters[0];
    w.crest = parameters[1];
  }
  // A width of exactly 0 passes, because it selects the two-dimensional basin.
  if (lab.length <= 0.0 || lab.width < 0.0 || lab.depth <= 0.0) input_error(command_sph_water_entry_lab, 1, 1, 0, message_basin, 1);
  // A solitary wave without height has no surface slope to differentiate
  // (Boussinesq) or a root of a negative number (Laitone).
  if (w.code == wave_boussinesq && !(w.height > 0.0))
    lab_stop(" Error: the wave height of a BOUSSINESQ wave must be positive");
  // Zero height is accepted here, as it gives a flat surface without any division by the height.
  // The negated comparison also stops on a NaN.
  if (w.code == wave_laitone && !(w.height >= 0.0))
    lab_stop(" Error: the wave height of a LAITONE wave must not be negative");
  // The elevation formulas and the lattice read the depth from the wave, so it must be set even
  // for still water.
  w.depth = lab.depth;
  return lab;
}

// Gravity may be absent or along z. Its value must not be negative: add_gravity subtracts m g, so
// a positive value pulls down, and the wave velocities take the square root of it.
void check_gravity() {
  if (sph_gravity_axis != 0 && sph_gravity_axis != 3) input_error(command_load_gravity, 1, 1, 0, message_gravity_axis, 1);
  if (sph_gravity_acceleration < 0.0) input_error(command_load_gravity, 1, 1, 0, message_gravity_sign, 1);
}

// Generator: pass 1 counts, pass 2 writes the property set, the particles,
// the stable step and the report.
void lab_particles(const Lab& lab, const WaterEntryLattice& g, int32_t pass) {
  // The counter restarts in each pass because it doubles as the write position; both passes must
  // therefore accept the same points.
  n_sph_particles = 0;
  n_prop_sets = 1;
  // A sound speed of ten times the top flow speed keeps density changes near one percent. With
  // vmax 25 it is 250, and the bulk modulus becomes 1000 * 250 * 250 = 6.25e7.
  const double c0 = 10.0 * lab.vmax;
  // In two dimensions dy is 1, so this is the mass per unit width.
  const double mass = rho0 * g.dx * g.dy * g.dz;
  if (pass == 2) {
    float* prop = sa + ip_sph_prop;
    std::fill_n(prop, sph_prop_width, 0.0f);
    prop[sph_prop_rho0] = static_cast<float>(rho0);
    prop[sph_prop_bulk_modulus] = static_cast<float>(rho0 * c0 * c0);
    prop[sph_prop_pressure_cutoff] = -1e20f;
    prop[sph_prop_visc_alpha] = 0.03f;
    prop[sph_prop_smoothing_length] = g.h;
    // The lab's row keeps its sound speed in the set-limit slot, the basin
    // box in the equation-of-state slots and its six wall flags from the
    // detonation-velocity slot on.
    prop[sph_prop_set_limit] = static_cast<float>(c0);
    // Lower corner first, then upper corner, with the top at the still water level.
    const double basin[6] = {-lab.length / 2, -lab.width / 2, -lab.depth, lab.length / 2, lab.width / 2, 0.0};
    for (int k = 0; k < 6; ++k) prop[sph_prop_eos_param + k] = static_cast<float>(basin[k]);
    for (int k = 0; k < 6; ++k)
      prop[sph_prop_detonation_velocity + k] = static_cast<float>(lab.faces[k]);
  }
  // One past the model's last part, so sph_particle_part_id returns 0 for these particles.
  const int32_t part = n_parts + 1;
  for (int32_t i = 1; i <= g.nx; ++i) {
    // Two-dimensional points sit at cell centres, three-dimensional ones run from wall to wall.
    // For length 10 and nx 5 that gives -4, -2, 0, 2, 4 with dx 2, against -5, -2.5, 0, 2.5, 5
    // with dx 2.5.
    const double x = g.two_d ? -lab.length / 2 + g.dx / 2 + (i - 1) * g.dx : -lab.length / 2 + (i - 1) * g.dx;
    for (int32_t j = 1; j <= g.ny; ++j) {
      const double y = g.two_d ? 0.0 : -lab.width / 2 + (j - 1) * g.dy;
      const double eta = wave_elevation(lab.wave, x, y);
      for (int32_t k = 1; k <= g.nz; ++k) {
        const double z = g.two_d ? -lab.depth + g.dz / 2 + (k - 1) * g.dz : -lab.depth + (k - 1) * g.dz;
        // The lattice reaches up to the highest surface point, so columns under a lower surface
        // lose their upper points. This is why the particle count is known only after a full pass.
        // A NaN elevation drops the whole column.
        if (!(z <= eta)) continue;
        const int32_t p = n_sph_particles++;
        if (pass == 1) continue;
        float* c = sa + ip_sph_coord + 4 * int64_t{p};
        c[0] = static_cast<float>(x);
        c[1] = static_cast<float>(y);
        c[2] = static_cast<float>(z);
        c[3] = g.h;
        float* v = sa + ip_sph_velo + 4 * int64_t{p};
        v[0] = v[1] = v[2] = 0.0f;
        v[3] = static_cast<float>(mass);
        sa[ip_sph_density + p] = static_cast<float>(rho0);
        sa[ip_sph_pres + p] = 0.0f;
        ia[ip_sph_part + p] = part;
        ia[ip_sph_geo + p] = 1;
        ia[ip_sph_ghost + p] = 0;
      }
    }
  }
  if (pass == 1) return;
  // The step limit grows with the smoothing length and falls with the sound speed: h 0.13 and c0
  // 250 give 0.039 / 259, about 1.5e-4.
  sph_time_step = std::min(sph_time_step, 0.3 * g.h / (1.036 * c0));
  ia[ip_sph_idata + sph_idata_particle_count - 1] = n_sph_particles;
  n_sph_ghosts = 0;
}

void lab_report(const Lab& lab, const WaterEntryLattice& g) {
  double total = 0.0, momentum[3] = {};
  for (int32_t p = 0; p < n_sph_particles; ++p) {
    const float* v = sa + ip_sph_velo + 4 * int64_t{p};
    total += v[3];
    for (int c = 0; c < 3; ++c) momentum[c] += static_cast<double>(v[3]) * v[c];
  }
  report_int("[ WATER ENTRY LAB (SPH) ]", 0, 25, 0);
  report_blank_line();
  report_int("  Number of particles         ", n_sph_particles, 30, 20);
  report_real("  Maximum smoothing length    ", g.h, 30);
  report_real("  Total mass                  ", total, 30);
  report_real("  Initial critical time step  ", sph_time_step, 30);
  const char* labels[3] = {"  Velocity in x-direction     ", "  Velocity in y-direction     ",
                           "  Velocity in z-direction     "};
  // The guard avoids a division by zero when the lattice gave no particles.
  for (int c = 0; c < 3; ++c) report_real(labels[c], total > 0.0 ? momentum[c] / total : 0.0, 30);
  const char* names[6] = {"-none-", "Stokes", "Airy", "function", "Boussinesq", "Laitone"};
  report_text("  Wave type                   ", names[lab.wave.code], 30);
  if (lab.wave.code == wave_fcn) {
    const char* f[4] = {"  x-velocity (function ID)    ", "  y-velocity (function ID)    ",
                        "  z-velocity (function ID)    ", "  Water level (function ID)   "};
    for (int k = 0; k < 4; ++k) report_int(f[k], lab.function_ids[k], 30, 10);
  } else if (lab.wave.code == wave_laitone) {
    report_real("  Wave height (H)             ", lab.wave.height, 30);
    report_real("  Wave offset (x0)            ", lab.wave.crest, 30);
  }
  report_blank_line();
}

// The parts the water meets: a part (6) or the parts of a part set (7).
void lab_contact_lists(const Lab& lab, int32_t pass, int32_t& nodes, int32_t& faces) {
  std::vector<char> listed(static_cast<size_t>(std::max(n_parts, 0)) + 1, 0);
  int32_t parts = 0;
  // Skips parts without an internal index and counts a repeated part once.
  const auto list = [&](int32_t p) {
    if (p > 0 && listed[static_cast<size_t>(p)] == 0) {
      listed[static_cast<size_t>(p)] = 1;
      ++parts;
    }
  };
  if (lab.entity_type == 6) {
    const int32_t p = part_u2i(lab.entity_id, 0);
    if (p <= 0) input_error(command_sph_water_entry_lab, 1, 1, 0, message_invalid_part, 1);
    list(p);
  } else if (lab.entity_type == 7) {
    std::vector<int32_t> ids(static_cast<size_t>(std::max(n_parts, 1)), 0);
    int32_t count = 0, id = lab.entity_id;
    part_set_parts(ids, count, id, 0);
    // The set's ID is passed by reference and comes back as -1 when the set cannot be used.
    if (id == -1) input_error(command_sph_water_entry_lab, 1, 1, 0, message_invalid_part_set, 1);
    for (int32_t k = 0; k < count; ++k) list(part_u2i(ids[static_cast<size_t>(k)], 0));
  } else if (lab.entity_type != 0) {
    input_error(command_sph_water_entry_lab, 1, 1, 0, message_invalid_entity_type, 1);
  }
  // Twice the stable step is the contact time scale, so the second generator pass must have set
  // sph_time_step before.
  sph_contact_lists_of_parts(pass, listed, parts, static_cast<float>(2.0 * sph_time_step), nodes, faces);
}

}  // namespace

double wave_elevation(const WaterEntryWave& w, double x, double y) {
  switch (w.code) {
    case wave_fcn: return function_at(w.functions[3], x, y, 0.0);
    case wave_boussinesq: return boussinesq_eta(w, x);
    case wave_laitone: {
      const double s = sech2(laitone_theta(w, x));
      // At the crest s is 1 and the correction vanishes, leaving the full height. With height 1,
      // depth 3 and s 0.5 the result is 0.5 * (1 - 0.125) = 0.4375.
      return s * (w.height - (1.0 - s) * 3.0 * w.height * w.height / (4.0 * w.depth));
    }
    default: return 0.0;
  }
}

// big_z is the height above the bottom. Both solitary waves scale the vertical velocity with it,
// so no water crosses the bottom; codes without a branch keep zero velocity.
void wave_velocity(const WaterEntryWave& w, double x, double y, double z, double velocity[3]) {
  velocity[0] = velocity[1] = velocity[2] = 0.0;
  const double g = w.gravity, d = w.depth, big_z = z + d;
  if (w.code == wave_fcn) {
    for (int k = 0; k < 3; ++k) velocity[k] = function_at(w.functions[k], x, y, z);
  } else if (w.code == wave_boussinesq) {
    // The surface slopes come from central differences with a spacing of one percent of the wave
    // height, which is why a height of zero is refused in read_lab. e1, e2 and e3 are the first,
    // second and third derivatives; the third needs points two spacings away.
    const double delta = 0.01 * w.height;
    const auto eta = [&](double at) { return boussinesq_eta(w, at); };
    const double e = eta(x), ep = eta(x + delta), em = eta(x - delta);
    const double e1 = (ep - em) / (2.0 * delta);
    const double e2 = (ep - 2.0 * e + em) / (delta * delta);
    const double e3 = (eta(x + 2 * delta) - 2.0 * ep + 2.0 * em - eta(x - 2 * delta)) / (2.0 * delta * delta * delta);
    const double root = std::sqrt(g / d);
    velocity[0] = root * (e - e * e / (4.0 * d) + (d * d / 3.0 - big_z * big_z / 2.0) * e2);
    velocity[2] = -big_z * root * ((1.0 - e / (2.0 * d)) * e1 + (d * d - big_z * big_z / 2.0) / 3.0 * e3);
  } else if (w.code == wave_laitone) {
    const double eps = w.height / d, theta = laitone_theta(w, x), s = sech2(theta), t = std::tanh(theta);
    const double zeta = big_z / d;
    velocity[0] = eps * s * std::sqrt(g * d) * (1.0 + eps * (0.25 - 1.5 * zeta * zeta + (2.25 * zeta * zeta - 1.0) * s));
    // The tanh factor changes sign at the crest, so the vertical velocity is zero there and
    // opposite on the two sides.
    velocity[2] = std::sqrt(3.0 * g * d) * std::pow(eps, 1.5) * s * t * zeta *
                  (1.0 + eps * (-0.375 - 0.5 * zeta * zeta + (1.5 * zeta * zeta - 2.0) * s));
  }
}

// Finds the spacing that spreads the water over about target particles. In two dimensions, length
// 10, depth 2 and target 2000 give an area of 20 and an estimate of sqrt(0.01) = 0.1, hence 100 by
// 20 points and h 0.16.
WaterEntryLattice water_entry_lattice(const WaterEntryWave& w, double length, double width, int32_t target) {
  WaterEntryLattice g;
  g.two_d = width == 0.0;
  const double d = w.depth;
  double amount = 0.0, top = 0.0;
  if (w.code == 0) {
    amount = g.two_d ? d * length : d * width * length;
  } else {
    // Starts far below any surface, so the maximum is right even if the water stays under z = 0
    // everywhere.
    top = -1e300;
    const double sx = length / samples, sy = width / samples;
    for (int32_t i = 1; i <= samples; ++i) {
      // Midpoint rule: each sample stands for a strip or cell of water from the bottom to the
      // surface at its centre.
      const double x = (i - 0.5) * sx - length / 2;
      for (int32_t j = 1; j <= (g.two_d ? 1 : samples); ++j) {
        const double y = g.two_d ? 0.0 : (j - 0.5) * sy - width / 2;
        const double eta = wave_elevation(w, x, y);
        amount += (eta + d) * sx * (g.two_d ? 1.0 : sy);
        top = std::max(top, eta);
      }
    }
  }
  g.surface_max = top;
  // A target of 0 makes the estimate infinite, and the counts then fall back to their minimum.
  const double j = g.two_d ? std::sqrt(amount / target) : std::cbrt(amount / target);
  // Three dimensions span the basin edge to edge: two points per axis at
  // least, so that no spacing divides by zero.
  const int32_t least = g.two_d ? 1 : 2;
  g.nx = lattice_count(length, j, least);
  g.nz = lattice_count(top + d, j, least);
  if (g.two_d) {
    g.dx = length / g.nx;
    g.dz = (top + d) / g.nz;
    g.dy = 1.0;
    g.h = static_cast<float>(1.6 * std::max(g.dx, g.dz));
  } else {
    g.ny = lattice_count(width, j, least);
    // Points on both walls leave one interval fewer than points. Length 4, width 2, depth 1 and
    // target 8000 give 40 by 20 by 10 points, and the largest spacing, dz = 1/9, sets h to about
    // 0.144.
    g.dx = length / (g.nx - 1);
    g.dy = width / (g.ny - 1);
    g.dz = (top + d) / (g.nz - 1);
    g.h = static_cast<float>(1.3 * std::max({g.dx, g.dy, g.dz}));
  }
  return g;
}

void sph_water_entry_lab_setup() {
  Lab lab = read_lab();
  lab.wave.gravity = sph_gravity_acceleration;
  check_gravity();
  const WaterEntryLattice g = water_entry_lattice(lab.wave, lab.length, lab.width, lab.target);
  lab_particles(lab, g, 1);
  // Kept aside because the second pass resets the counter; the segments must be sized between the
  // passes.
  const int64_t n = n_sph_particles;
  sph_size_particle_segments(n);
  lab_particles(lab, g, 2);
  if (n_sph_particles != n) sph_stop("Error: the SPH set-up passes disagree on the particle count", command_sph_water_entry_lab);
  lab_report(lab, g);
  for (int32_t p = 0; p < n_sph_particles; ++p) {
    float* v = sa + ip_sph_velo + 4 * int64_t{p};
    const float* x = sa + ip_sph_coord + 4 * int64_t{p};
    double u[3];
    // Evaluated at the stored single-precision position, while the speed check below uses the
    // unrounded result.
    wave_velocity(lab.wave, x[0], x[1], x[2], u);
    for (int c = 0; c < 3; ++c) v[c] = static_cast<float>(u[c]);
    // A non-finite speed fails the test as well.
    if (!(std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]) <= lab.vmax))
      input_error(command_sph_water_entry_lab, 1, 1, 0, message_vmax, 1);
  }
  // The cap follows only from a speed the user entered; the default of 25 leaves it at 1e20, in
  // effect no cap. With vmax 10 and h 0.2 it is 1000 * 100 / 0.02 = 5e6.
  sa[ip_sph_rdata + sph_rdata_contact_stiffness_cap - 1] =
      lab.vmax_given ? static_cast<float>(rho0 * lab.vmax * lab.vmax / (0.1 * g.h)) : 1e20f;
  int32_t nodes = 0, faces = 0;
  lab_contact_lists(lab, 1, nodes, faces);
  sph_size_contact_segments(n, nodes, faces);
  lab_contact_lists(lab, 2, nodes, faces);
  // Reads the lists of the second contact pass, and must precede the create call, which takes the
  // reduced particle count.
  sph_remove_particles_inside_structure();
  water_entry_lab_on = 1;
  // If the structure swallowed all the water no module is created, and sph_step returns at once
  // for zero particles.
  if (n_sph_particles == 0) return;
  ia[ip_sph_idata + sph_idata_cell_count - 1] = -1;
  ia[ip_sph_idata + sph_idata_dimension - 1] = g.two_d ? 2 : 3;
  ia[ip_sph_idata + sph_idata_formulation - 1] = 4;
  ia[ip_sph_idata + sph_idata_symmetry_plane - 1] = 0;
  sa[ip_sph_rdata + sph_rdata_smoothing_length - 1] = g.h;
  // A pure check of the deck ends here, with particles, lists and report done but nothing created
  // on the device.
  if (check_mode_flags[9] != 0) return;
  const std::string folder = output_file_names.error_file.substr(0, static_cast<size_t>(output_folder_length));
  // The create entry takes addresses, so these values need variables of their own.
  int32_t restart = 0, cells = -1, particles = n_sph_particles, dimension = g.two_d ? 2 : 3, formulation = 4,
          plane = 0, sets = 1;
  float support = 2.0f * g.h;
  sph_water_entry_lab_create(folder.c_str(), sa + ip_sph_coord, sa + ip_sph_velo, sa + ip_sph_density,
                             sa + ip_sph_pres, sa + ip_sph_prop, ia + ip_sph_ghost, ia + ip_sph_fail,
                             ia + ip_sph_geo, sa + ip_sph_eint, &sets, &restart, &cells, &particles, &support,
                             &dimension, &formulation, &plane);
}
