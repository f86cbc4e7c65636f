// The model counts report and the implicit-analysis storage.
#include "model/setup/setup_phases.h"
#include "model/setup/setup_support.h"

// Phase 49: "[ NUMBER OF NODES ]", "[ NUMBER OF ELEMENTS ]", ip_tri_ segments.
void setup_model_counts_report() {}
