/*
 * Turns the gap between one slave node and a face into penalty, damping and friction forces and
 * books them in one interface's step state. legacy_contact_response first settles contact mass,
 * stiffness and time step, for open gaps too, and goes on to forces only when the gap is negative.
 * The sticking displacement kept at slave position j carries over between steps, while the slices
 * in LegacyInterfaceStepState are added to, so several contacts may share a node. Nodes that are
 * not free get their velocity and pass on their contact mass through weighted transfer entries.
 */
#include "contact/legacy_contact_response.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "model/run_controls.h"
#include "numerics/curves/curve_table.h"
#include "state/expression_state.h"
#include "state/run_control.h"
#include "state/step_state.h"

namespace {

constexpr double node_mass_factor[14] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 0.1, 0.2, 2.5, 0.1406, 0.8438, 5.0625, 0.1};
constexpr double node_area_factor[14] = {1.0,    1.0,   static_cast<double>(0.02f), static_cast<double>(3.498f),
                                         static_cast<double>(0.16f), static_cast<double>(1.6f), 16.0, 0.387,
                                         0.83,   5.0,   0.1406, 0.8438, 5.0625, 0.1};

// Types outside 1 to 13 fall back to 1, which keeps the lookup inside the 14-entry factor tables;
// entry 0 is never picked through this function.
int32_t node_type(int32_t m) {
  const int32_t t = ia[ip_node_type2 + m - 1];
  return t >= 1 && t <= 13 ? t : 1;
}

// The arctangent caps the scaling taken from nsf: 0 gives a factor of 1, 100 gives about 40.3, and
// no value takes it past about 79.5.
double effective_mass(int32_t m, int32_t type) {
  const double nsf = ra[ip_sms_nsf + m - 1];
  return (50.0 * std::atan(0.01 * nsf) + 1.0) * (ra[ip_node_mass + m - 1] + ra[ip_node_addmass + m - 1]) *
         node_mass_factor[type];
}

// Adds weight x value to the slice entries of m's transfer nodes.
void spread(double* slice, int32_t m, double value) {
  for (int32_t e = ia[ip_icon1 + m - 1]; e < ia[ip_icon1 + m]; ++e)
    slice[ia[ip_icon2 + e - 1] - 1] += ra[ip_rcon2 + e - 1] * value;
}

// The sum is formed in double and rounded to float only when stored.
void add(float* slice, int32_t m, double value) {
  slice[m - 1] = static_cast<float>(static_cast<double>(slice[m - 1]) + value);
}

double curve_at_zero(int32_t index) {
  const double zero = 0.0;
  double value = 0.0;
  LOAD_CURVE(&index, &zero, &value);
  return value;
}

}  // namespace

void transfer_velocity(int32_t m, double v[3]) {
  v[0] = v[1] = v[2] = 0.0;
  for (int32_t e = ia[ip_icon1 + m - 1]; e < ia[ip_icon1 + m]; ++e) {
    const double* u = &ra[ip_node_velo + 3 * int64_t{ia[ip_icon2 + e - 1] - 1}];
    for (int d = 0; d < 3; ++d) v[d] += ra[ip_rcon2 + e - 1] * u[d];
  }
}

