// A hand-built model for the stress-update and set-up dispatch: solid
// elements of chosen families, each family one group of part 1 (user ID 7)
// with material 1 of a chosen type, its history blocks laid out point after
// point.
#pragma once

#include <string>
#include <vector>

#include "database/element_families.h"
#include "database/model_fixture.h"
#include "materials/material_state.h"
#include "materials/material_types.h"
#include "materials/eroded_elements.h"
#include "database/history_tables.h"
#include "report/output_units.h"

// Call material() first, then part_reals() if needed, family() once for each family, and finish()
// last. material() clears the part reals and sets the type from which family() takes the history
// length; finish() writes the group table and part reals collected until then. The static
// accessors count elements and points from 1.
class ElementModelTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    for (int32_t& n : n_element_groups) n = 0;
    fill_history_tables();
    output_file_names.eroded_elements = file("eroded_elements.info").string();
    element_eroded_in_step = surface_rebuild_state = erosion_pending = 0;
    n_eos = 0;
    eos_volume_work_active = 0;
  }
  void TearDown() override {
    close_output_unit(eroded_elements_unit, false);
    for (int32_t& n : n_element_groups) n = 0;
    ModelTest::TearDown();
  }

  // Families are numbered from 1, so the stem at index 0 is empty. Family 2 with "stress" gives
  // ip_hexl_stress.
  static std::string seg(int32_t f, const char* quantity) {
    static const char* stems[] = {"", "tetl", "hexl", "tetq", "hexq", "tetc", "hexc",
                                  "pril", "priq", "pric"};
    return std::string("ip_") + stems[f] + "_" + quantity;
  }

  // One material of the type with the parameters, one part, optionally an
  // equation of state with the three parameters S, Gamma, L.
  void material(int32_t type, const std::vector<double>& prm, const std::vector<double>& eos = {}) {
    type_ = type;
    std::vector<double> block(100, 0.0);
    for (size_t i = 0; i < prm.size() && i < 100; ++i) block[i] = prm[i];
    put_i("ip_mat_type", {type});
    put_i("ip_mat_i2u", {1});
    put_r("ip_mat_parm", block);
    put_i("ip_part_matid", {1});
    put_i("ip_part_i2u", {7});
    put_i("ip_part_eosid", {eos.empty() ? 0 : 1});
    part_real_.assign(100, 0.0);
    if (!eos.empty()) {
      std::vector<double> e(50, 0.0);
      for (size_t i = 0; i < eos.size(); ++i) e[i] = eos[i];
      put_r("ip_eos_parm", e);
      put_i("ip_eos_type", {1});
      put_i("ip_eos_i2u", {1});
      n_eos = 1;
    }
    n_parts = n_materials = 1;
  }
  // Part reals 7 (geometric erosion strain) and 8 (volumetric).
  void part_reals(double eg, double ev) {
    part_real_[6] = eg;
    part_real_[7] = ev;
  }

  // n elements of family f, user IDs 1234, 1235, ...
  void family(int32_t f, int32_t n) {
    const int32_t p = points_per_element[f];
    const int32_t hl = his_length[type_];
    std::vector<int32_t> pid(n, 1), fail(n, 0), lochis(n), i2u(n);
    for (int32_t e = 0; e < n; ++e) {
      // Start of the element's history block, counted from 1. With 8 points and 10 history values
      // per point, the elements start at 1, 81 and 161.
      lochis[e] = e * p * hl + 1;
      i2u[e] = 1234 + e;
    }
    put_i(seg(f, "pid"), pid);
    put_i(seg(f, "fail"), fail);
    put_i(seg(f, "inifmat_flg"), std::vector<int32_t>(static_cast<size_t>(n), 0));
    put_i(seg(f, "lochis"), lochis);
    put_i(seg(f, "i2u"), i2u);
    const int64_t points = static_cast<int64_t>(n) * p;
    for (const char* q : {"strain", "deps", "stress"}) room(seg(f, q), "r", 6 * points);
    room(seg(f, "eosdata"), "r", 3 * points);
    room(seg(f, "field"), "r", points);
    room(seg(f, "stiffness"), "r", 6 * static_cast<int64_t>(n));
    // A material type without history would ask for an empty segment, so at least one value is
    // reserved.
    room(seg(f, "history"), "r", std::max<int64_t>(1, points * hl));
    room(seg(f, "eint"), "s", points);
    // Current and initial volume are equal, so the points start at a relative volume of 1.
    put_r(seg(f, "volume"), std::vector<double>(static_cast<size_t>(points), 1.0));
    put_r(seg(f, "inivol"), std::vector<double>(static_cast<size_t>(points), 1.0));
    element_count[f] = n;
    n_element_groups[f] = 1;
    groups_.push_back({f, n});
  }
  // Writes ip_solid_group once every family is in.
  void finish() {
    // Ten first elements, then ten ends, each one past the family's last element. Three elements
    // of family 2 give rows[1] = 1 and rows[11] = 4; a family not added keeps 0 in both.
    std::vector<int32_t> rows(20, 0);
    for (auto [f, n] : groups_) {
      rows[f - 1] = 1;
      rows[10 + f - 1] = n + 1;
    }
    put_i("ip_solid_group", rows);
    put_r("ip_part_rdata", part_real_);
  }

  // w is the number of values per point. With 8 points per element and w = 6, point 3 of element 2
  // lies (8 + 2) * 6 = 60 values past the segment's start. Only strain, stress and deps are
  // resolved; another quantity would leave start at 0.
  static double* at(int32_t f, const char* q, int32_t e, int32_t k, int32_t w) {
    const std::string name = seg(f, q);
    const FamilySegments& s = family_segments[f];
    int64_t start = 0;
    if (name.ends_with("strain")) start = *s.strain;
    else if (name.ends_with("stress")) start = *s.stress;
    else if (name.ends_with("deps")) start = ip_deps(f);
    return ra + start + (static_cast<int64_t>(e - 1) * points_per_element[f] + (k - 1)) * w;
  }
  // Looks the segment up by name and returns its start from the table of real segments.
  static int64_t ip_deps(int32_t f) {
    int64_t first = 0, after = 0;
    db_find_slots(seg(f, "deps"), first, after, "r");
    return db_pointer_table[db_kind_r][first].start;
  }
  static double* strain(int32_t f, int32_t e, int32_t k) { return at(f, "strain", e, k, 6); }
  static double* stress(int32_t f, int32_t e, int32_t k) { return at(f, "stress", e, k, 6); }
  static double* deps(int32_t f, int32_t e, int32_t k) { return at(f, "deps", e, k, 6); }
  static int32_t& fail(int32_t f, int32_t e) { return ia[*family_segments[f].fail + e - 1]; }
  // Read from the single-precision array, matching the kind "s" with which family() reserves eint.
  static float energy(int32_t f, int32_t e, int32_t k) {
    return sa[*family_segments[f].eint + static_cast<int64_t>(e - 1) * points_per_element[f] + k - 1];
  }
  // Real 12 of the first part. It is 0 after finish(), since neither material() nor part_reals()
  // gives it another value.
  static double part_energy() { return ra[ip_part_rdata + 11]; }

  int32_t type_ = 1;
  std::vector<double> part_real_ = std::vector<double>(100, 0.0);
  std::vector<std::pair<int32_t, int32_t>> groups_;
};
