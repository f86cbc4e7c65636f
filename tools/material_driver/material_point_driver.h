// A single-point driver of the material models: one linear tetrahedron of
// one material, set up and updated by the solver's own set-up and
// stress-update dispatch, whose single integration point follows a
// prescribed deformation path F(t) = R(t) U(t).
//
// Each step forms F, splits it into rotation and stretch with the element
// routines' polar decomposition, builds the strain increment from the old
// and new stretch (the midpoint rule the elements use), sets the point's
// volume from det F and calls the update dispatch. The model works in the
// corotational frame; the stress the driver reports is turned back by R.
//
// The driver owns the solver's model database while it lives: one driver at
// a time, and nothing else may use the database meanwhile.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace material_driver {

using Six = std::array<double, 6>;   // 11 22 33 12 23 13, engineering shears for strains
using Nine = std::array<double, 9>;  // 3x3 matrix in column order

inline constexpr Nine identity{1, 0, 0, 0, 1, 0, 0, 0, 1};

// A material as the material report leaves it: the type, the completed
// parameter block (slot 1 at index 0; up to 100 slots), an optional
// equation of state (its parameters and its type, 1 Gruneisen, 2 polynomial,
// 3 Tait) and history values placed before the set-up (slot 1 at index 0;
// e.g. material axes or a temperature).
struct Material {
  int32_t type = 1;
  std::vector<double> prm;
  std::vector<double> eos;
  int32_t eos_type = 1;
  std::vector<std::pair<int32_t, double>> initial_history;  // slot (from 1), value
  // Tabulated curves (x, y pairs) with the user IDs of curve_ids, or 1, 2,
  // ... when curve_ids is empty.
  std::vector<std::vector<std::pair<double, double>>> curves;
  std::vector<int32_t> curve_ids;
  double element_size = 0.01;
  // The point's volume (and its element's); 0: the cube of element_size.
  double volume = 0.0;
};

// One row of the driver's output: after the step at `time`.
struct Row {
  double time = 0.0;
  Six strain{};     // accumulated corotational strain
  Six stress{};     // global frame (R sigma R^T)
  Six corotational_stress{};
  std::vector<double> history;
  double energy = 0.0;  // the point's internal energy density
  Six stiffness{};      // the element's stiffness slots
  int32_t fail = 0;
  double volume_ratio = 1.0;  // det F
  // The point's equation-of-state data: pressure (with the bulk viscosity),
  // energy (an energy, not a density), pressure offset.
  std::array<double, 3> eos{};
};

class DevicePointGroup;

// Where the point's stress update runs: the host's dispatch, or the
// material type's device unit on the (emulated) device, the element being a
// one-element group of the device stress job (device_point_group.h). The
// set-up, the path and the rows are the same on both sides.
enum class Side { host, device };

class PointDriver {
 public:
  // Builds the one-element model and runs the material set-up. On the
  // device side a type without a device unit, or a material its unit leaves
  // on the host, throws std::invalid_argument (the database is left empty).
  explicit PointDriver(const Material& material, Side side = Side::host);
  ~PointDriver();
  PointDriver(const PointDriver&) = delete;
  PointDriver& operator=(const PointDriver&) = delete;

  // One step of size dt to the deformation gradient r u.
  Row step(const Nine& u, const Nine& r, double dt);
  // One step of uniaxial stress: axial stretch a along axis 1 under the
  // rotation r, the two lateral stretches (kept equal) found by secant
  // iteration from the previous ones until the mean lateral stress is below
  // 1e-6 of the axial one. Each trial restarts from the state before the
  // step. Exact for the isotropic types; for the others the mean lateral
  // stress is what vanishes.
  Row step_uniaxial_stress(double a, const Nine& r, double dt);
  double lateral_stretch() const { return lateral_; }

  // The current state without stepping (after set-up: the set-up's values).
  Row state() const;

  // The element's parameter block and history block in the database (guard
  // and repeatability checks).
  const double* parameters() const;
  double* history();
  int32_t history_length() const;
  // The history block lies between two runs of guard_count guard values;
  // true while every guard still holds guard_value.
  bool guards_intact() const;
  // Runs the material set-up again on the same parameter block (the set-up
  // must leave the block as it found it the first time).
  void setup_again();

  static constexpr int32_t guard_count = 8;
  static constexpr double guard_value = -7.25e33;

 private:
  int32_t type_;
  double time_ = 0.0;
  Six u_old_{1, 1, 1, 0, 0, 0}, ui_old_{1, 1, 1, 0, 0, 0};
  Nine r_ = identity;
  double lateral_ = 1.0;
  std::string saved_eroded_name_;
  std::unique_ptr<DevicePointGroup> device_;  // null on the host side

  struct Snapshot;
  Snapshot save() const;
  void release();  // gives the database and the device blocks back
  void restore(const Snapshot& s);
};

// One CSV line of the row: time, strains, stresses, energy, stiffness slots,
// fail flag, history values; and the matching header line.
std::string csv_header(int32_t history_length);
std::string csv_line(const Row& row);

// The standard stretch paths: U at fraction s of the path (0..1) for the
// path's largest strain `amount` (a stretch ratio minus 1; for shear the
// engineering shear). Uniaxial strain stretches axis 1 alone; simple shear
// is F = I + gamma e1 (x) e2 split into its stretch part; hydrostatic
// stretches all three axes equally.
Nine uniaxial_strain(double stretch);
Nine hydrostatic(double stretch);
Nine simple_shear_stretch(double gamma);
// The rotation part of simple shear (F = R U).
Nine simple_shear_rotation(double gamma);
// Confined simple shear: F = I + gamma e1 (x) e2 - (gamma / 10) e3 (x) e3,
// simple shear with axis 3 pressed in at a tenth of the shear, so that the
// pressure is a definite compression from the first step on (plain simple
// shear keeps the volume, and its pressure is round-off of either sign).
// The stretch part; the rotation is simple_shear_rotation(gamma).
Nine confined_shear_stretch(double gamma);
// A rotation by angle (radians) about the unit axis n.
Nine rotation(const double n[3], double angle);
Nine product(const Nine& a, const Nine& b);

}  // namespace material_driver
