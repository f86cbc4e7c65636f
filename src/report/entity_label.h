// Labels of entities in headers and reports, built from their title and ID.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The ID alone when the first 10 characters of the title are blank; a blank
// label when the title is "-no title-"; otherwise the title (without
// trailing blanks) followed by the ID in parentheses.
std::string entity_label(std::string_view title, int32_t id);
