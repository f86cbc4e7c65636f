// The device material units of the host material models: each unit's
// kernels update the stresses of one material type on the devices with the
// point functions the host model calls, so both sides give the same
// numbers. install_material_device_units() puts every unit's row into the
// device dispatch table; the main program calls it once before the model
// is read.
#pragma once

void install_material_device_units();
