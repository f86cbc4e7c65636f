// The coordinate gradients of every point of an element formed again from
// its node coordinates, for the internal forces of a family that does not
// keep them (database/integration_point_state.h): the same sums in the same
// order and the same inverse as the kinematics (element_step_kernels.h), so
// the same bits; zero at a point whose volume is not positive, as the
// kinematics leaves them. The points of an element go one per vector lane;
// the file is built without trapping floating-point exceptions (CMakeLists),
// without which its loop over the points stays scalar.
#pragma once

#include "elements/element_kernels.h"

namespace element_kernels {

// The local derivatives of the family's rule with the points fastest.
template <class T>
struct PointsFastest {
  double d[T::nodes][T::derivs][T::points];
};

template <class T>
void points_fastest(PointsFastest<T>& out);

// gs[i][k]: value i of the gradients of point k; x[i][a]: coordinate i of
// node a. Instantiated for the families whose gradients_in_forces is set.
template <class T>
void element_point_gradients(const double (&x)[3][T::nodes], const PointsFastest<T>& d,
                             double (&gs)[T::grad][T::points]);

}  // namespace element_kernels
