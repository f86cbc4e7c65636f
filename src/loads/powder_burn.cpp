/*
 * Burns solid powder grains into gas particles and moves the grains as rigid bodies. Set-up has
 * two passes: the first finds and counts the grains, the second stores their lists, particle
 * ranges and ignition data. During the run, powder_burn_step has two phases: burning derives
 * surface temperatures, releases particles for the solid mass lost and recedes the surface; the
 * other moves the grains and takes the work done from the gas energy. The phases meet in the grain
 * records and the ip_sburn arrays, where values left by one call, such as the pressure and the
 * released count, feed the next.
 */
#include "loads/powder_burn.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "database/element_families.h"
#include "database/element_queries.h"
#include "database/element_relations.h"
#include "database/face_queries.h"
#include "database/history_access.h"
#include "database/identifier_maps.h"
#include "database/integration_point_state.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/point_accessors.h"
#include "database/segment_room.h"
#include "database/work_arrays.h"
#include "loads/load_setup_support.h"
#include "loads/vec3.h"
#include "materials/mat_powder_burn.h"
#include "materials/material_common.h"
#include "model/run_controls.h"
#include "model/setup_support.h"
#include "numerics/curves/curve_table.h"
#include "numerics/curves/record_text.h"
#include "state/energy_terms.h"
#include "state/expression_state.h"
#include "state/family_codes.h"
#include "state/material_type_codes.h"
#include "state/mesh_counts.h"
#include "maths/tensor_algebra.h"
#include "database/element_topology.h"
#include "report/exponent_field.h"
#include "report/output_units.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/run_control.h"
#include "state/step_state.h"

