// The curve table of the device unit tests whose models read curves: the
// fixture puts tabulated curves in the model's table for the host model,
// and DeviceCurves copies the table to the device for a unit's group.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "database/model_fixture.h"
#include "gpu/material_units.h"
#include "kernel_test_support.h"
#include "numerics/curves/curve_table.h"
#include "numerics/curves/curve_utilities.h"

namespace device_unit_curves {

// A fresh model with an empty curve table, cleared again after the test.
class CurveTableTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    n_curves = n_functions = n_integral_curves = n_curve_records = max_curve_id = 0;
  }
  void TearDown() override {
    n_curves = n_curve_records = 0;
    ModelTest::TearDown();
  }

  // Appends a tabulated curve record of user id `id` over pairs first to
  // last (from 1) of the table's values.
  static void add_record(int32_t id, int32_t first, int32_t last) {
    std::vector<int32_t> record(lc_record_width, 0);
    record[lc_user_id - 1] = id;
    record[lc_first_pair - 1] = first;
    record[lc_last_pair - 1] = last;
    record[lc_kind - 1] = kind_tabulated;
    put_i("ip_lc_idat", record);
    put_r("ip_lc_rdat", std::vector<double>(lc_record_width, 0.0));
  }

  // Puts the values (x, y pairs) and one record a range of pairs, user ids
  // 1, 2, ... in order.
  static void put_curves(const std::vector<double>& values,
                         const std::vector<std::pair<int32_t, int32_t>>& ranges) {
    put_r("ip_lc_val", values);
    int32_t id = 0;
    for (const auto& [first, last] : ranges) add_record(++id, first, last);
    n_curves = n_curve_records = id;
  }
};

// The device copy of the first `records` records and `values` values of the
// model's curve table, wired into the group's arrays.
struct DeviceCurves {
  DeviceCurves(MaterialGroupArrays& a, size_t records, size_t values)
      : head(std::vector<int32_t>(&ia[ip_lc_idat], &ia[ip_lc_idat] + records * lc_record_width)),
        points(std::vector<double>(&ra[ip_lc_val], &ra[ip_lc_val] + values)) {
    a.curve_head = head.get();
    a.curve_points = points.get();
  }
  kernel_test::DeviceArray<int32_t> head;
  kernel_test::DeviceArray<double> points;
};

}  // namespace device_unit_curves
