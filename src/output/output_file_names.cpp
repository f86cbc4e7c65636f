#include "output/output_file_names.h"

#include "report/text_fields.h"
#include "run/run_control.h"

void set_output_file_names() {
  // The "o=" value names a folder: a separator is added when it is missing,
  // to the option's value itself, so that every file of the run (the work
  // arrays' sizing and scratch files too) lands inside the folder.
  output_prefix = std::string(trim(output_prefix));
  if (!output_prefix.empty() && output_prefix.back() != '/') output_prefix += '/';
  OutputFileNames& names = output_file_names;
  names.folder = output_prefix;
  names.error_file = names.folder + "kestova.err";
  names.run_report = names.folder + "kestova.info";
  names.binary_report = names.folder + "kestova.bnfo";
  names.attention_file = names.folder + "kestova.att";
  names.card_echo = names.folder + "kestova_cfile.k";
  names.index_file = names.folder + "kestova.idx";
  names.eroded_elements = names.folder + "eroded_elements.info";
  names.result_database = names.folder + "kestova.kes";
}

std::vector<std::string> output_file_paths() {
  const OutputFileNames& names = output_file_names;
  return {names.error_file,      names.run_report,      names.binary_report,
          names.attention_file,  names.card_echo,       names.index_file,
          names.eroded_elements, names.result_database, names.folder + "coordinate_system.out",
          names.folder + "kestova.mem", "list_out.txt", names.folder + ".kestova.command"};
}