namespace {

constexpr int32_t max_gas_cells = 10000;
constexpr double four_pi = 12.566370614359172;

using namespace vec3;

// Grain and field numbers are 1-based. Integer field 1 is the material, 2 and 3 are the first and
// last particle, 4 is the number of particles released so far and 5 the ignition flag.
int32_t& igrain(int32_t g, int32_t field) { return ia[ip_sburn_igrain + grain_record_width * int64_t{g - 1} + field - 1]; }
// Real fields: 1 solid mass still accounted for, 3 mass of one particle, 4 smoothed pressure, 5
// and 6 the earlier and current totals behind that pressure, 7 e0, 8 nodal mass, 9 ignition
// temperature, 10 gas temperature, 11 to 13 velocity, 14 to 16 angular velocity, 17 to 19 centre.
double& rgrain(int32_t g, int32_t field) { return ra[ip_sburn_rgrain + grain_record_width * int64_t{g - 1} + field - 1]; }
int32_t grain_count() { return ia[ip_sburn_idata]; }
// The visitor gets the node and its list position p. Arrays kept per list position, such as
// ip_sburn_impulse, must be indexed with p and not with the node.
template <class Visit>
void for_each_grain_node(int32_t g, Visit visit) {
  for (int32_t p = ia[ip_sburn_ptr_node + g - 1]; p < ia[ip_sburn_ptr_node + g]; ++p) visit(ia[ip_sburn_node + p - 1], p);
}
// Elements are stored as pairs of index and family, hence the stride of 2.
template <class Visit>
void for_each_grain_element(int32_t g, Visit visit) {
  for (int32_t p = ia[ip_sburn_ptr_element + g - 1]; p < ia[ip_sburn_ptr_element + g]; ++p) {
    int32_t element = ia[ip_sburn_element + 2 * int64_t{p - 1}];
    int32_t family = ia[ip_sburn_element + 2 * int64_t{p - 1} + 1];
    visit(element, family);
  }
}

// The grains as the set-up finds them.
struct Grain {
  int32_t material = 0;
  double mass = 0.0;
  std::vector<std::pair<int32_t, int32_t>> elements;  // (index, family)
  std::vector<int32_t> nodes;
};

// Grains are found by flooding: a powder node not yet in a grain seeds a new one, and the queue
// spreads through solid elements to further powder nodes until none is left. Both set-up passes
// call this, so the result must depend on the mesh alone; otherwise the counts of pass 1 would not
// match the data stored in pass 2.
std::vector<Grain> find_grains() {
  const size_t n = static_cast<size_t>(std::max(n_nodes, 0));
  std::vector<int32_t> node_material(n, 0), node_grain(n, 0);
  for (int32_t family = first_solid_family; family <= last_solid_family; ++family) {
    for (int32_t e = 1; e <= element_count[family]; ++e) {
      if (element_material_type(e, family) != material_type_powder_burn) continue;
      int32_t nodes[max_element_nodes];
      int32_t element = e, f = family;
      ELEMENT_NODES(&element, &f, nodes);
      for (int32_t k = 0; k < nodes_per_element[family]; ++k) {
        // Zero marks a node outside the powder. A node shared by powder elements of different
        // materials keeps the one written last.
        if (nodes[k] > 0) node_material[static_cast<size_t>(nodes[k] - 1)] = element_material(e, family);
      }
    }
  }
  std::vector<Grain> grains;
  // The marks are indexed by family code, so the solid family codes must stay below 10.
  std::vector<std::vector<int32_t>> element_taken(10);
  for (int32_t family = first_solid_family; family <= last_solid_family; ++family) element_taken[static_cast<size_t>(family)].assign(static_cast<size_t>(element_count[family]), 0);
  for (int32_t seed = 1; seed <= n_nodes; ++seed) {
    if (node_material[static_cast<size_t>(seed - 1)] == 0 || node_grain[static_cast<size_t>(seed - 1)] != 0) continue;
    Grain grain;
    const int32_t g = static_cast<int32_t>(grains.size()) + 1;
    grain.material = node_material[static_cast<size_t>(seed - 1)];
    std::vector<int32_t> queue = {seed};
    node_grain[static_cast<size_t>(seed - 1)] = g;
    grain.mass += ra[ip_node_mass + seed - 1];
    for (size_t q = 0; q < queue.size(); ++q) {
      const int32_t node = queue[q];
      for (int32_t p = ia[ip_node_ccon1 + node - 1]; p < ia[ip_node_ccon1 + node]; ++p) {
        int32_t element = ia[ip_node_ccon2 + 2 * int64_t{p - 1}];
        int32_t family = ia[ip_node_ccon2 + 2 * int64_t{p - 1} + 1];
        if (!is_solid_family(family)) continue;
        // The same element turns up from several of its nodes; the mark lets it enter the list
        // once.
        int32_t& taken = element_taken[static_cast<size_t>(family)][static_cast<size_t>(element - 1)];
        if (taken == 0) {
          taken = g;
          grain.elements.emplace_back(element, family);
        }
        int32_t nodes[max_element_nodes];
        ELEMENT_NODES(&element, &family, nodes);
        for (int32_t k = 0; k < nodes_per_element[family]; ++k) {
          const int32_t m = nodes[k];
          if (m <= 0 || node_material[static_cast<size_t>(m - 1)] == 0 || node_grain[static_cast<size_t>(m - 1)] != 0) continue;
          // Marking the node before it is queued ensures that its mass is added once and that the
          // flood ends.
          node_grain[static_cast<size_t>(m - 1)] = g;
          grain.mass += ra[ip_node_mass + m - 1];
          queue.push_back(m);
        }
      }
    }
    // Sorting by these numbers makes the element order independent of the path the flood took.
    std::sort(grain.elements.begin(), grain.elements.end(), [](const auto& a, const auto& b) {
      return solid_element_i2u(a.first, a.second) < solid_element_i2u(b.first, b.second);
    });
    std::vector<char> in_grain(n, 0);
    for (auto [element, family] : grain.elements) {
      int32_t nodes[max_element_nodes];
      ELEMENT_NODES(&element, &family, nodes);
      for (int32_t k = 0; k < nodes_per_element[family]; ++k) {
        if (nodes[k] > 0) in_grain[static_cast<size_t>(nodes[k] - 1)] = 1;
      }
    }
    // Scanning the flags in node order gives an ascending list without duplicates.
    for (int32_t node = 1; node <= n_nodes; ++node) {
      if (in_grain[static_cast<size_t>(node - 1)] != 0) grain.nodes.push_back(node);
    }
    grains.push_back(std::move(grain));
  }
  return grains;
}

// A row holds a centre (values 1 to 3), a radius (4) and a temperature (5). One node strictly
// inside the radius ignites the whole grain, and where two rows reach the same grain the later one
// sets its temperature. The node lists and the grain count must be stored already, so this runs
// after powder_burn_setup in pass 2.
void ignition_points() {
  const int32_t code = command_powder_burn;
  const int64_t rows = stored_reals(code) / 8;
  for (int64_t row = 0; row < rows; ++row) {
    const double* v = &ra[ip_rkey[code] + 8 * row];
    // A first value of -1e20 marks the end of the filled rows.
    if (v[0] == -1e20) break;
    const Vec centre = {v[0], v[1], v[2]};
    for (int32_t g = 1; g <= grain_count(); ++g) {
      bool reached = false;
      for_each_grain_node(g, [&](int32_t node, int32_t) {
        const Vec x = read3(ip_node_coord, node);
        const Vec d = {x[0] - centre[0], x[1] - centre[1], x[2] - centre[2]};
        reached = reached || std::sqrt(dot(d, d)) < v[3];
      });
      if (!reached) continue;
      igrain(g, 5) = 1;
      rgrain(g, 9) = v[4];
    }
  }
}

// A uniform grid over a box with at most `limit` cells; a box without
// volume is one cell along its flat axes.
struct Grid {
  double low[3], edge[3];
  int32_t cells[3];
  int32_t cell(const Vec& x) const {
    int32_t index[3];
    for (int c = 0; c < 3; ++c) {
      const double k = std::floor((x[c] - low[c]) / edge[c]);
      // A point outside the box gives -1, and so does one exactly on an upper face. The negated
      // test also catches NaN, which must not reach the integer cast.
      if (!(k >= 0.0) || k >= cells[c]) return -1;
      index[c] = static_cast<int32_t>(k);
    }
    return index[0] + cells[0] * (index[1] + cells[1] * index[2]);
  }
  int32_t total() const { return cells[0] * cells[1] * cells[2]; }
};

// Cubes of edge d would fill the box with limit cells: a 10 x 5 x 2 box with limit 100 has d = 1
// and gets 10, 5 and 2 cells. limit must be at least 1, or a count could drop to zero and spoil
// the edge division.
Grid make_grid(const double low[3], const double high[3], int32_t limit) {
  Grid grid;
  double extent[3];
  for (int c = 0; c < 3; ++c) {
    grid.low[c] = low[c];
    extent[c] = high[c] - low[c];
  }
  const double d = std::cbrt(extent[0] * extent[1] * extent[2] / limit);
  for (int c = 0; c < 3; ++c) grid.cells[c] = d > 0.0 ? std::max(1, static_cast<int32_t>(std::floor(extent[c] / d))) : 1;
  // Raising a thin axis to one cell can overshoot the limit: a 100 x 1 x 0.001 box with limit 10
  // starts at 464, 4 and 1 cells. The largest counts shrink step by step, equal ones together,
  // down to 3, 3 and 1.
  while (grid.total() > limit) {
    const int32_t top = std::max({grid.cells[0], grid.cells[1], grid.cells[2]});
    for (int32_t& count : grid.cells) {
      if (count == top) count -= 1;
    }
  }
  for (int c = 0; c < 3; ++c) grid.edge[c] = extent[c] > 0.0 ? extent[c] / grid.cells[c] : 1.0;
  if (!(d > 0.0)) {
    // The flat axes keep their single cell around the box.
    for (int c = 0; c < 3; ++c) {
      if (!(extent[c] > 0.0)) grid.low[c] -= 0.5;
    }
  }
  return grid;
}

// The gas side of a grain: temperatures are sampled at these nodes, and they span the grid box.
bool outer_not_free(int32_t node) { return ia[ip_node_ext + node - 1] != 0 && ia[ip_node_free + node - 1] == 0; }

void write_slowburn_rows() {
  std::FILE* file = output_units[slowburn_unit].file;
  if (file == nullptr) return;
  for (int32_t g = 1; g <= grain_count(); ++g) {
    std::string line = exponent_field(sim_time, 13, 6) + pad_left(integer_text(g, 10), 10);
    line += exponent_field(rgrain(g, 1), 13, 5) + exponent_field(rgrain(g, 4), 13, 5) + exponent_field(0.0, 13, 5);
    line += '\n';
    std::fputs(line.c_str(), file);
  }
}

}  // namespace

