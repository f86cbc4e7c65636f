// Rigid-body joints: two rigid bodies (parts or rigid connectors) joined at
// one point. Each body carries a joint frame; the translational code holds
// directions of the frame together with a penalty spring (free ones may
// carry a curve spring), the rotational code locks axes, and free axes may
// have stops, friction and torque curves. The joint's force and moment go
// into ip_rigid_force of both bodies, which the body step applies.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "database/command_codes.h"
#include "database/message_codes.h"
#include "state/connector_counts.h"
#include "connectors/rigid_bodies.h"
#include "database/element_relations.h"
#include "database/identifier_maps.h"
#include "database/work_arrays.h"
#include "geometry_update/geometry_state.h"
#include "report/entity_label.h"
#include "model/parts/part_tables.h"
#include "model/setup_support.h"
#include "numerics/curves/curve_table.h"
#include "numerics/curves/record_text.h"
#include "state/coordinate_system_record.h"
#include "state/expression_state.h"
#include "maths/tensor_algebra.h"
#include "maths/vector_routines.h"
#include "report/exponent_field.h"
#include "state/material_type_codes.h"
#include "state/run_control.h"
#include "report/output_file_names.h"
#include "report/output_units.h"
#include "state/energy_terms.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/timers.h"

namespace {

// Setup reads and checks the joint cards, resolves both ends to bodies and stores integer and real
// words per joint. The step reads those words, adds forces and moments to the two bodies and
// writes back what the next step needs, so setup has to run first. Within a step the order
// matters: the points move, the separation is measured along the axes of frame 1 before they turn,
// the frames turn, and then springs, angles, stops, curve torques and friction follow. Separation,
// angles, curve torques, friction anchors and accumulated energies carry over from step to step.
constexpr int32_t joint_out_unit = 117;
constexpr int32_t joint_out_entry = 27;
constexpr int32_t kind_part = 6;
constexpr int32_t kind_connector = 41;
constexpr double pi = 3.141592653589793;
constexpr double degree = 0.017453292519943295;

// Factors (1 free, 0 constrained) of the constraint codes.
constexpr double code_factor[8][3] = {{1, 1, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0},
                                      {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
// Indexed by the same code as code_factor, so the two tables must keep the same order: code 4 is
// XY, with factors 0, 0, 1.
constexpr const char* code_name[8] = {"none", "X", "Y", "Z", "XY", "YZ", "ZX", "XYZ"};

// Joint j and word w both count from 1, and the integer and real tables share the stride
// joint_words. For j = 2 and w = 3 the index is the table start plus joint_words plus 2.
int32_t& jint(int32_t j, int32_t w) {
  return ia[ip_joint_idata + int64_t{joint_words} * (j - 1) + w - 1];
}
double& jreal(int32_t j, int32_t w) {
  return ra[ip_joint_rdata + int64_t{joint_words} * (j - 1) + w - 1];
}
// Gives a reference into ra, so the address of a first word can serve as a three-component vector;
// the step relies on this for centre, velocity and spin.
double& body_real(int32_t b, int32_t w) { return ra[ip_rigid_rdata + int64_t{rigid_rdata_width} * (b - 1) + w - 1]; }

// Line offset of card k (1 the ID card) of joint entry j.
int32_t card_line(int32_t j, int32_t k) {
  // A title that is not blank takes a line of its own ahead of the ID card: card 2 is at offset 3
  // with a title and at offset 2 without one.
  const std::string_view title = entry_text(command_rigid_body_joint, j, 1, 160);
  const bool titled = title.find_first_not_of(' ') != std::string_view::npos;
  return (titled ? 1 : 0) + k;
}

void fail(int32_t j, int32_t card, int32_t field, int32_t message) {
  input_error(command_rigid_body_joint, j, card_line(j, card), field, message, 1);
}

// The rigid body of one end (card 2 fields kind_field and kind_field + 1).
int32_t end_body(int32_t j, int32_t kind, int32_t id, int32_t kind_field) {
  if (kind == kind_connector) {
    // The entry number of the connector is also its place in rigid_connector_bodies; the size
    // check keeps the index inside that list if it is shorter than the connector count.
    for (int32_t c = 1; c <= rigid_connector_count; ++c)
      if (entry_int(70, c, 1) == id && static_cast<size_t>(c) <= rigid_connector_bodies.size())
        return rigid_connector_bodies[c - 1];
    // Each failure is reported here against the ID field, and the 0 returned tells the caller that
    // there is no body to join.
    fail(j, 2, kind_field + 1, message_invalid_entity);
    return 0;
  }
  const int32_t part = part_u2i(id, 0);
  if (part == 0) {
    fail(j, 2, kind_field + 1, message_invalid_part);
    return 0;
  }
  // The master part is kept in a real word, hence the rounding. Bodies are listed by master part,
  // so a part whose master is another part resolves to that other part's body.
  const int32_t master =
      round_half_away(ra[ip_part_rdata + int64_t{part_rdata_width} * (part - 1) + part_slot_rigid_master - 1]);
  if (master == 0) {
    // Without a master the message depends on the part's own material: a rigid part is reported as
    // invalid, another one as a part that must be rigid.
    fail(j, 2, kind_field + 1, part_material_type(part) == material_type_rigid ? message_invalid_part
                                                                     : message_part_must_be_rigid);
    return 0;
  }
  if (part_material_type(master) != material_type_rigid) {
    fail(j, 2, kind_field + 1, message_part_must_be_rigid);
    return 0;
  }
  for (int32_t b = 1; b <= n_rigid_bodies; ++b)
    if (ia[ip_rigid_pid + b - 1] == master) return b;
  fail(j, 2, kind_field + 1, message_part_must_be_rigid);
  return 0;
}

// Least principal moment of inertia of body b, used to size the penalty stiffness. The offsets
// pick the entries 11, 22, 33, 12, 23 and 13 out of nine words stored by columns; symmetry lets
// offset 2 stand for the 13 term.
double smallest_moment(int32_t b) {
  const double s[6] = {body_real(b, rigid_rword::inertia),     body_real(b, rigid_rword::inertia + 4),
                       body_real(b, rigid_rword::inertia + 8), body_real(b, rigid_rword::inertia + 3),
                       body_real(b, rigid_rword::inertia + 7), body_real(b, rigid_rword::inertia + 2)};
  double lambda[3];
  EIGVAL_3X3_SYMM(s, lambda);
  return std::min({lambda[0], lambda[1], lambda[2]});
}

void report_curve_id(std::string_view label, int32_t id) { report_int(label_text(label), id, label_width, 10); }

// Turns the vector a about w by the angle |w| dt: its part along w stays,
// the rest turns in the plane normal to w.
void turn_vector(double a[3], const double w[3], double dt) {
  double n[3] = {w[0], w[1], w[2]}, length = 0.0;
  normalize3(n, length);
  // Without spin there is no axis to turn about, so the vector stays as it is.
  if (length == 0.0) return;
  const double c = std::cos(length * dt), s = std::sin(length * dt);
  const double an = dot3(a, n);
  double q[3], nq[3];
  for (int i = 0; i < 3; ++i) q[i] = a[i] - an * n[i];
  cross3(n, q, nq);
  // Being an exact rotation, this keeps the length of a. With a = (1, 0, 0), w = (0, 0, 2) and dt
  // = 0.25 the angle is 0.5 and a becomes about (0.878, 0.479, 0).
  for (int i = 0; i < 3; ++i) a[i] = q[i] * c + an * n[i] + nq[i] * s;
}

// Turns the three axes of a frame about w by the angle |w| dt.
void joint_frame_rotate(double frame[9], const double w[3], double dt) {
  for (int k = 0; k < 3; ++k) turn_vector(frame + 3 * k, w, dt);
}

// Moves point p from the step's start with a body whose centre c has moved
// by v dt and turned by w dt; arm = p - c afterwards.
void move_with_body(double p[3], const double c[3], const double v[3], const double w[3], double dt,
                    double arm[3]) {
  // The centre passed in has already moved, so v dt is taken off to find the arm at the step's
  // start. With c = 1.0, v = 10, dt = 0.01 and p = 1.4 the old centre is 0.9 and the arm 0.5;
  // without spin p becomes 1.5. Only the first three entries of the array are used.
  double frame[9] = {p[0] - (c[0] - v[0] * dt), p[1] - (c[1] - v[1] * dt), p[2] - (c[2] - v[2] * dt), 0, 0, 0, 0, 0, 0};
  turn_vector(frame, w, dt);
  for (int k = 0; k < 3; ++k) {
    arm[k] = frame[k];
    p[k] = c[k] + frame[k];
  }
}

void write_joint_row(int32_t j, const double values[19]) {
  std::FILE* file = output_units[joint_out_unit].file;
  // A unit that was not opened drops the row without an error.
  if (file == nullptr) return;
  std::string row = exponent_field(sim_time, 13, 6);
  char text[16];
  // An int32_t takes at most 11 characters, so the buffer holds the ID even when it overflows its
  // ten columns.
  std::snprintf(text, sizeof text, "%10d", jint(j, joint_iword::id));
  row += text;
  for (int k = 0; k < 19; ++k) row += exponent_field(values[k], 13, 5);
  write_output_line(file, row);
}

}  // namespace

void init_rigid_body_joints() {
  report_int("[ RIGID BODY JOINTS ]", 0, 21, 0);
  report_blank_line();
  std::vector<std::pair<std::string, int32_t>> titles;
  for (int32_t j = 1; j <= n_joints; ++j) {
    const int32_t id = entry_int(command_rigid_body_joint, j, 1);
    const int32_t kind1 = entry_int(command_rigid_body_joint, j, 2), id1 = entry_int(command_rigid_body_joint, j, 3);
    const int32_t kind2 = entry_int(command_rigid_body_joint, j, 4), id2 = entry_int(command_rigid_body_joint, j, 5);
    int32_t tcode = entry_int(command_rigid_body_joint, j, 6), rcode = entry_int(command_rigid_body_joint, j, 7);
    const int32_t csys1_id = entry_int(command_rigid_body_joint, j, 8), csys2_id = entry_int(command_rigid_body_joint, j, 9);
    double limit[6];
    for (int k = 0; k < 6; ++k) limit[k] = entry_real(command_rigid_body_joint, j, 1 + k);
    const double clearance = entry_real(command_rigid_body_joint, j, 7);
    double damping = entry_real(command_rigid_body_joint, j, 8);
    const double stiffness = entry_real(command_rigid_body_joint, j, 9);
    // A blank or zero damping field means 0.01, so damping cannot be switched off by entering 0.
    if (damping == 0.0) damping = 0.01;
    if (tcode < 0 || tcode > 7) fail(j, 2, 5, message_invalid_entity_type);
    if (rcode < 0 || rcode > 7) fail(j, 2, 6, message_invalid_entity_type);
    // A bad code has been reported, but reading goes on; the clamp keeps the lookups in
    // code_factor and code_name within their eight entries.
    tcode = std::clamp(tcode, 0, 7);
    rcode = std::clamp(rcode, 0, 7);
    int32_t curves[6] = {0, 0, 0, 0, 0, 0}, curve_ids[6];
    for (int k = 0; k < 3; ++k) {
      curve_ids[k] = entry_int(command_rigid_body_joint, j, 10 + k);
      curve_ids[3 + k] = entry_int(command_rigid_body_joint, j, 13 + k);
    }
    for (int k = 0; k < 6; ++k) {
      if (curve_ids[k] == 0) continue;
      curves[k] = curve_u2i(curve_ids[k], 0);
      // The curve fields of card 4 are not contiguous: torque curves are fields 1 to 3 and
      // stiffness curves fields 7 to 9, so k = 4 is reported at field 8.
      if (curves[k] == 0) fail(j, 4, k < 3 ? 1 + k : 7 + (k - 3), message_invalid_curve);
    }
    // Taken from the limits as entered, before zeros are replaced by 1e20 below; afterwards a
    // joint without stops could not be told from a limited one.
    bool limited = rcode != 0;
    for (double l : limit) limited = limited || l != 0.0;
    jint(j, joint_iword::limited) = limited ? 1 : 0;
    const std::string_view title = entry_text(command_rigid_body_joint, j, 1, 160);
    const size_t first = title.find_first_not_of(' ');
    const std::string left = first == std::string_view::npos ? std::string() : std::string(title.substr(first));
    // Titles sit in fixed slots of 80 characters, padded with blanks and without a terminating
    // zero.
    std::copy_n(pad_right(left, 80).data(), 80, ca + ip_joint_title + 80 * int64_t{j - 1});
    const std::string label = entity_label(left, id);
    // Collected before the error checks can skip the joint, so the title block of the output file
    // lists skipped joints too.
    titles.emplace_back(label.substr(0, 80), id);
    for (int axis = 0; axis < 3; ++axis) {
      double& lower = limit[2 * axis];
      double& upper = limit[2 * axis + 1];
      // An entered 0 means no stop and becomes a limit out of reach. The sign of an entry does not
      // matter: 30 and -30 both give a lower limit of -30. With rotation code 4 the factors 0, 0,
      // 1 turn the x and y limits into 0 and leave z as entered.
      if (lower == 0.0) lower = -1e20;
      if (upper == 0.0) upper = 1e20;
      // A locked axis has both limits 0 (not -0).
      lower = -std::fabs(lower) * code_factor[rcode][axis] + 0.0;
      upper = std::fabs(upper) * code_factor[rcode][axis] + 0.0;
    }
    if (kind1 != kind_part && kind1 != kind_connector) fail(j, 2, 1, message_invalid_entity_type);
    if (kind2 != kind_part && kind2 != kind_connector) fail(j, 2, 3, message_invalid_entity_type);
    const int32_t csys1 = csys_u2i(csys1_id, 0);
    if (csys1 < 1) fail(j, 2, 7, message_invalid_csys);
    // Without a second system both frames start from the same axes, so the relative rotation
    // starts at zero.
    int32_t csys2 = csys1;
    if (csys2_id != 0) {
      csys2 = csys_u2i(csys2_id, 0);
      if (csys2 < 1) fail(j, 2, 8, message_invalid_csys);
    }
    report_int(label_text("JOINT ID"), id, label_width, 10);
    report_text(label_text("TITLE"), left, label_width);
    report_int(label_text(kind1 == kind_connector ? "First connector" : "First part"), id1, label_width, 10);
    report_int(label_text(kind2 == kind_connector ? "Second connector" : "Second part"), id2, label_width, 10);
    report_text(label_text("Translational constraints"), code_name[tcode], label_width);
    report_text(label_text("Rotational constraints"), code_name[rcode], label_width);
    report_int(label_text("First coordinate system"), csys1_id, label_width, 10);
    report_int(label_text("Second coordinate system"), csys2_id, label_width, 10);
    const char* limit_labels[6] = {"Max rotation x-negative", "Max rotation x-positive", "Max rotation y-negative",
                                   "Max rotation y-positive", "Max rotation z-negative", "Max rotation z-positive"};
    for (int k = 0; k < 6; ++k) report_real(label_text(limit_labels[k]), limit[k], label_width);
    report_real(label_text("Joint clearance"), clearance, label_width);
    report_real(label_text("Damping"), damping, label_width);
    report_real(label_text("Stiffness"), stiffness, label_width);
    report_curve_id("Torque curve ID x-axis", curve_ids[0]);
    report_curve_id("Torque curve ID y-axis", curve_ids[1]);
    report_curve_id("Torque curve ID z-axis", curve_ids[2]);
    report_real(label_text("Frictional torque x-axis"), entry_real(command_rigid_body_joint, j, 10), label_width);
    report_real(label_text("Frictional torque y-axis"), entry_real(command_rigid_body_joint, j, 11), label_width);
    report_real(label_text("Frictional torque z-axis"), entry_real(command_rigid_body_joint, j, 12), label_width);
    report_curve_id("Stiffness curve x-direction", curve_ids[3]);
    report_curve_id("Stiffness curve y-direction", curve_ids[4]);
    report_curve_id("Stiffness curve z-direction", curve_ids[5]);
    report_blank_line();
    // Converted after the report, which prints degrees; the step compares these limits with angles
    // in radians.
    for (double& l : limit) l *= degree;

    const int32_t b1 = end_body(j, kind1, id1, 1);
    const int32_t b2 = end_body(j, kind2, id2, 3);
    if (b1 > 0 && !(body_real(b1, rigid_rword::mass) != 0.0)) fail(j, 2, 2, message_massless);
    if (b2 > 0 && !(body_real(b2, rigid_rword::mass) != 0.0)) fail(j, 2, 4, message_massless);
    // A joint of a body with itself joins nothing: its forces would cancel
    // on the one body.
    if (b1 > 0 && b1 == b2) fail(j, 2, 4, message_same_body);
    // Leaves the stored words unfilled for a joint that lacks a body or a system. Errors are
    // gathered over the whole list this way instead of stopping at the first one.
    if (b1 <= 0 || b2 <= 0 || csys1 < 1 || csys2 < 1) continue;  // reported above

    const double* s1 =
        ra + ip_csys_rdat + int64_t{csys_record_width} * (csys1 - 1) - 1;  // s1[k] is word k
    const double* s2 = ra + ip_csys_rdat + int64_t{csys_record_width} * (csys2 - 1) - 1;
    // Starts above realistic values so that the first body replaces it; after the loop the weaker
    // of the two bodies sets both figures.
    double mass = 1e300, inertia = 1e300;
    const int32_t bodies[2] = {b1, b2};
    for (int32_t b : bodies) {
      double r2 = 0.0;
      for (int k = 0; k < 3; ++k)
        r2 += (body_real(b, rigid_rword::centre + k) - s1[csys_rword::origin + k]) *
              (body_real(b, rigid_rword::centre + k) - s1[csys_rword::origin + k]);
      // The floor avoids a division by zero when the joint sits at the body's centre; the quotient
      // is then huge and the body's own mass decides.
      const double lever = std::max(std::sqrt(r2), 1e-20);
      const double ib = smallest_moment(b);
      // A force at lever r also turns the body, which resists there like a mass of I / r^2. With a
      // mass of 10, a least moment of 2 and a lever of 0.5 the quotient is 8, so 8 is used.
      mass = std::min({mass, body_real(b, rigid_rword::mass), ib / (lever * lever)});
      inertia = std::min(inertia, ib);
    }
    ia[ip_rigid_idata + int64_t{rigid_idata_width} * (b1 - 1) + rigid_iword::attached - 1] = 1;
    ia[ip_rigid_idata + int64_t{rigid_idata_width} * (b2 - 1) + rigid_iword::attached - 1] = 1;
    jint(j, joint_iword::marker_1) = jint(j, joint_iword::marker_2) = 6;
    jint(j, joint_iword::body_1) = b1;
    jint(j, joint_iword::body_2) = b2;
    jint(j, joint_iword::translation_code) = tcode;
    jint(j, joint_iword::rotation_code) = rcode;
    jint(j, joint_iword::id) = id;
    jint(j, joint_iword::end_1_kind) = kind1;
    jint(j, joint_iword::end_1_id) = id1;
    jint(j, joint_iword::end_2_kind) = kind2;
    jint(j, joint_iword::end_2_id) = id2;
    for (int k = 0; k < 3; ++k) {
      jint(j, joint_iword::torque_curve + k) = curves[k];
      jint(j, joint_iword::stiffness_curve + k) = curves[3 + k];
    }
    jint(j, joint_iword::csys_1) = csys1_id;
    jint(j, joint_iword::csys_2) = csys2_id;
    // Both points start at the origin of the first system, so the joint begins with no separation.
    // The second system supplies axes only; its origin is not read.
    for (int k = 0; k < 3; ++k) {
      jreal(j, joint_rword::point_1 + k) = s1[csys_rword::origin + k];
      jreal(j, joint_rword::point_2 + k) = s1[csys_rword::origin + k];
      jreal(j, joint_rword::friction_torque + k) = entry_real(command_rigid_body_joint, j, 10 + k);
    }
    jreal(j, joint_rword::stiffness) = stiffness;
    jreal(j, joint_rword::mass) = mass;
    jreal(j, joint_rword::inertia) = inertia;
    jreal(j, joint_rword::clearance) = clearance;
    jreal(j, joint_rword::damping) = damping;
    for (int k = 0; k < 6; ++k) jreal(j, joint_rword::limits + k) = limit[k];
    for (int k = 0; k < 9; ++k) {
      jreal(j, joint_rword::frame_1 + k) = s1[csys_rword::x_axis + k];
      jreal(j, joint_rword::frame_2 + k) = s2[csys_rword::x_axis + k];
    }
  }
  if (output_enabled == 1 && n_joints > 0) {
    const std::string& path = output_file_path(joint_out_entry);
    // Failure to open the file ends the run here, before a step has been taken.
    if (!open_output_unit(joint_out_unit, path, "w")) {
      std::printf(" Error: Can not open the time-history file %s\n", path.c_str());
      exit_program(1);
    }
    write_title_block(output_units[joint_out_unit].file, 80, titles);
  }
  set_error_context(0, 0, 0, 0);
}

void rigid_body_joints_step() {
  if (n_joints == 0) return;
  const double dt = time_step, t = sim_time;
  // While the time is still shorter than one step there is no completed motion to follow, so
  // points, frames, energies and the joint time step are left untouched.
  if (dt > t) return;
  timer_start(timer_rigid_body);
  energy_terms.joint_elastic_energy = energy_terms.joint_dissipated_energy = 0.0;
  // Reset for each call and lowered only by joints with a given stiffness; the default stiffness
  // is built from the step itself.
  joint_time_step = 1e20;
  // Decided once before the loop, so the joints of one step are either all written or all left
  // out.
  const bool rows = output_enabled == 1 && (t == 0.0 || history_output_due());
  EvaluationContext& context = evaluation_context();
  for (int32_t j = 1; j <= n_joints; ++j) {
    const int32_t b1 = jint(j, joint_iword::body_1), b2 = jint(j, joint_iword::body_2);
    if (b1 <= 0 || b2 <= 0) continue;
    const int32_t tcode = jint(j, joint_iword::translation_code),
                  rcode = jint(j, joint_iword::rotation_code);
    // The largest step so far, not the current one, sets the default stiffness. It can therefore
    // only soften over a run and does not jump up when the step shrinks.
    const double h = std::max(jreal(j, joint_rword::largest_step), dt);
    jreal(j, joint_rword::largest_step) = h;
    double* p1 = &jreal(j, joint_rword::point_1);
    double* p2 = &jreal(j, joint_rword::point_2);
    const double* c1 = &body_real(b1, rigid_rword::reference);
    const double* c2 = &body_real(b2, rigid_rword::reference);
    const double* v1 = &body_real(b1, rigid_rword::velocity);
    const double* v2 = &body_real(b2, rigid_rword::velocity);
    const double* w1 = &body_real(b1, rigid_rword::spin);
    const double* w2 = &body_real(b2, rigid_rword::spin);
    // The joint points follow their bodies rigidly over the last step: the
    // arm from where the centre was turns with the spin and the centre is
    // where the body has put it. (Moved along the tangent, a point would
    // drift off its body by r (w dt)^2 / 2 per step; pulled back by the
    // joint, a turning body would speed up.) The levers of the force run
    // from the centres to the moved points.
    double r1[3], r2[3];
    move_with_body(p1, c1, v1, w1, dt, r1);
    move_with_body(p2, c2, v2, w2, dt, r2);
    for (int k = 0; k < 3; ++k) jreal(j, joint_rword::spin_integral + k) += dt * (w2[k] - w1[k]);
    double d[3];
    // Points from body 1 to body 2, in global axes. The signs of the forces on the two bodies
    // further down depend on this.
    for (int k = 0; k < 3; ++k) d[k] = p2[k] - p1[k];
    const double dlen = std::sqrt(dot3(d, d));

    const double k_given = jreal(j, joint_rword::stiffness), mass = jreal(j, joint_rword::mass),
                 inertia = jreal(j, joint_rword::inertia), z = jreal(j, joint_rword::damping);
    double kt, kr, ct, cr;
    if (k_given != 0.0) {
      kt = k_given;
      // Scaled so that kr / inertia equals k / mass: rotation and translation then have the same
      // natural frequency and one time step suits both.
      kr = k_given * inertia / mass;
      ct = 2.0 * z * std::sqrt(k_given * mass);
      // The rotational counterpart of ct: critical damping of kr on I.
      cr = 2.0 * z * std::sqrt(kr * inertia);
      // With mass 2 and stiffness 2e5 the limit is sqrt(0.1 * 2 / 2e5) = 0.001.
      joint_time_step = std::min(joint_time_step, std::sqrt(0.1 * mass / k_given));
    } else {
      // The same rule solved for the stiffness: sqrt(0.1 mass / kt) comes out as h, so these
      // springs ask for no smaller step.
      kt = 0.1 * mass / (h * h);
      kr = 0.1 * inertia / (h * h);
      ct = z * mass / h;
      cr = 0.1 * inertia / h;
    }
    // A spring across a gap resists turning with about kt * dlen^2, which is held to kr here. With
    // kr = 100 and a gap of 0.1 kt is capped at 1e4; a zero gap needs no cap.
    if (dlen != 0.0) kt = std::min(kt, kr / (dlen * dlen));

    double* f1 = &jreal(j, joint_rword::frame_1);
    double* f2 = &jreal(j, joint_rword::frame_2);
    double u[3], u_old[3];
    for (int i = 0; i < 3; ++i) {
      // Old and new separation are both projected on the axes of frame 1 before it turns. Turning
      // the frame first would change the axes used for u and for the stored force history; both
      // vectors must share one set of axes for their difference to be a true displacement.
      u[i] = dot3(d, f1 + 3 * i);
      u_old[i] = dot3(&jreal(j, joint_rword::separation), f1 + 3 * i);
    }
    joint_frame_rotate(f2, w2, dt);
    joint_frame_rotate(f1, w1, dt);

    // A hinge's free axes: their cross product measures the misalignment.
    const int free_axis = rcode == 4 ? 2 : rcode == 5 ? 0 : rcode == 6 ? 1 : -1;
    double s[3] = {0.0, 0.0, 0.0};
    if (free_axis >= 0) cross3(f1 + 3 * free_axis, f2 + 3 * free_axis, s);
    const double sg = std::sqrt(dot3(s, s));

    double penetration = 0.0;
    for (int i = 0; i < 3; ++i) {
      // Free directions get the factor 0, so sliding along them does not count as penetration. The
      // result goes into the output row; the spring forces below are computed from u itself.
      const double g = (1.0 - code_factor[tcode][i]) * u[i];
      penetration += g * g;
    }
    penetration = std::max(0.0, std::sqrt(penetration) - jreal(j, joint_rword::clearance));

    double fe[3], fd[3];
    for (int i = 0; i < 3; ++i) fd[i] = ct * (u[i] - u_old[i]) / dt;
    double& et = jreal(j, joint_rword::elastic_energy);
    for (int i = 0; i < 3; ++i) {
      const int32_t curve = jint(j, joint_iword::stiffness_curve + i);
      if (code_factor[tcode][i] == 0.0) {
        fe[i] = kt * u[i];
        // Adds the change in stored energy over the step, since et accumulates. For kt = 1000 and
        // u going from 0.001 to 0.002 this is 0.5 * 1000 * (4e-6 - 1e-6) = 0.0015.
        et += 0.5 * kt * (u[i] * u[i] - u_old[i] * u_old[i]);
      } else if (curve != 0) {
        // All three displacements go into the cells because a curve expression may refer to them.
        // The force at the old time has to be evaluated while the old displacements are there; the
        // mean of both values then gives the work over the step.
        for (int k = 0; k < 3; ++k) context.cell[cell_dispx + k] = u_old[k];
        const double before = load_curve_value(curve, t - dt);
        for (int k = 0; k < 3; ++k) context.cell[cell_dispx + k] = u[k];
        fe[i] = load_curve_value(curve, t);
        // A free direction with a curve keeps one hundredth of the penalty damping, so the curve
        // dominates the response.
        fd[i] *= 0.01;
        et += 0.5 * (u[i] - u_old[i]) * (before + fe[i]);
      } else {
        // The damping force was set for all directions above; clearing it here keeps free motion
        // out of the dissipated energy summed next.
        fe[i] = fd[i] = 0.0;
      }
    }
    double& dissipated = jreal(j, joint_rword::dissipated);
    for (int i = 0; i < 3; ++i) dissipated += fd[i] * (u[i] - u_old[i]);

    // Relative rotation of frame 2 against frame 1, followed through +-pi.
    double rel[9];
    // Entry (r, c), stored by columns, is axis c of frame 2 along axis r of frame 1; equal frames
    // give the identity.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) rel[r + 3 * c] = dot3(f1 + 3 * r, f2 + 3 * c);
    double nr[3] = {0.0, 0.0, 1.0}, angle = 0.0;
    rotation_axis(rel, nr, angle);
    const double previous = jreal(j, joint_rword::unwrapped_angle);
    // Splits the angle of the last step into whole turns and a remainder, which lies between -2 pi
    // and 2 pi and is compared with the new principal angle.
    const double turns = static_cast<double>(static_cast<float>(std::trunc(previous / (2.0 * pi))));
    const double base = 2.0 * pi * turns;
    const double pr = previous - base;
    double c = angle;
    // Picks the branch nearest to the last angle. From 3.1 to a new angle of -3.1 the remainder
    // exceeds 0.75 pi, so c = -3.1 + 2 pi = 3.183. From 6.2 to 0.05 it exceeds 1.75 pi, and c =
    // 6.333; the next step then counts one whole turn. The tests for 1.75 pi must come first, as
    // the wider ones would otherwise be considered for the same remainder.
    if (pr < -1.75 * pi && angle < 0.0) c = angle - 2.0 * pi;
    else if (pr > 1.75 * pi && angle > 0.0) c = angle + 2.0 * pi;
    else if (pr < -0.75 * pi && angle > 0.0) c = angle - 2.0 * pi;
    else if (pr > 0.75 * pi && angle < 0.0) c = angle + 2.0 * pi;
    c += base;
    jreal(j, joint_rword::unwrapped_angle) = c;
    double e[3];
    // For a hinge the free axis takes its share of the unwrapped rotation vector, while the two
    // locked axes take the components of s, about the sine of the misalignment. Thus many turns
    // about the free axis do not disturb the locked ones.
    switch (rcode) {
      case 4: e[0] = dot3(f1, s); e[1] = dot3(f1 + 3, s); e[2] = nr[2] * c; break;
      case 5: e[0] = nr[0] * c; e[1] = dot3(f1 + 3, s); e[2] = dot3(f1 + 6, s); break;
      case 6: e[0] = dot3(f1, s); e[1] = nr[1] * c; e[2] = dot3(f1 + 6, s); break;
      default: for (int k = 0; k < 3; ++k) e[k] = nr[k] * c;
    }
    double rate[3];
    for (int k = 0; k < 3; ++k) rate[k] = (e[k] - jreal(j, joint_rword::previous_angles + k)) / dt;
    double stop[3], excess = 0.0, damp[3], torque[3] = {0, 0, 0}, friction[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      const double lower = jreal(j, joint_rword::limits + 2 * k),
                   upper = jreal(j, joint_rword::limits + 1 + 2 * k);
      stop[k] = 0.0;
      // Beyond a limit a spring pushes back in proportion to the overshoot. A locked axis has both
      // limits at 0, so it springs back from either side: e = 0.01 gives kr * 0.01.
      if (e[k] < lower) {
        stop[k] = kr * (e[k] - lower);
        excess += (e[k] - lower) * (e[k] - lower);
      } else if (e[k] > upper) {
        stop[k] = kr * (e[k] - upper);
        excess += (e[k] - upper) * (e[k] - upper);
      }
      // Strict on both sides, so a locked axis is not inside even at exactly 0 and keeps its
      // damping.
      const bool inside = lower < e[k] && e[k] < upper;
      damp[k] = inside ? 0.0 : cr * rate[k];
    }
    for (int k = 0; k < 3; ++k) {
      // Angles go in as degrees but rates stay in radians per unit time. The cells of all axes are
      // filled before a torque curve is evaluated, so a curve for one axis can refer to the
      // others.
      context.cell[cell_thetax + k] = e[k] * 57.29577951308232;
      context.cell[cell_spinx + k] = rate[k];
    }
    for (int k = 0; k < 3; ++k) {
      const int32_t curve = jint(j, joint_iword::torque_curve + k);
      if (curve == 0) continue;
      context.cell[cell_theta] = e[k] * 57.29577951308232;
      // The curve is read at the angle of its own axis in degrees, unlike the stiffness curves,
      // which are read at the time.
      torque[k] = load_curve_value(curve, e[k] * 57.29577951308232);
    }
    // Work by the mean of the last and the present torque times the angle change rate * dt. It
    // must come before curve_moment is overwritten at the end of the loop.
    jreal(j, joint_rword::torque_work) +=
        0.5 * dt * (dot3(torque, rate) + dot3(&jreal(j, joint_rword::curve_moment), rate));
    for (int k = 0; k < 3; ++k) {
      const double lower = jreal(j, joint_rword::limits + 2 * k),
                   upper = jreal(j, joint_rword::limits + 1 + 2 * k);
      const double limit_torque = jreal(j, joint_rword::friction_torque + k);
      if (!(lower < e[k] && e[k] < upper) || limit_torque == 0.0) continue;
      double& anchor = jreal(j, joint_rword::anchor + k);
      const double before = anchor;
      // Friction acts as a spring of stiffness kr tied to an anchor angle, so the joint can stick
      // without needing a sign of the rate.
      const double trial = kr * (e[k] - anchor);
      if (trial > limit_torque) {
        // The anchor slides until the spring carries just the limit. With kr = 100, a limit of 5,
        // anchor 0 and e = 0.08 the trial is 8, so the anchor moves to 0.03 and the torque is 5.
        anchor = e[k] - limit_torque / kr;
        friction[k] = limit_torque;
      } else if (trial < -limit_torque) {
        anchor = e[k] + limit_torque / kr;
        friction[k] = -limit_torque;
      } else {
        friction[k] = trial;
      }
      // Only sliding of the anchor dissipates: in the same example 5 * 0.03 = 0.15. While stuck
      // the anchor does not move and nothing is added.
      dissipated += limit_torque * std::fabs(anchor - before);
    }
    // The stop energy is worked out afresh from the present overshoot, stop^2 / (2 kr) per axis,
    // whereas et is a running sum.
    const double elastic = 0.5 * dot3(stop, stop) / kr + et;
    if (sg != 0.0) {
      // Only the part of the hinge's damping about its misalignment acts.
      double global[3] = {0, 0, 0};
      // The damping is taken to global axes, projected on the unit vector s / sg and brought back
      // to frame 1. With sg at zero this is skipped, which avoids the division.
      for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i) global[i] += damp[k] * f1[3 * k + i];
      double along = 0.0;
      for (int i = 0; i < 3; ++i) along += global[i] * s[i] / sg;
      for (int k = 0; k < 3; ++k) damp[k] = along * dot3(f1 + 3 * k, s) / sg;
    }
    // The damping at the stops dissipates too: its work over the step goes
    // into the dissipated energy, so the balance keeps what it takes.
    dissipated += dt * dot3(damp, rate);
    double force_local[3], moment_local[3], force[3] = {0, 0, 0}, moment[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      force_local[k] = fe[k] + fd[k];
      moment_local[k] = damp[k] + torque[k] + stop[k] + friction[k];
      // The axes of the turned frame 1 carry the local components into global ones, the form in
      // which the bodies collect their loads.
      for (int i = 0; i < 3; ++i) {
        force[i] += force_local[k] * f1[3 * k + i];
        moment[i] += moment_local[k] * f1[3 * k + i];
      }
    }
    // Six words per body, force first and then moment.
    double* a1 = ra + ip_rigid_force + 6 * int64_t{b1 - 1};
    double* a2 = ra + ip_rigid_force + 6 * int64_t{b2 - 1};
    double m1[3], m2[3];
    cross3(r1, force, m1);
    cross3(r2, force, m2);
    for (int i = 0; i < 3; ++i) {
      // Added, not assigned, since several joints may load one body. Body 1 is drawn towards point
      // 2 and body 2 gets the opposite force; each moment uses the lever from its own body's
      // centre.
      a1[i] += force[i];
      a1[3 + i] += m1[i] + moment[i];
      a2[i] -= force[i];
      a2[3 + i] -= m2[i] + moment[i];
    }
    energy_terms.joint_elastic_energy += jreal(j, joint_rword::torque_work) + elastic;
    energy_terms.joint_dissipated_energy += dissipated;
    // Stored last, because separation, previous_angles and curve_moment are read above as the
    // values of the last step.
    for (int k = 0; k < 3; ++k) {
      jreal(j, joint_rword::separation + k) = d[k];
      jreal(j, joint_rword::previous_angles + k) = e[k];
      jreal(j, joint_rword::curve_moment + k) = torque[k];
      jreal(j, joint_rword::force + k) = force_local[k];
      jreal(j, joint_rword::moment + k) = moment_local[k];
      jreal(j, joint_rword::angles + k) = e[k];
      jreal(j, joint_rword::rates + k) = rate[k];
    }
    if (rows) {
      double values[19];
      for (int k = 0; k < 3; ++k) {
        // The row gives the point midway between the two joint points, then separation, angles in
        // radians, force and moment along the axes of frame 1.
        values[k] = 0.5 * (p1[k] + p2[k]);
        values[3 + k] = u[k];
        values[6 + k] = e[k];
        values[9 + k] = force_local[k];
        values[12 + k] = moment_local[k];
      }
      values[15] = static_cast<float>(dissipated);
      values[16] = static_cast<float>(elastic);
      values[17] = penetration;
      values[18] = std::sqrt(excess);
      write_joint_row(j, values);
    }
  }
  timer_stop(timer_rigid_body);
}
