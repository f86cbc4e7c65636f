// Tabulation of analytic functions at model set-up. A function whose value
// depends on one variable that set-up can sweep (time, plastic strain,
// strain rate) or on nothing is sampled over a fixed interval and stored as
// a piecewise-linear run of pairs, so that its look-ups during the run are
// table searches instead of expression evaluations.
//
// Sampling is adaptive: n points spread evenly, then moved so that their
// density follows the curvature |f(k-1) - 2 f(k) + f(k+1)| of the function,
// then thinned where a chord reproduces the function within 1 % of the value
// range divided by n.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// How a function is sampled. mode 0: not sampled; 1: the swept variable
// (plastic strain or strain rate; nothing for a constant) is set to each
// sample abscissa; 2: time (the cell t and the evaluation clock) is.
struct SamplingPlan {
  int32_t mode = 0;
  int32_t samples = 2;
  double a = 0.0;
  double b = 0.0;
};

inline constexpr int32_t sampling_not_sampled = 0;
inline constexpr int32_t sampling_swept = 1;
inline constexpr int32_t sampling_time = 2;

// The argument quantity code that counts as none.
inline constexpr int32_t quantity_none_alias = 28;
inline constexpr int32_t quantity_time = 3;

// Plan from the function's dependency level, its special variable (1 plastic
// strain, 2 strain rate) and its argument quantity code:
//   special 1            swept  200 samples over [0, 10]
//   special 2            swept  200 samples over [0, 100000]
//   level 1, time arg.   time  1000 samples over [0, end_time]
//   level 0              swept    2 samples over [0, 1] (a constant)
//   otherwise            not sampled
SamplingPlan function_sampling_plan(int32_t level, int32_t special, int32_t argument_quantity);

using Samples = std::vector<std::pair<double, double>>;

// Samples f over the plan and returns the kept points in increasing x.
// entry is the *FUNCTION entry named by the fatal reports: an empty or
// reversed interval (message 60) and a redistribution that does not settle
// within 1000 marches (message 59).
Samples sample_function(const SamplingPlan& plan, const std::function<double(double)>& f,
                        int32_t entry);

// The steps of sample_function, exposed for tests.
// Abscissas after redistribution; marches counts the marches used.
std::vector<double> redistribute_samples(const SamplingPlan& plan, const std::vector<double>& values,
                                         int32_t entry, int32_t& marches);
// Marks (1) the points that a chord reproduces within tolerance.
std::vector<int32_t> thin_samples(const std::vector<double>& x, const std::vector<double>& y,
                                  double tolerance);