// Ranges are 1-based, inclusive and consecutive, and the last grain takes whatever is left, so
// rounding loses no particle. Masses 998, 1 and 1 with 10 particles: the first grain is due
// floor(9.98) = 9 but is cut to 8 to leave one for each later grain, which gives 1 to 8, 9 and 10.
// This needs at least as many particles as grains, which init_powder_burn checks in pass 1.
void powder_particle_shares(const std::vector<double>& masses, int32_t particles, std::vector<int32_t>& first,
                            std::vector<int32_t>& last) {
  const int32_t grains = static_cast<int32_t>(masses.size());
  first.assign(masses.size(), 0);
  last.assign(masses.size(), 0);
  double total = 0.0;
  for (const double m : masses) total += m;
  int32_t used = 0;
  for (int32_t g = 0; g < grains; ++g) {
    int32_t take = particles - used;
    if (g + 1 < grains) {
      const double share = total > 0.0 ? masses[static_cast<size_t>(g)] / total : 0.0;
      // Every grain keeps at least one particle: its particle mass divides
      // its solid mass by its count.
      take = std::max(1, static_cast<int32_t>(std::floor(share * particles)));
      take = std::min(take, particles - used - (grains - g - 1));
    }
    first[static_cast<size_t>(g)] = used + 1;
    used += take;
    last[static_cast<size_t>(g)] = used;
  }
}

void init_powder_burn(int32_t pass, PowderBurnCounts& counts) {
  const int32_t particles = command_count[command_powder_burn] > 0 ? entry_int(command_powder_burn, 1, 1) : 0;
  // The set-up comes first because it fills counts.grains, which the check below needs.
  powder_burn_setup(pass, particles, counts);
  // Every grain needs a particle of its own.
  if (pass == 1 && particles < counts.grains) input_error(command_powder_burn, 1, 1, 1, message_invalid_value, 1);
  if (pass == 2) ignition_points();
}

