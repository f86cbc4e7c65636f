/* A user library in the form user materials take: it calls the solver's
   exported 3x3 inverse, which is not linked in here but resolved from the
   host program when the library is loaded. */
void INV_3X3(const double* a, double* b, double* det);

/* Inverts diag(2, 4, 8) with a shear entry and returns the inverse and the
   determinant through its arguments. */
__attribute__((visibility("default"))) void inv_probe(double* inverse, double* det) {
  const double a[9] = {2.0, 0.0, 0.0, 1.0, 4.0, 0.0, 0.0, 0.0, 8.0};
  INV_3X3(a, inverse, det);
}
