#include <string>
#include <string_view>

#include "state/run_control.h"

namespace {

// text cut or blank-padded to width characters.
std::string padded(std::string_view text, size_t width) {
  std::string field(text.substr(0, width));
  field.resize(width, ' ');
  return field;
}

}  // namespace

std::string version_text() { return padded("version 4.0.2614", 25); }

std::string build_date_text() { return padded(__DATE__ " " __TIME__, 30); }
