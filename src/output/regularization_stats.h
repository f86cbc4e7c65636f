// Regularization statistics (*REGULARIZE): each entry selects elements and
// gives them six parameters. Set-up marks every selected element with the
// number of the last entry that selects it; the node-splitting step has the
// spread of plastic strain over each marked element's integration points
// collected into the element's statistics.
//
// Segments: ip_reg_rdata (100 doubles per entry, 1-6 the parameters), per
// family a marker per element (ip_reg_tetl ... ip_reg_pric) and five
// statistics per element (ip_reg_eps_tetl ... ip_reg_eps_pric): smallest
// and largest plastic strain and largest second damage over the scanned
// points, then, for quadratic and cubic hexahedra only, the plastic strain
// and second damage of their extra points.
#pragma once

#include <cstdint>

inline constexpr int32_t regularization_record_width = 100;
inline constexpr int32_t regularization_stats_width = 5;

// Marks the selected elements; the segments are sized by model set-up.
void init_regularization();

// Statistics of every marked element (linear tetrahedra are not scanned);
// nothing while regularization is not active.
void regularization_element_stats();

// The entry that marked the element, 0 for none.
int32_t regularization_entry_of_element(int32_t element, int32_t family);
// The five statistics (the last three 0 for families other than quadratic
// and cubic hexahedra).
void get_regularization_stats(int32_t element, int32_t family, double stats[5]);
// Stores them (only the first two for families other than quadratic and
// cubic hexahedra).
void set_regularization_stats(int32_t element, int32_t family, const double stats[5]);
// The six parameters of entry d.
void regularization_record(int32_t d, double parameters[6]);
