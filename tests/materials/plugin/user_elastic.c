/* A user-material library for the tests.
 *
 * Slots 1 and 2 implement the small-strain elastic law of the built-in
 * elastic material (the same operations in the same order, so the stresses
 * agree bit for bit): slot 1 keeps the volumetric strain as history value 1,
 * slot 2 counts its updates in history value 1 and declares parameter 22
 * (c16) a curve ID. Slot 3 returns only its third stiffness output (7.0) and
 * counts its set-up calls per element. Slots 4 to 9 have no routines.
 *
 * PLUGIN_BAD_DECLARATION makes slot 3's declaration describe values that
 * do not exist: "count" a negative count, "direction" directions past the
 * count, "damage" a damage position past it, "name" a named value past it,
 * "curve" a curve position past the parameter block.
 *
 * When PLUGIN_CALL_LOG names a file, every declaration and set-up call and
 * the first 16 update calls of each slot are written there, one line each. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

void MAT_USER_SET_NAME(const int* n, const int* k, const char* name);
void MAT_USER_SET_DAMAGE(const int* n, const int* k, const int* value, const int* flag);

static FILE* call_log(void) {
  static FILE* file = NULL;
  static int opened = 0;
  if (!opened) {
    const char* path = getenv("PLUGIN_CALL_LOG");
    if (path != NULL) file = fopen(path, "w");
    opened = 1;
  }
  return file;
}

static void set_name(int slot, int value, const char* text) {
  char field[40];
  memset(field, ' ', sizeof field);
  memcpy(field, text, strlen(text));
  MAT_USER_SET_NAME(&slot, &value, field);
}

void mat_user_set_state_variables(int* count, int* direction, int* flags, int* failure,
                                  int* curves, char* names) {
  (void)failure;
  count[0] = 1;
  set_name(1, 1, "Volumetric strain");
  count[1] = 1;
  /* Slot 2 is written directly, as a library may. */
  flags[25] = 1;
  memset(names + 40 * 25, 0, 40);
  memcpy(names + 40 * 25, "Updates of slot 2", 17);
  curves[25] = 22;
  const char* bad = getenv("PLUGIN_BAD_DECLARATION");
  if (bad != NULL) {
    count[2] = 2;
    if (strcmp(bad, "count") == 0) count[2] = -1;
    if (strcmp(bad, "direction") == 0) direction[2] = 1;
    if (strcmp(bad, "curve") == 0) curves[50] = 101;
    if (strcmp(bad, "name") == 0) set_name(3, 4, "Beyond");
    if (strcmp(bad, "damage") == 0) {
      const int slot = 3, position = 5, value = 0, flag = 0;
      MAT_USER_SET_DAMAGE(&slot, &position, &value, &flag);
    }
  }
  FILE* log = call_log();
  if (log != NULL) fprintf(log, "declare\n"), fflush(log);
}

static void log_init(int slot, const double* s1, const double* s2, const double* coord,
                     const int* e, const int* k, const int* family) {
  FILE* log = call_log();
  if (log != NULL)
    fprintf(log, "init %d %d %d %d %.17g %.17g %.17g\n", slot, *e, *k, *family, *s1, *s2,
            coord[3]), fflush(log);
}

static void log_update(int slot, const int* fail, const int* e, const int* k, const int* family,
                       const double* dt, const double* t) {
  static int logged[10];
  FILE* log = call_log();
  if (log == NULL || logged[slot] >= 16) return;
  ++logged[slot];
  fprintf(log, "update %d %d %d %d %d %.17g %.17g\n", slot, *e, *k, *family, *fail, *dt, *t);
  fflush(log);
}

/* The built-in elastic law without temperature, damping and damage. */
static void elastic(const double* eps, double* sig, const double* prm) {
  const double g = prm[42], k = prm[43];
  const double ev_total = eps[0] + eps[1] + eps[2];
  const double e[6] = {eps[0] - ev_total / 3.0, eps[1] - ev_total / 3.0, eps[2] - ev_total / 3.0,
                       0.5 * eps[3], 0.5 * eps[4], 0.5 * eps[5]};
  const double ev = ev_total - 0.0;
  const double p = -k * ev;
  const double two_g = 2.0 * g;
  for (int i = 0; i < 6; ++i) sig[i] = two_g * e[i];
  sig[0] -= p;
  sig[1] -= p;
  sig[2] -= p;
}

void init_mat_user_1(double* his, double* prm, double* s1, double* s2, double* coord, int* e,
                     int* k, int* family) {
  (void)his;
  (void)prm;
  log_init(1, s1, s2, coord, e, k, family);
}

void init_mat_user_2(double* his, double* prm, double* s1, double* s2, double* coord, int* e,
                     int* k, int* family) {
  (void)prm;
  his[0] = 0.0;
  log_init(2, s1, s2, coord, e, k, family);
}

void mat_user_1(double* eps, double* deps, double* sig, double* f, double* u, int* fail,
                double* his, double* prm, double* k1, double* k2, double* k3, int* e, int* k,
                int* family, double* dt, double* t) {
  (void)deps, (void)f, (void)u, (void)k3;
  elastic(eps, sig, prm);
  his[0] = eps[0] + eps[1] + eps[2];
  *k1 = prm[42];
  *k2 = prm[43];
  log_update(1, fail, e, k, family, dt, t);
}

void mat_user_2(double* eps, double* deps, double* sig, double* f, double* u, int* fail,
                double* his, double* prm, double* k1, double* k2, double* k3, int* e, int* k,
                int* family, double* dt, double* t) {
  (void)deps, (void)f, (void)u, (void)k1, (void)k2, (void)k3;
  elastic(eps, sig, prm);
  his[0] += 1.0;
  log_update(2, fail, e, k, family, dt, t);
}

static int init_calls_3[100];

void init_mat_user_3(double* his, double* prm, double* s1, double* s2, double* coord, int* e,
                     int* k, int* family) {
  (void)his, (void)prm, (void)s1, (void)s2, (void)coord, (void)k, (void)family;
  if (*e >= 0 && *e < 100) ++init_calls_3[*e];
}

void mat_user_3(double* eps, double* deps, double* sig, double* f, double* u, int* fail,
                double* his, double* prm, double* k1, double* k2, double* k3, int* e, int* k,
                int* family, double* dt, double* t) {
  (void)eps, (void)deps, (void)sig, (void)f, (void)u, (void)fail, (void)his, (void)prm;
  (void)k1, (void)k2, (void)e, (void)k, (void)family, (void)dt, (void)t;
  *k3 = 7.0;
}

/* For the tests: how often init_mat_user_3 ran for element e. */
int probe_init_calls_3(int e) { return e >= 0 && e < 100 ? init_calls_3[e] : -1; }
