// Erosion of solid elements found by the element phases.
//
// The element loops run on many threads, and the eroded-element report is
// not safe for concurrent callers: a kernel only marks a failing element in
// its family's mark row (each element writes its own byte), and after the
// loop report_marked_erosions reports the marked elements in element order
// on the calling thread, so the list is the same for any thread count.
//
// The report itself goes through eroded_element_reporter, the material
// area's eroded-element report (which marks the element failed, raises the
// loop's rebuild flags and lists it in "eroded_elements.info"). A test that
// sets it to null gets the recording form instead: the element's fail flag
// is set and the element appended to element_erosion_log, so later calls
// skip it as a reported element would be.
#pragma once

#include <cstdint>
#include <vector>

#include "materials/eroded_elements.h"

using ErodedElementReporter = void (*)(int32_t element, int32_t family, int32_t code);
inline ErodedElementReporter eroded_element_reporter = report_eroded_element;

struct ErodedElement {
  int32_t element, family, code;
};
// Elements reported by the recording form, in report order.
inline std::vector<ErodedElement> element_erosion_log;

// One mark row per family code 1..9, sized to the family's element count.
inline std::vector<uint8_t> erosion_marks[10];

// Makes the family's mark row hold its element count (cleared marks). Called
// before a loop; allocates only when the count grew.
uint8_t* erosion_mark_row(int32_t family);

// Reports every marked element of the family whose fail flag is still 0, in
// element order, with the code, and clears the marks.
void report_marked_erosions(int32_t family, int32_t code);

// A second row per family for a loop that does the work of two phases at
// once (kinematics_strains_pass.cpp): the second phase's marks wait here
// until the first phase's marks of every family are reported, so the
// reports come in the order of the two separate phases.
inline std::vector<uint8_t> later_erosion_marks[10];
uint8_t* later_erosion_mark_row(int32_t family);
void report_later_erosions(int32_t family, int32_t code);

// Reports one element: through eroded_element_reporter when set, otherwise
// the recording form above.
void report_element_erosion(int32_t element, int32_t family, int32_t code);
