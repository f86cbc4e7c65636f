// *ACTIVATE_ELEMENT: solid elements of an entity under time control. Each
// controlled element is off until its activation time (or while its
// activation curve is negative) and off again from its deactivation time
// (or once its deactivation curve is positive). In plain mode (xi = 0) an
// element that is off is an eroded element (erosion code 6); in
// reduced-stiffness mode it stays in the mesh with its stresses scaled by
// xi and is hidden from the load, connector and surface phases of the step
// (elements/activation_records.h).
#pragma once

#include <cstdint>

#include "database/command_codes.h"

// Set-up, called twice: mode 1 counts the controlled elements into
// activation_count, mode 2 fills the records and writes the section
// "[ ELEMENT ACTIVATION CRITERIA ]" of the run report.
void element_activation_echo(int32_t mode);

// One pass over the records: once before the first step of a fresh run and
// after the step counter of every step.
void element_activation_step();

// What one pass does to one record, apart from the element data.
enum class ActivationSwitch { none, off, on };

struct ActivationRecordState {
  int32_t failed = 0;  // the element's failure flag
  int32_t state = 0;   // word 3: 0 not yet switched, 1 switched on, 2 switched off after time 0
  int32_t held = 0;    // word 6: 1 while this command holds the element off
};

// t the time; ta, td, xi the record's reals; activation() and
// deactivation() give the curve values (called only when the record has
// the curve and the test is made). Only an element this command switched
// off is switched on: a plain element that failed for another cause, or a
// reduced-stiffness one that did, stays off.
template <class Activation, class Deactivation>
ActivationSwitch activation_decision(double t, double ta, double td, double xi, bool has_activation_curve,
                                     bool has_deactivation_curve, const ActivationRecordState& s,
                                     Activation&& activation, Deactivation&& deactivation) {
  const bool plain = xi == 0.0;
  int32_t off = plain ? s.failed : (s.held != 0 ? 1 : 0);
  if (t == 0.0) {
    if (has_activation_curve ? activation() < 0.0 : ta > 0.0) off = 1;
  }
  if (off == 1 && s.state == 0) {
    if (has_activation_curve ? activation() >= 0.0 : t >= ta) off = 0;
  }
  if (off == 0) {
    if (has_deactivation_curve ? deactivation() > 0.0 : t >= td) off = 1;
  }
  if (plain) {
    if (s.failed == 0 && off == 1) return ActivationSwitch::off;
    if (s.failed == 1 && off == 0 && s.held != 0) return ActivationSwitch::on;
    return ActivationSwitch::none;
  }
  if (s.held == 0 && off == 1) return ActivationSwitch::off;
  if (s.held != 0 && off == 0 && s.failed == 0) return ActivationSwitch::on;
  return ActivationSwitch::none;
}
