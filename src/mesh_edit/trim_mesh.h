// Mesh trimming during the run: every step, each *TRIM line whose trim
// time has passed (sim_time strictly greater) cuts the cubic hexahedra and
// cubic prisms of its parts along its swept surface, once. For one line,
// in order: the corners are classified against the surface; each far
// corner of a cut element moves to the nearest point where an edge from a
// seed-side corner crosses the surface (seed-side corners never move); a
// cut element with a far corner no crossing reaches is removed; strongly
// compressed elements fail; the higher-order nodes follow their corners;
// the positions and displacements are committed; the moved elements'
// geometry is reset (failing those left with under a tenth of their
// volume, the others losing the share of their mass that was cut off);
// the displacement values of higher-order nodes are rewritten; and every
// element of the line's parts with a corner the fill from the seed node
// does not reach, or with all corners in the surface, is removed with its
// mass. Elements of other parts are never removed.
//
// The services of the element, material and surface areas come in as
// function pointers, filled by the run's step (run/trim_step.h).
#pragma once

#include <cstdint>

struct TrimServices {
  // Current over stored volume of a cubic hexahedron.
  double (*hexc_volume_ratio)(int32_t element);
  // Resets the geometry of a cubic hexahedron (6) or prism (9) to its
  // current nodes; ratio: new over old volume, unchanged for a failed one.
  void (*reset_geometry)(int32_t element, int32_t family, double& ratio);
  // The second half of the stress work of this step's update,
  // 1/2 sigma : deps x volume over the element's points (taken before the
  // trim moves anything).
  double (*step_work)(int32_t element, int32_t family);
  // Takes a live element out of the model (its energy and mass booked,
  // the eroded-element report); work: its step_work.
  void (*remove_element)(int32_t element, int32_t family, double work);
  // The element's stored elastic energy.
  double (*elastic_energy)(int32_t element, int32_t family);
  // Books the share of a kept element's material that the cut took away:
  // that share of its mass, of its elastic energy (taken before the move)
  // and of its step work leaves the model, with the removed energy.
  void (*remove_share)(int32_t element, int32_t family, double share, double elastic, double work);
  // The exterior surface and the node normals after the trim.
  void (*surface_changed)();
};

// Whether a trim line acts in this step (sim_time past its trim time).
bool trim_line_due();

// Returns at once (allocating nothing) unless a trim line is due.
void trim_mesh(const TrimServices& services);
