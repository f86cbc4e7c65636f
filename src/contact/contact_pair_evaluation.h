// Evaluation of one pair (contact point p of its own contact face f,
// candidate contact face c) in the contact search thread: whether they touch
// and, when p has penetrated c, the penalty normal force with viscous
// damping, Coulomb friction from an elastic tangential spring, wear, and
// their distribution over the nodes of both parent faces. It also keeps the
// per-node penetration records, the contact stiffness sums behind the
// critical contact time step, the mass-scaling demand of both parent faces,
// and the definition's force and energy sums.
//
// The friction and wear functions are evaluated with the contact variables
// (pres, x y z, X Y Z, vx vy vz, vtang) stored in the calling thread's
// evaluation context, which the search thread owns for its lifetime.
#pragma once

#include <cstdint>
#include <vector>

#include "state/contact_state.h"

// The parameters of the definition that governs a pair, collected by the
// point search before each evaluation.
struct ContactParameters {
  int32_t definition = 0;
  double stiffness = 0.0;          // k
  double tangential_stiffness = 0.0;
  double friction = 0.0;           // mu
  double damping = 0.0;            // c_d
  double max_initial_penetration = 0.0;    // real word 24
  double initial_penetration_offset = 0.0; // real word 25
  double edge_cosine = 0.0;        // real word 6
  int32_t friction_function = 0;   // internal curve index, 0 none
  int32_t wear_own = 0, wear_candidate = 0;
  int32_t edge_flag = 0;
};

// A pair counts in the critical contact step while it is closer than this
// many motion bounds of the step (a point passed over by its search budget
// as well): a pair that closes within the next steps, also with its motion
// speeding up, finds the step already bounded.
inline constexpr double contact_reach_steps = 3.0;
// Once no pair of a definition is within reach, its held critical step
// rises by at most this factor a step (contact_point_search.cpp).
inline constexpr double contact_step_relaxation = 1.001;

// max(1, mass scale) * sqrt(1 + selective mass scaling factor) of the
// element that owns the contact face.
double contact_face_mass_factor(int32_t face);

// A contact face's critical step combined with that of the element that
// owns it: the penalty springs act on the nodes that the element's stiffness
// already holds, and the largest eigenvalue of the two together is at most
// the sum of theirs, so the pair is stable for 1 / sqrt(1 / dt_c^2 +
// 1 / dt_e^2). The contact step alone where the element has none.
double with_element_step(int32_t face, double contact_step);

// The same with the element steps held by hold_contact_element_steps: what
// the contact search uses, since it runs beside the stress update, which
// rewrites the elements' stiffness words and failure flags. A face past
// the held ones keeps the contact step alone.
double with_held_element_step(int32_t face, double contact_step);

// Takes the stable step of the element behind every contact face (and in
// a run's first step its volume, which the initial penetrations read), on
// the main thread before the search starts (the contact update calls it).
void hold_contact_element_steps();

// What the evaluations of a step change beyond their own contact point:
// sums over faces, nodes and definitions that the other points add to as
// well. The point search keeps them for each block of contact faces in the
// order of evaluation and adds the blocks in face order once every point is
// searched, so that each sum is formed in one order on any number of
// threads, and no evaluation sees what another one of the step recorded.
struct ContactStepEffects {
  // A share of a contact face's stiffness for its critical step.
  struct FaceStiffness {
    int32_t face, definition;
    double stiffness_area;  // k * area * point weight
  };
  // A pair in contact: the definition's sums, the parts in contact, the
  // penetration records of both faces' corners, the mass-scaling demand of
  // both parent faces, and the force spread over the nodes of both parent
  // faces by the shape values shapes[first_shape ..] (the point's face
  // first).
  struct PairForce {
    int32_t definition, face, candidate;
    int32_t nodes_face, nodes_candidate;  // shape values of each side
    bool worn_face, worn_candidate;       // the side has a wear function
    float pene, offset;
    double force[3], normal_force, friction_force;
    double elastic_energy, friction_work;
    // Damping work of the pair in the step: the force at t along half the
    // last step's relative displacement, booked with the search; the
    // damping force on the candidate's side (on the point's side its
    // negative) and the two parent faces, for the other half along the
    // step's own displacement once the nodes have moved
    // (book_contact_damping_of_step in contact_point_search.h).
    double damping_work, damping_force[3];
    // Work of the normal spring along half the last step's relative
    // displacement, and its force on the candidate's side.
    double spring_work, spring_force[3];
    int32_t parent_face, parent_candidate;
    double step_face, step_candidate, weight;
    double g, normal[3];  // penetration and the candidate's push direction
    double wear_face, wear_candidate, w_f, a_p;
    int64_t first_shape;
  };
  std::vector<FaceStiffness> stiffness;
  std::vector<InitialContactPenetration> initial;
  std::vector<PairForce> pairs;
  std::vector<double> shapes;

  void clear() {
    stiffness.clear();
    initial.clear();
    pairs.clear();
    shapes.clear();
  }
};

// Adds what one block of evaluations recorded to the face, node and
// definition tables, in the order it was recorded.
void apply_contact_step_effects(const ContactStepEffects& effects);
// The same in two parts: the node penetration records (the largest
// penetration of each node in the step and its push direction), and all
// the rest. The search reads the push directions of the step before, so
// the records wait until it is over, while the rest may be added as it goes
// on; each part added block by block in block order gives what adding the
// blocks whole does, since the parts write different words.
void apply_contact_penetration_records(const ContactStepEffects& effects);
void apply_contact_step_sums(const ContactStepEffects& effects);

// What the device search gives a pair when the search runs on a device:
// the slot's projection record (parent-face coordinates, unused, exit-edge
// distance), whether the candidate is the point's previous master (its
// near-parallel gate is then off), and the definition's extra capture depth
// (real word 33) for points that penetrated before.
struct DeviceSlot {
  const float* record = nullptr;
  bool previous_master = false;
  double capture_extra = 0.0;
};

// Returns c when p is in contact with c, else 0; distance receives the
// pair's distance. edge_nodes: the up to four nodes of the point's edge
// (0 where none); previous_penetration: P_prev of the point search. What the
// pair changes beyond point p goes to effects.
// With `device` (the evaluation of a device slot) the pair is evaluated
// with the device's projection of the slot, and the point size comes from
// the contact face's height as the device returned it (ip_csup_slide).
int32_t evaluate_contact_pair(const ContactParameters& parameters, int32_t p, int32_t f, int32_t c,
                              const int32_t edge_nodes[4], double previous_penetration, double& distance,
                              ContactStepEffects& effects, const DeviceSlot* device = nullptr);

// Share of the largest corner height that sizes a contact point, by the
// number m of points of its contact face.
inline double contact_point_size_factor(int32_t m) {
  return m == 1 ? 0.5 : m == 3 ? 0.25 : m == 6 ? 0.17 : 0.1;
}
