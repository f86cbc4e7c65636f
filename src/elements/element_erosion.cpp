/*
 * Keeps two sets of per-family byte rows where element loops mark failures, and turns the marks
 * into reports in ascending element order through one shared sizing helper and one shared
 * reporting helper.
 */
#include "elements/element_erosion.h"

#include "database/element_families.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"

namespace {

uint8_t* mark_row(std::vector<uint8_t>& row, int32_t family) {
  const size_t count = static_cast<size_t>(element_count[family]);
  // A row already long enough is returned as it stands, so a new loop relies on the last report
  // having reset its marks.
  if (row.size() < count) row.assign(count, 0);
  return row.data();
}

void report_marks(std::vector<uint8_t>& row, int32_t family, int32_t code) {
  const int64_t fail = *family_segments[family].fail;
  const int32_t count = element_count[family];
  // The row is still empty if no loop has asked for it.
  for (int32_t e = 0; e < count && static_cast<size_t>(e) < row.size(); ++e) {
    if (!row[e]) continue;
    // Reset before the fail test, so the mark of an already failed element does not linger.
    row[e] = 0;
    if (ia[fail + e] == 0) report_element_erosion(e + 1, family, code);
  }
}

}  // namespace

uint8_t* erosion_mark_row(int32_t family) { return mark_row(erosion_marks[family], family); }

void report_marked_erosions(int32_t family, int32_t code) { report_marks(erosion_marks[family], family, code); }

uint8_t* later_erosion_mark_row(int32_t family) { return mark_row(later_erosion_marks[family], family); }

void report_later_erosions(int32_t family, int32_t code) { report_marks(later_erosion_marks[family], family, code); }

void report_element_erosion(int32_t element, int32_t family, int32_t code) {
  if (eroded_element_reporter) {
    eroded_element_reporter(element, family, code);
    return;
  }
  // Elements count from 1: element 1 sets the flag at offset 0.
  ia[*family_segments[family].fail + element - 1] = 1;
  element_erosion_log.push_back({element, family, code});
}
