#include "output/output_file_names.h"

#include "input/text_fields.h"
#include "run/run_control.h"

void set_output_file_names() {
  OutputFileNames& names = output_file_names;
  names.folder = std::string(trim(output_prefix));
  names.error_file = names.folder + "kestova.err";
  names.run_report = names.folder + "kestova.info";
  names.binary_report = names.folder + "kestova.bnfo";
  names.attention_file = names.folder + "kestova.att";
  names.card_echo = names.folder + "kestova_cfile.k";
}
