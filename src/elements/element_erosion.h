// Erosion of solid elements found by the element phases.
//
// The element loops run on many threads, and the eroded-element report is
// not safe for concurrent callers: a kernel only marks a failing element in
// its family's mark row (each element writes its own byte), and after the
// loop report_marked_erosions reports the marked elements in element order
// on the calling thread, so the list is the same for any thread count.
//
// The report itself goes through eroded_element_reporter, the material
// area's eroded-element report once it is linked in. Until then the stand-in
// sets the element's fail flag and appends the element to
// element_erosion_log, so later calls skip it as a reported element would be.
#pragma once

#include <cstdint>
#include <vector>

// Erosion code of a collapsed or inverted element (negative volume).
inline constexpr int32_t erosion_code_negative_volume = 5;

using ErodedElementReporter = void (*)(int32_t element, int32_t family, int32_t code);
inline ErodedElementReporter eroded_element_reporter = nullptr;

struct ErodedElement {
  int32_t element, family, code;
};
// Elements reported by the stand-in, in report order.
inline std::vector<ErodedElement> element_erosion_log;

// One mark row per family code 1..9, sized to the family's element count.
inline std::vector<uint8_t> erosion_marks[10];

// Makes the family's mark row hold its element count (cleared marks). Called
// before a loop; allocates only when the count grew.
uint8_t* erosion_mark_row(int32_t family);

// Reports every marked element of the family whose fail flag is still 0, in
// element order, with the code, and clears the marks.
void report_marked_erosions(int32_t family, int32_t code);

// Reports one element: through eroded_element_reporter when set, otherwise
// the stand-in above.
void report_element_erosion(int32_t element, int32_t family, int32_t code);