void legacy_contact_response(LegacyInterfaceStepState& s, int32_t n, int32_t j, const int32_t* nodes,
                             int32_t count, const double* w, double g, const double normal[3], double a,
                             double phi) {
  // The raw gap is recorded here, before the alignment factor scales it.
  if (-g > s.max_penetration) {
    s.max_penetration = -g;
    s.penetration_node = n;
  }
  const bool free_node = ia[ip_node_free + n - 1] != 0;
  const int32_t slave_type = ia[ip_node_free + n - 1] == 1 ? 1 : node_type(n);
  double m = effective_mass(n, slave_type), master = 1e20;
  // The lightest of the slave node and the face nodes sets the contact mass, so a heavy partner
  // cannot make the spring too stiff for a light one.
  for (int32_t k = 0; k < count; ++k) master = std::min(master, effective_mass(nodes[k], node_type(nodes[k])));
  m = std::min(m, master);

  double vs[3], vr[3];
  if (free_node) std::copy_n(&ra[ip_node_velo + 3 * int64_t{n - 1}], 3, vs);
  else transfer_velocity(n, vs);
  std::copy_n(vs, 3, vr);
  for (int32_t k = 0; k < count; ++k) {
    double vk[3];
    transfer_velocity(nodes[k], vk);
    for (int d = 0; d < 3; ++d) vr[d] -= w[k] * vk[d];
  }

  double k = 0.0, c = 0.0;
  // A positive penalty already carries 1/dt'^2 and needs only a mass to become a stiffness, so
  // this branch neither tracks a time step nor adds mass. Otherwise |penalty| is a stiffness per
  // area.
  if (s.penalty > 0.0) {
    k = 0.5 * s.penalty * m;
    c = s.damping * m;
  } else {
    const double A = ra[ip_node_area + n - 1] * std::fabs(s.penalty);
    // A zero area would divide by zero; 1e20 keeps such a node from setting the step.
    const double delta = A > 0.0 ? std::sqrt(m / A) : 1e20;
    k = node_area_factor[node_type(n)] * A;
    c = s.damping * std::sqrt(m * k);
    if (delta < s.min_dt) {
      s.min_dt = delta;
      s.dt_node = n;
    }
    if (min_time_step > s.min_dt) {
      // With a minimum step of 2e-6, min_dt at 1e-6 and k at 1e9, added is 3e-12 times 1e9, or
      // 0.003. The slave side takes it once and the face nodes take it by |w|, hence the doubled
      // total.
      const double added = (min_time_step * min_time_step - s.min_dt * s.min_dt) * k;
      // Set from several interface threads: only ever to 1.
      std::atomic_ref<int32_t>(contact_mass_added).store(1, std::memory_order_relaxed);
      s.added_mass += 2.0 * added;
      if (free_node) s.mass[n - 1] += added;
      else spread(s.mass, n, added);
      for (int32_t q = 0; q < count; ++q) spread(s.mass, nodes[q], std::fabs(w[q]) * added);
    }
  }
  double* sticking = &ra[ip_cont_fdisp + 3 * int64_t{j - 1}];
  // An open gap forgets the sticking displacement, so a later touch starts without old friction.
  // The mass and time step above are already booked by then.
  if (g >= 0.0) {
    sticking[0] = sticking[1] = sticking[2] = 0.0;
    return;
  }
  const double gn = std::fabs(a) * g;
  const double vn = normal[0] * vr[0] + normal[1] * vr[1] + normal[2] * vr[2];
  double u[3];
  // The trial displacement is the old sticking plus this step's relative motion. Its normal part
  // is removed below, which keeps friction in the current tangent plane even when the face has
  // turned.
  for (int d = 0; d < 3; ++d) u[d] = sticking[d] + time_step * vr[d];
  const double un = u[0] * normal[0] + u[1] * normal[1] + u[2] * normal[2];
  double ut[3];
  for (int d = 0; d < 3; ++d) ut[d] = u[d] - un * normal[d];
  const double ut_len = std::sqrt(ut[0] * ut[0] + ut[1] * ut[1] + ut[2] * ut[2]);

  if (s.friction_curve != 0 || s.wear_slave != 0 || s.wear_master != 0) {
    // The thread evaluates with its own context: these cells are its own.
    EvaluationContext& ctx = evaluation_context();
    const double area_term = ra[ip_node_area + n - 1] * node_area_factor[node_type(n)];
    // These cells are filled before the curve_at_zero calls below, whose abscissa is always 0. gn
    // is negative here, so the minus sign makes the pressure positive.
    ctx.cell[cell_p] = area_term != 0.0 ? gn * k / (-area_term) : 0.0;
    for (int d = 0; d < 3; ++d) {
      ctx.cell[cell_x + d] = ra[ip_node_coord + 3 * int64_t{n - 1} + d];
      ctx.cell[cell_X + d] = ra[ip_node_ini_coord + 3 * int64_t{n - 1} + d];
      ctx.cell[cell_vx + d] = ra[ip_node_velo + 3 * int64_t{n - 1} + d];
    }
    const double vr2 = vr[0] * vr[0] + vr[1] * vr[1] + vr[2] * vr[2];
    // Rounding can push the difference slightly below zero, hence the clamp before the root.
    ctx.cell[cell_vtang] = std::sqrt(std::max(0.0, vr2 - vn * vn));
  }
  const double mu = s.friction_curve != 0 ? curve_at_zero(s.friction_curve) : s.friction;
  // Friction is compared as lengths, since the normal and tangential springs share k. With gn =
  // -0.001 and mu = 0.2 the limit is 0.0002; a trial length of 0.0005 gives rho = 0.4, and the
  // slip of 0.0003 times the friction force is the work.
  const double limit = -gn * mu;
  double rho = 1.0, work = 0.0;
  if (ut_len > limit) {
    rho = limit / ut_len;
    work = std::fabs(gn) * k * ut_len * mu * (1.0 - rho);
    for (int d = 0; d < 3; ++d) ut[d] *= rho;
    s.friction_total += work;
  }
  for (int d = 0; d < 3; ++d) sticking[d] = ut[d];
  const double pN = std::fabs(gn) * k * phi;
  // ut_len is still the length before the cut, so rho brings it down to the sticking length.
  const double pT = k * ut_len * phi * rho;
  add(s.pressure, n, pN);
  add(s.friction_force, n, pT);
  add(s.friction_work, n, work);
  if (s.wear_slave != 0) add(s.wear, n, curve_at_zero(s.wear_slave) * time_step * ra[ip_node_area + n - 1]);
  if (s.wear_master != 0) {
    // The slave node's area scales the master wear too, before the face weights share it out.
    const double h = curve_at_zero(s.wear_master) * time_step * ra[ip_node_area + n - 1];
    for (int32_t q = 0; q < count; ++q) add(s.wear, nodes[q], w[q] * h);
  }
  double F[3];
  // F acts on the face and its negative on the slave node. phi ramps the springs but not the
  // damping, which also pulls while the two sides separate.
  for (int d = 0; d < 3; ++d) F[d] = phi * k * (gn * normal[d] + ut[d]) + c * vn * normal[d];
  // The friction spring's stored energy. The normal spring's energy is the
  // work its force (phi k gn along the normal on the face) does along the
  // central differences' displacements, as the damping's: the force at t
  // along half the last step's relative motion here, the other half along
  // the step's own once the nodes have moved (book_legacy_damping_of_step).
  // 1/2 k gn^2 was not that work in the steps a node comes into or leaves
  // contact. A spring stored at the start of the run starts with its
  // energy.
  s.elastic += 0.5 * k * (rho * ut_len) * (rho * ut_len);
  const double spring = phi * k * gn;
  s.spring_total += sim_time == 0.0 ? 0.5 * spring * gn : 0.5 * spring * vn * time_step;
  s.damping_total += 0.5 * c * vn * vn * time_step;
  // Contacts with neither force are left out. count must not exceed max_face_nodes, the length of
  // the share's arrays.
  if (s.damping_shares != nullptr && (c * vn != 0.0 || spring != 0.0)) {
    LegacyDampingShare& share = s.damping_shares->emplace_back();
    share.slave = n;
    share.count = count;
    for (int32_t q = 0; q < count; ++q) {
      share.nodes[q] = nodes[q];
      share.weights[q] = w[q];
    }
    for (int d = 0; d < 3; ++d) share.force[d] = c * vn * normal[d];
    for (int d = 0; d < 3; ++d) share.spring[d] = spring * normal[d];
  }
  // Absolute values are summed, so opposite forces at different contacts do not cancel.
  for (int d = 0; d < 3; ++d) s.force_sum[d] += std::fabs(F[d]);
  for (int d = 0; d < 3; ++d) s.force[3 * (n - 1) + d] -= F[d];
  for (int32_t q = 0; q < count; ++q) {
    const int32_t node = nodes[q];
    for (int d = 0; d < 3; ++d) s.force[3 * (node - 1) + d] += w[q] * F[d];
    add(s.pressure, node, w[q] * pN);
    add(s.friction_force, node, w[q] * pT);
    add(s.friction_work, node, w[q] * work);
  }
}
