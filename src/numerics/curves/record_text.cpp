/*
 * Builds report labels and titles on top of the general text-field helpers.
 */
#include "numerics/curves/record_text.h"

#include <algorithm>

#include "database/work_arrays.h"
#include "report/text_fields.h"

std::string label_text(std::string_view name) {
  return pad_right(std::string("  ") + std::string(name), label_width);
}

std::string title_or_default(std::string_view title, int32_t& has_text) {
  // The padded width is at least 10, the length of "-no title-", so the default fits even for a
  // short title.
  const std::string padded =
      title_or_default(title, std::max<int32_t>(static_cast<int32_t>(title.size()), 10), has_text);
  return std::string(trim_right(padded));
}

