#include "contact/contact_search_thread.h"

#include <algorithm>

#include "contact/contact_point_search.h"
#include "state/contact_state.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "state/expression_state.h"
#include "state/timers.h"
#include "platform/thread_teams.h"

namespace {

// The main thread's context at the end of its contact update.
EvaluationContext search_context_seed;

}  // namespace

void seed_contact_search_context() { search_context_seed = shared_evaluation_context; }

const EvaluationContext& contact_search_context_seed() { return search_context_seed; }

void age_contact_history_shared() {
  const int32_t nodes = n_nodes, faces = n_contact_faces;
#pragma omp for schedule(static) nowait
  for (int32_t n = 1; n <= nodes; ++n) {
    float* record = &sa[ip_csup_npene + 5 * int64_t{n - 1}];
    record[1] = record[0];
    record[0] = 0.0f;
  }
  // Face f is selected by the first distance word of point number f; faces
  // numbered beyond the last point have no such word and always decay.
#pragma omp for schedule(static) nowait
  for (int32_t f = 1; f <= faces; ++f) {
    if (ia[ip_csup_active + f - 1] != 1) continue;
    if (f <= n_contact_points && sa[ip_csup_dmin + 2 * int64_t{f - 1}] > 0.0f) continue;
    for (int32_t k = ia[ip_csup_ptr_pene + f - 1]; k < ia[ip_csup_ptr_pene + f]; ++k) {
      float& offset = sa[ip_csup_offset + k - 1];
      offset = static_cast<float>(0.999 * offset);
    }
  }
}

void age_contact_history(int32_t threads) {
  const int32_t team = std::min(threads, team_size(2 * int64_t{n_nodes} + 5 * int64_t{n_contact_faces}, 1));
#pragma omp parallel num_threads(team) if (team > 1)
  age_contact_history_shared();
}

void contact_search_step(int32_t team) {
  EvaluationContext own;
  EvaluationContextScope scope(own, search_context_seed);
  // The ageing shares the search's team region.
  if (contact_on_gpu > 0) {
    contact_point_search_gpu(team, true);
  } else {
    contact_point_search_cpu(team, true);
  }
}

void contact_search_thread() { contact_search_step(1); }