void powder_burn_setup(int32_t pass, int32_t particles, PowderBurnCounts& counts) {
  if (pass == 1 && output_enabled == 1) open_load_history_file(slowburn_unit, slowburn_table_entry);
  const std::vector<Grain> grains = find_grains();
  counts = PowderBurnCounts{static_cast<int32_t>(grains.size()), 0, 0};
  for (const Grain& grain : grains) {
    counts.elements += static_cast<int32_t>(grain.elements.size());
    counts.nodes += static_cast<int32_t>(grain.nodes.size());
  }
  // Pass 1 ends here, before the first write to the ip_sburn arrays; the caller has its counts by
  // now.
  if (pass == 1) return;
  std::vector<double> masses;
  for (const Grain& grain : grains) masses.push_back(grain.mass);
  std::vector<int32_t> first, last;
  powder_particle_shares(masses, particles, first, last);
  ia[ip_sburn_idata] = counts.grains;
  ia[ip_sburn_idata + 1] = particles;
  // The pointer arrays hold 1-based starts plus one closing entry: grains of 8 and 12 nodes give
  // 1, 9 and 21, so a grain's list ends just before the next start.
  ia[ip_sburn_ptr_node] = ia[ip_sburn_ptr_element] = 1;
  powder_chemical_energy = 0.0;
  int32_t node_at = 0, element_at = 0;
  for (int32_t g = 1; g <= counts.grains; ++g) {
    const Grain& grain = grains[static_cast<size_t>(g - 1)];
    igrain(g, 1) = grain.material;
    igrain(g, 2) = first[static_cast<size_t>(g - 1)];
    igrain(g, 3) = last[static_cast<size_t>(g - 1)];
    const double e0 = material_parameter(grain.material, powder_burn::e0);
    rgrain(g, 7) = e0;
    rgrain(g, 8) = grain.mass;
    for (auto [element, family] : grain.elements) {
      ia[ip_sburn_element + 2 * int64_t{element_at}] = element;
      ia[ip_sburn_element + 2 * int64_t{element_at} + 1] = family;
      ++element_at;
      // Summed with the e0 of the element's own material. The total later shrinks by e0 times the
      // particle mass at each release.
      powder_chemical_energy +=
          element_mass(element, family) *
          material_parameter(element_material(element, family), powder_burn::e0);
    }
    for (const int32_t node : grain.nodes) {
      ia[ip_sburn_node + node_at++] = node;
      ia[ip_sburn_n2g + node - 1] = g;
    }
    ia[ip_sburn_ptr_node + g] = node_at + 1;
    ia[ip_sburn_ptr_element + g] = element_at + 1;
  }
  energy_terms.powder_burn_unburned_energy = powder_chemical_energy;
  report_int("[ POWDER BURN ]", 0, 15, 0);
  report_blank_line();
  report_int(label_text("Number of grains"), counts.grains, label_width, 10);
  report_int(label_text("Number of particles"), particles, label_width, 10);
  report_blank_line();
}

// Particles are binned into a grid around the outer grain nodes, and a cell's temperature is the
// mass-weighted mean of speed squared over 3 (gamma - 1) cv. A grain then takes the mean over its
// outer nodes, weighted by nodal area: 600 on area 1 and 300 on area 2 give 400. With no such node
// or no area the result is 0, and the ignition temperature in field 9 decides alone.
void powder_gas_temperature() {
  double low[3] = {1e30, 1e30, 1e30}, high[3] = {-1e30, -1e30, -1e30};
  bool any = false;
  for (int32_t g = 1; g <= grain_count(); ++g) {
    for_each_grain_node(g, [&](int32_t node, int32_t) {
      if (!outer_not_free(node)) return;
      any = true;
      const Vec x = read3(ip_node_coord, node);
      for (int c = 0; c < 3; ++c) {
        low[c] = std::min(low[c], x[c]);
        high[c] = std::max(high[c], x[c]);
      }
    });
  }
  std::vector<double> cell_mass, cell_sum;
  Grid grid{};
  if (any) {
    double largest = 0.0;
    for (int c = 0; c < 3; ++c) largest = std::max(largest, high[c] - low[c]);
    // The margin of a tenth of the largest extent keeps nodes off the upper faces of the box,
    // where cell returns -1, and takes in gas just outside the grains.
    for (int c = 0; c < 3; ++c) {
      low[c] -= 0.1 * largest;
      high[c] += 0.1 * largest;
    }
    // Particle ranges are consecutive, so the last grain's last particle is also the particle
    // count. The grid gets about one cell per 1000 particles: 250000 particles allow 250 cells,
    // with the limit held between 1 and max_gas_cells.
    const int32_t last_particle = grain_count() > 0 ? igrain(grain_count(), 3) : 0;
    grid = make_grid(low, high, std::clamp(last_particle / 1000, 1, max_gas_cells));
    cell_mass.assign(static_cast<size_t>(grid.total()), 0.0);
    cell_sum.assign(cell_mass.size(), 0.0);
    for (int32_t g = 1; g <= grain_count(); ++g) {
      const int32_t material = igrain(g, 1);
      const double cv = material_parameter(material, powder_burn::cv),
                   gamma = material_parameter(material, powder_burn::gamma);
      for (int32_t i = igrain(g, 2); i <= igrain(g, 3); ++i) {
        if (ia[ip_pdomain_active + i - 1] == 0) continue;
        const float* x = &sa[ip_pdomain_coord + 4 * int64_t{i - 1}];
        const int32_t cell = grid.cell({x[0], x[1], x[2]});
        if (cell < 0) continue;
        const float* v = &sa[ip_pdomain_velo + 4 * int64_t{i - 1}];
        const double m = sa[ip_pdomain_mass + i - 1];
        cell_mass[static_cast<size_t>(cell)] += m;
        cell_sum[static_cast<size_t>(cell)] +=
            m * (double{v[0]} * v[0] + double{v[1]} * v[1] + double{v[2]} * v[2]) / (3.0 * (gamma - 1.0) * cv);
      }
    }
  }
  for (int32_t g = 1; g <= grain_count(); ++g) {
    double weighted = 0.0, area = 0.0;
    if (any) {
      for_each_grain_node(g, [&](int32_t node, int32_t) {
        if (!outer_not_free(node)) return;
        const int32_t cell = grid.cell(read3(ip_node_coord, node));
        if (cell < 0) return;
        const double mass = cell_mass[static_cast<size_t>(cell)];
        const double temperature = mass > 0.0 ? cell_sum[static_cast<size_t>(cell)] / mass : 0.0;
        weighted += temperature * ra[ip_node_area + node - 1];
        area += ra[ip_node_area + node - 1];
      });
    }
    rgrain(g, 10) = area > 0.0 ? weighted / area : 0.0;
    // An ignited surface counts as at least as hot as its ignition temperature. The value goes to
    // history variable 1 of the grain's integration points.
    const double surface = std::max(rgrain(g, 10), rgrain(g, 9));
    for_each_grain_element(g, [&](int32_t element, int32_t family) {
      for (int32_t ip = 1; ip <= points_per_element[family]; ++ip) element_ip_history_set(element, family, ip, 1, surface);
    });
  }
}

