// Per-point and per-element state of the solid families: the layout rule,
// the single-point tetrahedron, fixed answers of other family codes.
#include "model/parts/part_tables.h"
#include "database/integration_point_state.h"

#include <array>
#include <cmath>

#include "database/segment_room.h"
#include "model_fixture.h"

using IntegrationPointState = ModelTest;

TEST_F(IntegrationPointState, PerPointLayoutOfTheStressSegments) {
  element_count[family_hexl] = 3;
  element_count[family_hexq] = 3;
  // A stress segment holds 6 components for each point of each element: 8 points make 48 values
  // per linear hexahedron, 27 points make 162 for family code 4. Element 3 therefore starts at 2 *
  // 48 or 2 * 162, and its point 2 lies 6 further on.
  room("ip_hexl_stress", "r", 6 * 8 * 3);
  room("ip_hexq_stress", "r", 6 * 27 * 3);
  const double s[6] = {1, 2, 3, 4, 5, 6};
  element_ip_stress_set(3, 2, 2, s);
  element_ip_stress_set(3, 4, 2, s);
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(ra[ip_hexl_stress + 2 * 48 + 6 + c], s[c]) << "hexl element 3 point 2";
    EXPECT_EQ(ra[ip_hexq_stress + 2 * 162 + 6 + c], s[c]) << "hexq element 3 point 2";
  }
  double out[6];
  element_ip_stress_get(3, 2, 2, out);
  for (int c = 0; c < 6; ++c) EXPECT_EQ(out[c], s[c]);
  // Point 3 starts right behind the six values just written, so a write that ran too far would
  // show here.
  element_ip_stress_get(3, 2, 3, out);
  EXPECT_EQ(out[0], 0.0) << "neighbouring point untouched";
}

TEST_F(IntegrationPointState, SinglePointTetrahedronCollapsesPointIndices) {
  element_count[family_tetl] = 2;
  // One point per element means 6 values each, so element 2 starts at offset 6 whatever point
  // index the caller passes.
  room("ip_tetl_stress", "r", 12);
  room("ip_tetl_strain", "r", 12);
  room("ip_tetl_dmgb", "r", 2);
  const double s[6] = {-3, -6, -9, 1, 2, 3};
  element_ip_stress_set(2, 1, 4, s);  // point index 4 still means point 1
  double out[6];
  element_ip_stress_get(2, 1, 2, out);
  for (int c = 0; c < 6; ++c) EXPECT_EQ(out[c], s[c]);
  EXPECT_EQ(ra[ip_tetl_stress + 6], -3.0);
  // Pressure is the negative mean of the three normal stresses: -(-3 - 6 - 9) / 3 = 6. Compression
  // counts as positive.
  EXPECT_EQ(element_ip_pressure(2, 1, 3), 6.0);
  element_ip_strain_set(1, 1, 2, s);
  element_ip_strain_get(1, 1, 1, out);
  EXPECT_EQ(out[5], 3.0);
  // The per-point scalar follows the same rule: point 5 of element 2 is stored at offset 1, and
  // reading point 1 finds it.
  element_ip_dmgb_set(2, 1, 5, 0.75);
  EXPECT_EQ(ra[ip_tetl_dmgb + 1], 0.75);
  EXPECT_EQ(element_ip_dmgb_get(2, 1, 1), 0.75);
}

