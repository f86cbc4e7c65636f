#include "model/setup/physics_counts.h"
#include "model/setup_counts.h"
#include "output/part_output.h"
#include "run/run_control.h"
#include "run/timing_report.h"
#include "sph/sph_counts.h"

// Each of these features adds its own share to the part sums; rather than
// leave a share out of the rows, the run stops.
void refuse_missing_part_sum_features() {
  if (sms_active == 1) stop_not_available("part sums with selective mass scaling");
  if (sms_cluster_count != 0) stop_not_available("part sums of mass-scaling clusters");
  if (n_sph_particles != 0) stop_not_available("SPH part sums");
  if (rigid_body_count != 0) stop_not_available("rigid-body part sums");
  if (legacy_contact_count != 0 || contact_count != 0)
    stop_not_available("kinetic energy of artificial contact mass");
}
