// Heat exchange between bodies that touch: the phase "thermal contact" after
// the contact threads are joined. Every exchange lumps the heat capacities
// of the integration points next to the faces of each side, moves heat with
// one bounded exponential law, and raises each face's points by the face's
// increment; ip_face_shield keeps the share of each face's area in thermal
// contact for the surface heat loads.
#pragma once

#include <cstdint>
#include <vector>

// The phase: nothing while the thermal solution is off or at time 0; then
// the legacy contact, *CONTACT and tie exchanges, each behind its own gate.
void update_contact_heat();

// Heat capacity per unit mass of the material at temperature t: its curve
// when it has one, else its constant.
double capacity_at(int32_t material, double t);

// Heat leaving side 1 for capacities c1, c2 at temperatures t1, t2 and a
// conductance-time product k: the exact equalisation of two lumped
// capacities, limited to half of it per step.
double exchange_heat(double c1, double t1, double c2, double t2, double k);

// One face of a master-side stencil: kind 1 the face itself, 2 the
// neighbour in the first local direction, 3 in the second, 4 a face around
// the corner node.
struct StencilFace {
  int32_t face = 0;
  int32_t kind = 0;
  double weight = 0.0;
};

// The faces that share the heat at local point (xi, eta) of master face H
// with neighbour faces `neighbours` (slots 1-4 across the edges from corner
// k to k+1): H with 1 - 0.499 (|xi| + |eta|), the neighbour towards the
// larger coordinate with 0.499 (||xi| - |eta||), and every outer face around
// the nearest corner with 0.499 (|xi| + |eta|), divided among them when
// share_corner_weight. The list grows as far as the mesh needs.
void master_stencil(int32_t face, double xi, double eta, const int32_t neighbours[4], bool share_corner_weight,
                    std::vector<StencilFace>& stencil);

// The element of the face, its temperature position and the integration
// points next to the face (count 0 when the material keeps no temperature
// or the face is not among the element's faces).
void face_heat_points(int32_t face, int32_t& element, int32_t& family, int32_t& position, int32_t points[16],
                      int32_t& count);

// Raises the points of a face by increment dt so that the capacity-weighted
// mean rises by exactly dt: up to the face's own temperature range the
// coldest points take most of a gain and the hottest most of a loss, the
// rest is added to every point. Returns the heat stored (sum of C change).
double spread_face_increment(int32_t face, double dt);
