// Material-dependent history values of the integration points.
//
// Element e of family f keeps, from ip_<f>_lochis(e) within ip_<f>_history,
// points_per_element(f) x his_length(t) values, point after point, t being
// the material type of the element's part. The named accessors (damage,
// crack damage, yield stress, plastic strain) find their value through the
// history position tables; a position of 0, or one beyond the type's
// his_length, means the type keeps no such value: getters give 0 and
// setters store nothing. Codes other than 1..9 give 0 and store nothing.
#pragma once

#include <cstdint>

void element_ip_history_get(int32_t e, int32_t f, int32_t ip, int32_t k, double& value);
void element_ip_history_set(int32_t e, int32_t f, int32_t ip, int32_t k, double value);
// Values k1..k2 of the point into out; nothing when k2 < k1.
void element_ip_history_copy(int32_t e, int32_t f, int32_t ip, int32_t k1, int32_t k2,
                             double* out);

double element_ip_damage_get(int32_t e, int32_t f, int32_t ip);
void element_ip_damage_set(int32_t e, int32_t f, int32_t ip, double value);
// Adds to the damage-increment position when the type has one, else to the
// damage itself; nothing when the type keeps no damage.
void element_ip_damage_add(int32_t e, int32_t f, int32_t ip, double increment);
double element_ip_crack_damage_get(int32_t e, int32_t f, int32_t ip);
void element_ip_crack_damage_set(int32_t e, int32_t f, int32_t ip, double value);
double element_ip_yield_stress_get(int32_t e, int32_t f, int32_t ip);
// For codes other than 1..9 nothing is stored and value is set to 0.
void element_ip_yield_stress_set(int32_t e, int32_t f, int32_t ip, double& value);
// As element_ip_yield_stress_set, leaving value unchanged for other codes.
void element_ip_yield_stress_put(int32_t e, int32_t f, int32_t ip, double value);
// The effective plastic strain; while the stress update runs on the GPU the
// device's value, the host's when no device holds the element.
double element_ip_plastic_strain_get(int32_t e, int32_t f, int32_t ip);
// The host's effective plastic strain.
double element_ip_plastic_strain(int32_t e, int32_t f, int32_t ip);

// Density: parameter 1 of the element's material; for material type 29,
// history value 1 of point 1 (0 for a shell of that type). 0 for codes
// other than 1..9 and 100.
double element_density(int32_t e, int32_t f);
double part_density(int32_t part);
// Type 29 only: history value 1 of every point of a solid element becomes
// value (the model build's element_density_init evaluates it); shells store
// nothing.
void element_density_store(int32_t e, int32_t f, double value);