TEST_F(IntegrationPointState, OtherFamilyCodesHaveFixedAnswersAndTouchNothing) {
  element_count[family_hexl] = 1;
  room("ip_hexl_stress", "r", 48);
  const double s[6] = {1, 1, 1, 1, 1, 1};
  for (int32_t f : {0, 100, 200}) {
    SCOPED_TRACE(f);
    // The sevens tell a cleared output from an untouched one. The plain stress getter writes zeros
    // for these codes, while the rotated stress and the deformation gradient leave the caller's
    // array as it was, so a caller must initialise it.
    double out[6] = {7, 7, 7, 7, 7, 7};
    element_ip_stress_get(1, f, 1, out);
    for (double v : out) EXPECT_EQ(v, 0.0);
    element_ip_stress_set(1, f, 1, s);
    double unchanged[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
    element_ip_stress_rotated(1, f, 1, unchanged);
    element_ip_deformation_gradient(1, f, 1, unchanged);
    for (double v : unchanged) EXPECT_EQ(v, 7.0);
    // The mass scale is a factor, so its neutral answer is 1; the other values answer 0.
    EXPECT_EQ(element_mass_scale(1, f), 1.0);
    EXPECT_EQ(element_size(1, f), 0.0);
    EXPECT_EQ(element_stiffness_get(1, f, 1), 0.0);
    EXPECT_EQ(element_tstiff_get(1, f), 0.0);
    EXPECT_EQ(element_restart_flag(1, f), 0);
    EXPECT_EQ(element_fail_get(1, f), 0);
    EXPECT_EQ(element_fail_get_guarded(1, f), 0);
    EXPECT_EQ(element_ip_pressure(1, f, 1), 0.0);
    EXPECT_EQ(element_ip_eos_data(1, f, 1), 0.0);
  }
  // The hexahedron's stress is the one segment given room here, so this confirms that the setters
  // did not fall through to it.
  for (int k = 0; k < 48; ++k) EXPECT_EQ(ra[ip_hexl_stress + k], 0.0);
}

TEST_F(IntegrationPointState, RotatedStressAndStrain) {
  element_count[family_hexl] = 1;
  room("ip_hexl_stress", "r", 48);
  room("ip_hexl_strain", "r", 48);
  room("ip_hexl_rmat", "r", 72);
  // Point 2: rotation of 90 degrees about z (columns (0,1,0), (-1,0,0), (0,0,1)).
  const double r[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // The matrices take 9 entries per point, stored column by column. Point 1 gets the identity and
  // point 2 the quarter turn, so the stress check below uses the turn and the strain check the
  // identity.
  for (int k = 0; k < 9; ++k) {
    ra[ip_hexl_rmat + 9 + k] = r[k];
    ra[ip_hexl_rmat + k] = identity[k];
  }
  const double s[6] = {10, 20, 30, 4, 0, 0};
  element_ip_stress_set(1, 2, 2, s);
  element_ip_strain_set(1, 2, 1, s);
  double out[6];
  element_ip_stress_rotated(1, 2, 2, out);
  // The turn carries x onto y, so the normal values 10 and 20 change places and the xy shear
  // changes sign, from 4 to -4. The zz value on the axis stays.
  const double expected[6] = {20, 10, 30, -4, 0, 0};  // R s R^T swaps x and y
  for (int c = 0; c < 6; ++c) EXPECT_NEAR(out[c], expected[c], 1e-12) << c;
  element_ip_strain_rotated(1, 2, 1, out);
  // The strain's shear is halved before it is rotated, 4 to 2, since the stored value is twice the
  // tensor component. With the identity rotation this halving is the sole change.
  const double halved[6] = {10, 20, 30, 2, 0, 0};
  for (int c = 0; c < 6; ++c) EXPECT_NEAR(out[c], halved[c], 1e-12) << "identity rotation";
  // The halving must happen on a copy, or each rotated read would halve the stored shear again.
  double stored[6];
  element_ip_strain_get(1, 2, 1, stored);
  EXPECT_EQ(stored[3], 4.0) << "stored strain unchanged";
}

TEST_F(IntegrationPointState, InitialDeformationGradientFromCurrent) {
  element_count[family_pril] = 2;
  room("ip_pril_fmat", "r", 9 * 6 * 2);
  room("ip_pril_ini_fmat", "r", 9 * 6 * 2);
  room("ip_pril_inifmat_flg", "i", 2);
  for (int ip = 1; ip <= 6; ++ip) {
    // A prism of family 7 has 6 points, so element 2's points start at 6 and each takes 9 entries.
    // The diagonal lies at offsets 0, 4 and 8.
    const int64_t at = ip_pril_fmat + (6 + ip - 1) * 9;
    ra[at] = 2.0; ra[at + 4] = 4.0; ra[at + 8] = 0.5;  // diag(2, 4, 0.5)
  }
  // The initial gradient becomes the inverse of the current one, point by point: diag(2, 4, 0.5)
  // gives diag(0.5, 0.25, 2). Reading the last point below shows that the whole element was
  // covered, and the flags show that element 1 was not.
  element_initial_f_from_current(2, 7);
  EXPECT_EQ(ia[ip_pril_inifmat_flg], 0);
  EXPECT_EQ(ia[ip_pril_inifmat_flg + 1], 1);
  double out[9];
  element_ip_initial_f_get(2, 7, 6, out);
  EXPECT_NEAR(out[0], 0.5, 1e-15);
  EXPECT_NEAR(out[4], 0.25, 1e-15);
  EXPECT_NEAR(out[8], 2.0, 1e-15);
  const double g[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // The flag is cleared by hand so that the next check proves the setter raises it. Without the
  // flag the stored gradient would be read as the identity.
  ia[ip_pril_inifmat_flg + 1] = 0;
  element_ip_initial_f_set(2, 7, 3, g);
  EXPECT_EQ(ia[ip_pril_inifmat_flg + 1], 1);
  EXPECT_EQ(ra[ip_pril_ini_fmat + (6 + 2) * 9], 1.0);
}

// Initial gradients are stored only for flagged elements: an element
// without its flag reads the identity whatever its entries hold, and the
// first gradient set on it starts its other points from the identity.
TEST_F(IntegrationPointState, InitialDeformationGradientsOfUnflaggedElementsReadTheIdentity) {
  element_count[family_hexl] = 2;
  room("ip_hexl_ini_fmat", "r", 9 * 8 * 2);
  room("ip_hexl_inifmat_flg", "i", 2);
  // The sevens make a read of the raw entries visible: an unflagged element must answer the
  // identity although its entries hold something else.
  for (int64_t i = 0; i < 9 * 8 * 2; ++i) ra[ip_hexl_ini_fmat + i] = 7.0;  // stale entries
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double g[9] = {1.1, 0, 0, 0.2, 0.9, 0, 0, 0, 1.05};
  // Returning the nine values as an array lets one comparison cover the whole gradient.
  auto read = [](int32_t e, int32_t ip) {
    std::array<double, 9> out{};
    element_ip_initial_f_get(e, 2, ip, out.data());
    return out;
  };
  for (int32_t ip : {1, 5, 8}) EXPECT_EQ(read(2, ip), std::to_array(identity)) << "point " << ip;
  // Setting point 5 raises the flag for the whole element, so its other seven points must be given
  // the identity at the same moment; otherwise their sevens would now count as gradients.
  element_ip_initial_f_set(2, 2, 5, g);
  EXPECT_EQ(ia[ip_hexl_inifmat_flg + 1], 1);
  EXPECT_EQ(ia[ip_hexl_inifmat_flg], 0) << "element 1 untouched";
  const struct {
    int32_t element, point;
    std::array<double, 9> expected;
  } rows[] = {
      {2, 5, std::to_array(g)},         {2, 1, std::to_array(identity)},
      {2, 8, std::to_array(identity)},  {1, 5, std::to_array(identity)},
  };
  for (const auto& row : rows)
    EXPECT_EQ(read(row.element, row.point), row.expected) << "element " << row.element << " point " << row.point;
  // The stored entries of a flagged element are what the kernels read.
  EXPECT_EQ(ra[ip_hexl_ini_fmat + 72 + 0], 1.0);
  // Element 2 starts at 8 * 9 = 72 and its point 5 another 4 * 9 = 36 further on. Offset 3 within
  // the gradient holds the 0.2.
  EXPECT_EQ(ra[ip_hexl_ini_fmat + 72 + 4 * 9 + 3], 0.2);
  EXPECT_EQ(ra[ip_hexl_ini_fmat + 0], 7.0) << "an unflagged element's entries stay unwritten";
}

// A family's initial gradients have no room until one of its elements is
// given one: the first gradient set makes the room of the whole family (9
// per point), cleared, and the segments above it move along with their
// contents; a family that is given none keeps none.
TEST_F(IntegrationPointState, InitialDeformationGradientsGetRoomWhenFirstGiven) {
  element_count[family_hexl] = 3;
  element_count[family_pril] = 2;
  // The flags need room from the start, because they tell whether an element has a gradient; the
  // gradients themselves get none here.
  room("ip_hexl_inifmat_flg", "i", 3);
  room("ip_pril_inifmat_flg", "i", 2);
  room("ip_hexl_umat", "r", 6 * 8 * 3);
  // This marker sits in a segment that has to move when room is made below it.
  ra[ip_hexl_umat + 5] = 4.5;
  EXPECT_FALSE(initial_f_room_made(2));
  EXPECT_EQ(db_segment_room("ip_hexl_ini_fmat", db_kind_r), 0);
  const double g[9] = {1.1, 0, 0, 0.2, 0.9, 0, 0, 0, 1.05};
  element_ip_initial_f_set(3, 2, 8, g);
  EXPECT_TRUE(initial_f_room_made(2));
  EXPECT_EQ(db_segment_room("ip_hexl_ini_fmat", db_kind_r), 9 * 8 * 3);
  // ip_hexl_ini_fmat and ip_hexl_umat are read afresh after the call, since making room can move a
  // segment's start. An offset kept from before would point to the wrong entries. Point 8 of
  // element 3 begins at (2 * 8 + 7) * 9 = 207.
  EXPECT_EQ(ra[ip_hexl_ini_fmat + (2 * 8 + 7) * 9 + 3], 0.2) << "the gradient lies where the kernels read it";
  EXPECT_EQ(ra[ip_hexl_umat + 5], 4.5) << "a segment above kept its contents";
  std::array<double, 9> out{};
  element_ip_initial_f_get(3, 2, 8, out.data());
  EXPECT_EQ(out, std::to_array(g));
  EXPECT_FALSE(initial_f_room_made(7)) << "the prisms were given none";
  EXPECT_EQ(db_segment_room("ip_pril_ini_fmat", db_kind_r), 0);
  // A second gradient finds the room made.
  element_ip_initial_f_set(1, 2, 1, g);
  // The room is still 9 * 8 * 3 = 216 entries: it was made for the whole family at once, so
  // element 1 needs no more.
  EXPECT_EQ(db_segment_room("ip_hexl_ini_fmat", db_kind_r), 9 * 8 * 3);
}

TEST_F(IntegrationPointState, SinglePrecisionEnergiesAndMassScalingFactor) {
  element_count[family_tetq] = 1;
  room("ip_tetq_eint", "s", 4);
  room("ip_tetq_sms", "s", 1);
  const float e0[4] = {1.0f, 2.0f, 3.0f, 4.0f};
  element_ip_energies_set(1, 3, e0);
  element_ip_energy_add(1, 3, 1, 0.1);
  float out[4];
  element_ip_energies_get(1, 3, out);
  // The sum is formed in double precision and rounded once to the stored float, so the expected
  // value has to be built the same way for an exact comparison.
  EXPECT_EQ(out[0], static_cast<float>(1.0 + 0.1));
  EXPECT_EQ(out[3], 4.0f);
  // The factor can be stored while mass scaling is off, but reads as 0 until sms_active is set. It
  // then returns the float nearest to 1/3 widened to double, not the double 1/3 itself.
  element_sms_set(1, 3, 1.0 / 3.0);
  EXPECT_EQ(element_sms_factor(1, 3), 0.0) << "selective mass scaling off";
  sms_active = 1;
  EXPECT_EQ(element_sms_factor(1, 3), static_cast<double>(static_cast<float>(1.0 / 3.0)));
}

TEST_F(IntegrationPointState, PerElementValuesAndFields) {
  element_count[family_pric] = 2;
  n_fields = 2;
  // Field values are grouped by point, with the fields of one point side by side. Field 2 of point
  // 28 of element 2 lies at (28 + 27) * 2 + 1 = 111, the last of the 112 entries.
  room("ip_pric_field", "r", 2 * 28 * 2);
  room("ip_pric_mscale", "r", 4);
  room("ip_pric_mnode", "i", 80);
  room("ip_pric_eosdata", "r", 3 * 28 * 2);
  element_ip_field_set(2, 9, 28, 2, 5.5);
  EXPECT_EQ(ra[ip_pric_field + (28 + 27) * 2 + 1], 5.5);
  double fields[2];
  element_ip_field_copy(2, 9, 28, fields);
  EXPECT_EQ(fields[1], 5.5);
  // The mass scale takes two entries per element, so element 2's value is at offset 2.
  ra[ip_pric_mscale + 2] = 3.0;
  EXPECT_EQ(element_mass_scale(2, 9), 3.0);
  int32_t nodes[40];
  for (int k = 0; k < 40; ++k) nodes[k] = k + 1;
  element_master_nodes_set(2, 9, nodes);
  EXPECT_EQ(ia[ip_pric_mnode + 40], 1);
  EXPECT_EQ(ia[ip_pric_mnode + 79], 40);
  // Entry 39 is the last of element 1's forty nodes and must stay clear when element 2 is written.
  EXPECT_EQ(ia[ip_pric_mnode + 39], 0);
  const int64_t eos = ip_pric_eosdata + (28 + 1) * 3;
  ra[eos] = 1.0; ra[eos + 1] = 2.0; ra[eos + 2] = 3.0;
  // The fixture's reset does not touch this switch, so the test sets it back to 0 itself further
  // down.
  eos_volume_work_active = 1;  // the values exist in a model with an equation of state
  EXPECT_EQ(element_ip_eos_data(2, 9, 2), 1.0);
  double eos_values[3];
  element_ip_eos_values(2, 9, 2, eos_values);
  EXPECT_EQ(eos_values[1], 2.0);
  eos_volume_work_active = 0;
  // The array still holds 2.0 from the read before, so the zero shows that the output is cleared
  // when the switch is off.
  element_ip_eos_values(2, 9, 2, eos_values);
  EXPECT_EQ(eos_values[1], 0.0) << "without one there are none to read";
  // The copy runs over n_fields values, so with none it leaves the caller's array alone, unlike
  // the equation of state values above.
  n_fields = 0;
  fields[0] = -1.0;
  element_ip_field_copy(2, 9, 28, fields);
  EXPECT_EQ(fields[0], -1.0) << "no fields: nothing written";
}

TEST_F(IntegrationPointState, IntArraySum) {
  const int32_t values[] = {1, 2, 3, 2147483647};
  EXPECT_EQ(int_array_sum(values, 3), 6);
  EXPECT_EQ(int_array_sum(values, 0), 0);
  EXPECT_EQ(int_array_sum(values, -2), 0);
  // 6 + 2147483647 = 2147483653 does not fit in a signed 32-bit integer and comes back as
  // -2147483643, so callers must keep their totals below the limit.
  EXPECT_EQ(int_array_sum(values, 4), static_cast<int32_t>(0x80000005u)) << "wraps in 32 bits";
}
