// Fixed texts of the console program: the usage text (no arguments), the
// version banner ("--version" or "-v") and the labels under which reports
// name the kind of entity a command refers to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Writes the usage text to standard output.
void print_usage();

// Writes the version banner to standard output: the 25-character version
// text and the 30-character build date, as passed.
void print_version(std::string_view version_text, std::string_view build_date);

// The 20-character, blank-padded label of an entity type code ("Node",
// "Part set", "ALL", ...); 20 blanks for a code without a label.
std::string entity_type_name(int32_t code);
