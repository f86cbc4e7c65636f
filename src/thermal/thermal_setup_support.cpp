/*
 * Warns when a thermal command reads a curve past its last point, naming the keyword and curve in
 * the attention lines and raising a flag that outlasts the call.
 */
#include "thermal/thermal_setup_support.h"

#include <algorithm>
#include <string>

#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "model/sets/set_records.h"
#include "numerics/curves/curve_utilities.h"
#include "report/attention.h"
#include "report/input_errors.h"
#include "report/report_writers.h"

namespace {
constexpr int32_t warning_curve_beyond_data = 15;
}  // namespace

void warn_curve_beyond_data(std::string_view keyword, int32_t curve_id, double until) {
  // A curve ending exactly at the limit is enough: with a last point at 5, until 5 gives no
  // warning and until 10 does.
  if (curve_id == 0 || curve_last_abscissa(curve_id) >= until) return;
  const std::string note = "Curve is being used beyond its last data point in *" + std::string(keyword);
  attention_text(note, "", static_cast<int32_t>(note.size()), 0);
  const std::string id = "  Curve ID = " + std::to_string(curve_id);
  attention_text(id, "", static_cast<int32_t>(id.size()), 0);
  attention_blank_line();
  warning_flags[warning_curve_beyond_data] = 1;
}
