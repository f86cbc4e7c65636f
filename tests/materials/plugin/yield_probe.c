/* A user library in the form user materials take: it calls the solver's
   exported yield functions and registration routines, which are not linked
   in here but resolved from the host program when the library is loaded.
   Each probe_ routine forwards its arguments unchanged. */
#define EXPORT __attribute__((visibility("default")))

/* These declarations must agree with the host's definitions by hand. C symbols are resolved by
   name alone, so a wrong type or a swapped argument would load without complaint and corrupt the
   call. Scalars are passed by address as well. */
void VONMISES_1(const double*, const double*, double*, const double*, double*, int*);
void VONMISES_2(const double*, const double*, double*, double*, const double*, double*, double*);
void VONMISES_2_RATE(const double*, const double*, const double*, double*, double*, double*,
                     double*, const double*, const double*, const double*, double*);
void TRESCA_1(const double*, const double*, double*, const double*, double*, double*, int*);
void TRESCA_2(const double*, const double*, const double*, double*, double*, double*, double*,
              double*, int*);
void HOSFORD_1(const double*, const int*, const double*, double*, double*, const double*,
               double*, double*, int*);
void HOSFORD_2(const double*, const int*, const double*, const double*, double*, double*,
               double*, double*, const double*, double*, double*);
void MAT_USER_SET_DAMAGE(const int*, const int*, const int*, const int*);

/* Default visibility keeps the probe findable by name in the loaded library even if it is built
   with hidden symbols. est is writable here and const in probe_vonmises_2, so the caller has to
   keep it between the two calls. */
EXPORT void probe_vonmises_1(const double* g, const double* y, double* eq, const double* s,
                             double* est, int* flag) {
  VONMISES_1(g, y, eq, s, est, flag);
}
EXPORT void probe_vonmises_2(const double* y, const double* yp, double* eq, double* s,
                             const double* est, double* ep, double* dep) {
  VONMISES_2(y, yp, eq, s, est, ep, dep);
}
/* Unlike probe_vonmises_2, this form takes g and no est, so a caller has nothing to carry over
   through that argument. */
EXPORT void probe_vonmises_2_rate(const double* g, const double* y, const double* yp, double* eq,
                                  double* s, double* ep, double* dep, const double* c,
                                  const double* eps0, const double* dt, double* rate) {
  VONMISES_2_RATE(g, y, yp, eq, s, ep, dep, c, eps0, dt, rate);
}
EXPORT void probe_tresca_1(const double* g, const double* y, double* eq, const double* s,
                           double* p, double* est, int* flag) {
  TRESCA_1(g, y, eq, s, p, est, flag);
}
/* The argument lists of the second steps differ: this one has h in place of yp, takes no est, and
   reports an integer through passes. */
EXPORT void probe_tresca_2(const double* g, const double* y, const double* h, double* eq,
                           double* s, double* p, double* ep, double* dep, int* passes) {
  TRESCA_2(g, y, h, eq, s, p, ep, dep, passes);
}
EXPORT void probe_hosford_1(const double* g, const int* n, const double* y, double* eq,
                            double* phi, const double* s, double* p, double* est, int* flag) {
  HOSFORD_1(g, n, y, eq, phi, s, p, est, flag);
}
/* As with the von Mises pair, est is const here and comes from the first step, while s is now
   writable and can be changed in place. */
EXPORT void probe_hosford_2(const double* g, const int* n, const double* y, const double* yp,
                            double* eq, double* phi, double* s, double* p, const double* est,
                            double* ep, double* dep) {
  HOSFORD_2(g, n, y, yp, eq, phi, s, p, est, ep, dep);
}
/* All four arguments are const and nothing is returned, so the effect of a call can be seen only
   in what the host has registered. */
EXPORT void probe_set_damage(const int* n, const int* k, const int* value, const int* flag) {
  MAT_USER_SET_DAMAGE(n, k, value, flag);
}