// Mass drives the release: the solid mass measured from the live elements is compared with field
// 1, and the difference is turned into whole particles placed on outer faces. If the grain burns,
// its outer nodes then move back against their normals; that shrinks the elements, and the next
// call sees the loss. powder_gas_temperature must have run before, as field 10 is read for the
// ignition test.
void powder_grain_burn() {
  // The particles' initiation times exist only in runs that made the
  // segment; a released gas particle has none to reset otherwise.
  const bool initiation_times = db_segment_room("ip_pdomain_tinit", db_kind_s) > 0;
  // 1e20 stands for a face that does not burn. The outer faces of live grain elements get their
  // element's volume over the face area further down.
  for (int32_t f = 1; f <= n_faces; ++f) ra[ip_sburn_tface + f - 1] = 1e20;
  std::vector<std::pair<int32_t, double>> faces;  // outer face, running area
  for (int32_t g = 1; g <= grain_count(); ++g) {
    const int32_t material = igrain(g, 1);
    const double rho = material_parameter(material, slot_density),
                 gamma = material_parameter(material, powder_burn::gamma);
    const double e0 = material_parameter(material, powder_burn::e0),
                 cvol = material_parameter(material, powder_burn::cvol);
    const int32_t rate_curve =
        round_half_away(material_parameter(material, powder_burn::burn_curve));
    const double t0 = material_parameter(material, powder_burn::t0),
                 p0 = material_parameter(material, powder_burn::p0);
    // xi weighs the energy a particle holds besides its translation: 0 for gamma = 5/3 and 2/3 for
    // gamma = 1.4. v0 is the speed at which 0.5 v0 squared times (xi + 1) equals e0, so xi = 2/3
    // gives sqrt(1.2 e0). gamma must not be 1, which would divide by zero.
    const double xi = (5.0 / 3.0 - gamma) / (gamma - 1.0);
    const double v0 = std::sqrt(2.0 * e0 / (xi + 1.0));
    const int32_t first = igrain(g, 2), count = igrain(g, 3) - first + 1;
    // At time zero the grain's particles get the mass 1e20, which the release replaces with the
    // real one.
    if (sim_time == 0.0) {
      for (int32_t i = first; i < first + count; ++i) sa[ip_pdomain_mass + i - 1] = 1e20f;
    }
    double solid = 0.0;
    for_each_grain_element(g, [&](int32_t element, int32_t family) {
      if (element_fail_get(element, family) != 1) solid += rho * ELEMENT_VOLUME(&element, &family);
    });
    double particle_mass = 0.0, accounted = 0.0, lost = 0.0;
    // While the solid has not fallen below field 1, the particle mass is set afresh and nothing
    // counts as burned. With 100 particles and a solid mass of 5.0, a particle weighs 0.05. If the
    // solid then drops to 4.87, the loss of 0.13 is worth 2.6 particles: 2 are released, field 1
    // becomes 4.90, and the remaining 0.03 waits for a later call.
    if (rgrain(g, 1) <= solid) {
      particle_mass = solid / count;
      accounted = solid;
    } else {
      particle_mass = rgrain(g, 3);
      accounted = rgrain(g, 1);
      lost = solid - rgrain(g, 1);
    }
    // The radius of a sphere whose volume is cvol times the solid volume of the particle,
    // particle_mass / rho.
    const double radius = std::cbrt(3.0 * cvol * particle_mass / (four_pi * rho));
    const int32_t remaining = count - igrain(g, 4);
    int32_t released = remaining;
    if (solid != 0.0) {
      const double whole = particle_mass > 0.0 ? std::floor(-lost / particle_mass) : 0.0;
      released = static_cast<int32_t>(std::min<double>(remaining, whole));
    }
    // The outer faces of the live grain elements, by running area.
    faces.clear();
    double burning_area = 0.0;
    for_each_grain_element(g, [&](int32_t element, int32_t family) {
      if (element_fail_get(element, family) == 1) return;
      const double volume = ELEMENT_VOLUME(&element, &family);
      for (int32_t k = 1; k <= family_face_count(family); ++k) {
        const int32_t face = element_face(k, element, family);
        if (face == 0 || ia[ip_face_ext + face - 1] == 0) continue;
        const double area = ra[ip_face_area + face - 1];
        burning_area += area;
        ra[ip_sburn_tface + face - 1] = area > 0.0 ? volume / area : 1e20;
        faces.emplace_back(face, burning_area);
      }
    });
    // Dividing by the total turns running areas into cumulative shares: areas 1, 1 and 2 give
    // 0.25, 0.5 and 1. The last is set to exactly 1 because rounding could leave it below a drawn
    // number, and the search below uses its result without testing for a miss.
    if (!faces.empty() && burning_area > 0.0) {
      for (auto& entry : faces) entry.second /= burning_area;
      faces.back().second = 1.0;
    }
    if (released > 0 && !faces.empty() && burning_area > 0.0) {
      for (int32_t i = first + igrain(g, 4); i < first + igrain(g, 4) + released; ++i) {
        // u lies in [0, 1) and the first share not below it picks the face, so larger faces emit
        // more often: with shares 0.25, 0.5 and 1, u = 0.4 picks the second.
        const double u = std::rand() / (static_cast<double>(RAND_MAX) + 1.0);
        const auto chosen = std::find_if(faces.begin(), faces.end(), [u](const auto& e) { return e.second >= u; });
        const int32_t face = chosen->first;
        const Vec c = read3(ip_face_center, face), n = read3(ip_face_norm, face);
        float* x = &sa[ip_pdomain_coord + 4 * int64_t{i - 1}];
        float* old = &sa[ip_pdomain_old_coord + 3 * int64_t{i - 1}];
        float* v = &sa[ip_pdomain_velo + 4 * int64_t{i - 1}];
        for (int k = 0; k < 3; ++k) {
          x[k] = static_cast<float>(c[k]);
          // The old position lies one radius behind the face, against its normal, and the particle
          // starts along the normal at a tenth of v0.
          old[k] = static_cast<float>(c[k] - radius * n[k]);
          v[k] = static_cast<float>(0.1 * v0 * n[k]);
        }
        // Radius and mass are held twice, in the fourth slots of position and velocity and in
        // arrays of their own, so both copies must change together.
        x[3] = static_cast<float>(radius);
        v[3] = static_cast<float>(particle_mass);
        sa[ip_pdomain_mass + i - 1] = static_cast<float>(particle_mass);
        sa[ip_pdomain_rad + i - 1] = static_cast<float>(radius);
        sa[ip_pdomain_xi + i - 1] = static_cast<float>(xi);
        // At 0.1 v0 the kinetic energy is 0.01 of 0.5 v0 squared times the mass. The other 0.99 is
        // stored here together with the xi part, so both add up to e0 times the particle mass, the
        // amount taken off the chemical energy below.
        sa[ip_pdomain_eint + i - 1] = static_cast<float>((xi + 0.99) * 0.5 * v0 * v0 * particle_mass);
        if (initiation_times) sa[ip_pdomain_tinit + i - 1] = 0.0f;
        ia[ip_pdomain_active + i - 1] = 1;
        ia[ip_pdomain_leak + i - 1] = 0;
        powder_chemical_energy = std::max(0.0, powder_chemical_energy - e0 * particle_mass);
      }
    }
    igrain(g, 4) += std::max(released, 0);
    rgrain(g, 1) = accounted - std::max(released, 0) * particle_mass;
    rgrain(g, 3) = particle_mass;
    if (!(solid > 0.0)) continue;
    // Field 5 keeps the total of the last call, so its old value must be read before it is
    // overwritten. The growth per area and time is a pressure sample that enters with weight 0.01:
    // a pressure of 10 and a sample of 20 give 10.1.
    const double previous = rgrain(g, 5);
    rgrain(g, 5) = rgrain(g, 6);
    if (burning_area != 0.0)
      rgrain(g, 4) = 0.99 * rgrain(g, 4) + 0.01 * (rgrain(g, 6) - previous) / (burning_area * time_step);
    const double surface_temperature = std::max(rgrain(g, 10), rgrain(g, 9));
    // A grain burns when it is both hot enough and under enough pressure; one reached by an
    // ignition row burns regardless of the two limits.
    if (!((surface_temperature >= t0 && rgrain(g, 4) >= p0) || igrain(g, 5) == 1)) continue;
    EvaluationContext& context = evaluation_context();
    // Set before load_curve so that a rate given as an expression sees the pressure and
    // temperature of this grain.
    context.cell[cell_p] = rgrain(g, 4);
    context.cell[cell_T] = surface_temperature;
    double rate = 0.0;
    load_curve(rate_curve, sim_time, rate);
    for_each_grain_node(g, [&](int32_t node, int32_t) {
      if (ia[ip_node_ext + node - 1] == 0) return;
      const Vec m = read3(ip_node_norm, node);
      // Dividing by the smallest cosine between the node normal and its outer faces lets the most
      // inclined face recede by the full rate. At a cube corner c is 0.577, so the node moves
      // 1.732 times as far along its diagonal normal, which is once along each axis. Cosines below
      // 0.01 are ignored, which caps the stretch at 100.
      double c = 1.0;
      for (int32_t q = ia[ip_node_face_ptr + node - 1]; q < ia[ip_node_face_ptr + node]; ++q) {
        const int32_t face = ia[ip_node_face_list + q - 1];
        if (ia[ip_face_ext + face - 1] != 1) continue;
        const double d = dot(m, read3(ip_face_norm, face));
        if (d >= 0.01) c = std::min(c, d);
      }
      for (int k = 0; k < 3; ++k) {
        const double step = time_step * rate * m[k] / c;
        ra[ip_node_coord + 3 * int64_t{node - 1} + k] -= step;
        // The displacement changes by the same amount as the coordinate, so their difference stays
        // as it was.
        ra[ip_node_disp + 3 * int64_t{node - 1} + k] -= step;
      }
    });
  }
  energy_terms.powder_burn_unburned_energy = powder_chemical_energy;
  if (output_enabled == 1 && history_elapsed >= history_interval) write_slowburn_rows();
}

