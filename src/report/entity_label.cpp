/*
 * Builds the text that names an entity from its title and ID, falling back to the ID.
 */
#include "report/entity_label.h"

#include "report/text_fields.h"

std::string entity_label(std::string_view title, int32_t id) {
  if (trim(title.substr(0, 10)).empty()) return std::to_string(id);
  const std::string_view text = trim(title);
  if (text == "-no title-") return {};
  return std::string(trim_right(title)) + " (" + std::to_string(id) + ")";
}
