/*
 * Supplies the version and build time texts, padded to fixed widths.
 */
#include "report/text_fields.h"
#include "run/run_control.h"

std::string version_text() { return pad_right("version 4.0.2614", 25); }

std::string build_date_text() { return pad_right(__DATE__ " " __TIME__, 30); }