// Treats a grain as a rigid body: nodal masses and forces give the acceleration of its centre and
// the rotation about it. Nodal velocities are then chosen so that time_step carries the nodes to
// the turned and shifted shape; the coordinates themselves are not changed here.
void powder_grain_motion() {
  // The mean of the last two steps is the interval between their midpoints, as used for mid-step
  // velocities in central differences.
  const double dt_mid = 0.5 * (previous_time_step + time_step);
  double work = 0.0;
  for (int32_t g = 1; g <= grain_count(); ++g) {
    double mass = 0.0;
    Vec c{0, 0, 0}, force{0, 0, 0};
    for_each_grain_node(g, [&](int32_t node, int32_t) {
      // Free nodes add no mass or force, but the velocity loop further down still includes them.
      if (ia[ip_node_free + node - 1] != 0) return;
      const double m = ra[ip_node_mass + node - 1];
      const Vec x = read3(ip_node_coord, node);
      mass += m;
      for (int k = 0; k < 3; ++k) c[k] += m * x[k];
    });
    if (!(mass > 0.0)) continue;
    for (double& value : c) value /= mass;
    double inertia[9] = {};
    Vec moment{0, 0, 0};
    for_each_grain_node(g, [&](int32_t node, int32_t) {
      if (ia[ip_node_free + node - 1] != 0) return;
      const double m = ra[ip_node_mass + node - 1];
      const Vec x = read3(ip_node_coord, node), f = read3(ip_node_force, node);
      const Vec r = {x[0] - c[0], x[1] - c[1], x[2] - c[2]};
      inertia[0] += m * (r[1] * r[1] + r[2] * r[2]);
      inertia[4] += m * (r[0] * r[0] + r[2] * r[2]);
      inertia[8] += m * (r[0] * r[0] + r[1] * r[1]);
      inertia[1] -= m * r[0] * r[1];
      inertia[2] -= m * r[0] * r[2];
      inertia[5] -= m * r[1] * r[2];
      const Vec t = cross(r, f);
      for (int k = 0; k < 3; ++k) {
        force[k] += f[k];
        moment[k] += t[k];
      }
    });
    // The tensor is symmetric, so the three sums off the diagonal are mirrored before the
    // inversion.
    inertia[3] = inertia[1];
    inertia[6] = inertia[2];
    inertia[7] = inertia[5];
    double inverse[9], det = 0.0;
    INV_3X3(inertia, inverse, &det);
    Vec alpha{0, 0, 0};
    // With a zero determinant there is no inverse; alpha stays zero and the grain keeps its
    // present spin.
    if (det != 0.0) {
      for (int i = 0; i < 3; ++i) alpha[i] = inverse[3 * i] * moment[0] + inverse[3 * i + 1] * moment[1] + inverse[3 * i + 2] * moment[2];
    }
    Vec v = {rgrain(g, 11), rgrain(g, 12), rgrain(g, 13)}, w = {rgrain(g, 14), rgrain(g, 15), rgrain(g, 16)};
    // The gain is added in two halves so that the rotation is built from the angular velocity in
    // the middle of the update; the second half follows below.
    for (int k = 0; k < 3; ++k) {
      v[k] += 0.5 * dt_mid * force[k] / mass;
      w[k] += 0.5 * dt_mid * alpha[k];
    }
    // Rotation about the unit axis a, stored row by row (Rodrigues' formula): a quarter turn about
    // z takes (1, 0, 0) to (0, 1, 0). Without spin it stays the identity, which avoids dividing by
    // a zero speed.
    double rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double speed = std::sqrt(dot(w, w));
    if (speed > 0.0) {
      const double angle = time_step * speed, s = std::sin(angle), co = std::cos(angle);
      const Vec a = {w[0] / speed, w[1] / speed, w[2] / speed};
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
          rotation[3 * i + j] = (i == j ? co : 0.0) + (1.0 - co) * a[i] * a[j];
        }
      }
      rotation[1] -= s * a[2];
      rotation[2] += s * a[1];
      rotation[3] += s * a[2];
      rotation[5] -= s * a[0];
      rotation[6] -= s * a[1];
      rotation[7] += s * a[0];
    }
    Vec centre_new{0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      v[k] += 0.5 * dt_mid * force[k] / mass;
      w[k] += 0.5 * dt_mid * alpha[k];
      centre_new[k] = c[k] + dt_mid * v[k];
    }
    for_each_grain_node(g, [&](int32_t node, int32_t p) {
      const Vec x = read3(ip_node_coord, node);
      const Vec r = {x[0] - c[0], x[1] - c[1], x[2] - c[2]};
      double* velocity = &ra[ip_node_velo + 3 * int64_t{node - 1}];
      const double* impulse = &ra[ip_sburn_impulse + 3 * int64_t{p - 1}];
      double old_power = 0.0, new_power = 0.0;
      for (int i = 0; i < 3; ++i) {
        const double moved = rotation[3 * i] * r[0] + rotation[3 * i + 1] * r[1] + rotation[3 * i + 2] * r[2] + centre_new[i];
        // The old velocity must be used before the next line replaces it. The work is the impulse
        // times the mean of both velocities: impulse 2 with velocities 1 and 3 gives 4.
        old_power += impulse[i] * velocity[i];
        velocity[i] = (moved - x[i]) / time_step;
        new_power += impulse[i] * velocity[i];
        ra[ip_node_acc + 3 * int64_t{node - 1} + i] = 0.0;
      }
      work += 0.5 * (new_power + old_power);
    });
    for (int k = 0; k < 3; ++k) {
      rgrain(g, 11 + k) = v[k];
      rgrain(g, 14 + k) = w[k];
      rgrain(g, 17 + k) = centre_new[k];
    }
  }
  ra[ip_sburn_rdata] += work;
}

