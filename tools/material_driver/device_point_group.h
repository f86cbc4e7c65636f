// The single-point driver's device side: the driver's one element as a
// one-element group of the device stress job, whose stresses the material
// type's device unit updates on the device instead of the host's dispatch.
//
// Each step the element's state goes from the model database to the
// device (strain, increment, stress, history, U, F, R, volumes,
// equation-of-state data, stiffness, fail flag and the curve tables), the
// group's erosion checks, the unit's driver and, with an equation of state,
// the device's pressure update run there, and the state comes back. The
// host keeps the work around it as its dispatch does: the equation-of-state
// pressure work and the two halves of the stress work, and the report of a
// failed element (an explosive whose equilibrium failed stops the program
// with the host's message).
#pragma once

#include <cstdint>
#include <memory>

namespace material_driver {

class DevicePointGroup {
 public:
  // The group of the driver's element (family 1, one point) of material
  // type `type` with `history_length` history values a point, on device 0;
  // with no device present the driver makes one emulated device. A type
  // without a device unit, or a material that its unit leaves on the host,
  // throws std::invalid_argument naming the type.
  DevicePointGroup(int32_t type, int32_t history_length);
  ~DevicePointGroup();
  DevicePointGroup(const DevicePointGroup&) = delete;
  DevicePointGroup& operator=(const DevicePointGroup&) = delete;

  // The element's stress update of one step on the device, after the
  // driver has put the step's strain, increment, U, F, R and volume into
  // the database (the step clock set).
  void update();

 private:
  struct Arrays;
  int32_t type_;
  int32_t history_length_;
  std::unique_ptr<Arrays> d_;
};

}  // namespace material_driver
