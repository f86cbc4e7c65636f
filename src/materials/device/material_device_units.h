// The device material units of the host material models: each unit's
// kernels update the stresses of one material type on the devices with the
// point functions the host model calls, so both sides give the same
// numbers. install_material_device_units() puts every unit's row into the
// device dispatch table; the main program calls it once before the model
// is read.
#pragma once

#include <cstdint>

void install_material_device_units();

// Whether the device unit of material type `type` takes a material of
// parameter block prm: not with the damage type that may stop the run (4)
// or with damage parameters that a field drives (the units have no form
// of either), nor a creep material with a temperature curve, nor a
// visco-plastic or TRIP material with a curve that is a function or that a
// field drives, nor a metal whose hardening or heat expansion curve is a
// function or driven by a field. Such a material keeps its stresses on the
// host. True for a type without a unit.
bool device_unit_takes_material(int32_t type, const double* prm);

// Whether the device unit of material type `type` takes a material of
// parameter block prm in elements of family `family`: the foam's damping
// stress needs the element size, which the devices hold for the cubic
// hexahedron only; a damped foam in another family keeps the stresses on
// the host. A glass (type 47) keeps its stresses on the host in any
// family: its fracture by node splitting reads and writes the points'
// damage, stresses and history on the host every step.
bool device_unit_takes_material_in_family(int32_t type, const double* prm, int32_t family);
