// The element state that the devices hold while they run the element
// phases, brought to the host arrays before a host reader and sent back
// after a host writer. With the stress update on the host the devices own
// the kinematic state (deformation gradients, stretches; the rotations and
// total strains come back every step); with the stress update on the
// devices also the stresses and the material history. Both calls do nothing
// without element processing on a GPU solver; a repeat fetch in one step
// copies nothing again.
#pragma once

// Before a reader of the whole element state: result states, history rows,
// state files, the restart dump.
// With the stress update on the devices it also fetches the point energies
// and books the devices' stress work since the last fetch into each part's
// internal energy.
void fetch_device_element_state();
// The point energies the devices start from (those handed over): the
// stress work booked so far.
void start_device_stress_work();

// With the stress update on the devices: the stresses and the material
// history (temperatures, damage) before the host's thermal and splitting
// phases read them, and the temperatures back after the thermal phase
// wrote them. Nothing otherwise.
void fetch_device_material_state();
void send_device_temperatures();

// After a host routine rewrote element state (activation, mesh trimming):
// the devices take the host's values, the reference state (gradients,
// initial deformation gradients and volumes) included.
void send_device_element_state();