// Takes the work done on the grains out of the gas by scaling the internal energy of active,
// unleaked particles with one factor: energy 100 and pending work 20 give 0.8. The factor stops at
// zero, so no energy turns negative. A pending sum of zero or less stays stored and is set against
// later work, and it is also kept while there is no gas energy to draw on.
void powder_gas_work() {
  double& pending = ra[ip_sburn_rdata];
  // The gas of the grains is the particles the set-up shared out.
  const int32_t particles = ia[ip_sburn_idata + 1];
  if (!(pending > 0.0) || particles <= 0) return;
  double energy = 0.0;
  for (int32_t i = 1; i <= particles; ++i) {
    if (ia[ip_pdomain_active + i - 1] == 1 && ia[ip_pdomain_leak + i - 1] != 1) energy += sa[ip_pdomain_eint + i - 1];
  }
  if (energy == 0.0) return;
  const double factor = std::max(0.0, (energy - pending) / energy);
  for (int32_t i = 1; i <= particles; ++i) {
    if (ia[ip_pdomain_active + i - 1] == 1 && ia[ip_pdomain_leak + i - 1] != 1)
      sa[ip_pdomain_eint + i - 1] = static_cast<float>(sa[ip_pdomain_eint + i - 1] * factor);
  }
  pending = 0.0;
}

// The order within a phase matters: the burn reads the temperatures just derived, and the gas pays
// for the work the motion has just added.
void powder_burn_step(PowderBurnPhase phase) {
  if (powder_burn_active != 1) return;
  if (phase == PowderBurnPhase::burning) {
    powder_gas_temperature();
    powder_grain_burn();
  } else {
    powder_grain_motion();
    powder_gas_work();
  }
}
