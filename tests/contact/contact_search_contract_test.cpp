// The contact search's contract with the main thread: run on its own thread
// while the main thread writes every segment of the database that the
// search's tables leave out (as the element phases may), the search gives
// the results it gives alone, and alone it writes nothing outside its
// write table. The model: two squares pressed into each other and sliding,
// with friction, the faces of the lower one owned by a solid element whose
// stable step bounds the contact step.
#include "contact/contact_search_contract.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "contact/contact_pair_evaluation.h"
#include "contact/contact_search_thread.h"
#include "contact_step_fixture.h"
#include "database/element_families.h"
#include "state/part_record.h"

namespace {

// The three numeric work arrays, entries 1 to their used length.
struct DatabaseImage {
  std::vector<int32_t> i;
  std::vector<double> r;
  std::vector<float> s;
};

DatabaseImage take_image() {
  return {std::vector<int32_t>(ia, ia + ia_used + 1), std::vector<double>(ra, ra + ra_used + 1),
          std::vector<float>(sa, sa + sa_used + 1)};
}

void put_image(const DatabaseImage& image) {
  std::copy(image.i.begin(), image.i.end(), ia);
  std::copy(image.r.begin(), image.r.end(), ra);
  std::copy(image.s.begin(), image.s.end(), sa);
}

int kind_of(char kind) { return kind == 'i' ? db_kind_i : kind == 'r' ? db_kind_r : db_kind_s; }

// Per kind and entry: 1 where a table of the contract covers the entry.
struct Coverage {
  std::vector<char> entry[3];
  Coverage() {
    entry[db_kind_i].assign(static_cast<size_t>(ia_used) + 1, 0);
    entry[db_kind_r].assign(static_cast<size_t>(ra_used) + 1, 0);
    entry[db_kind_s].assign(static_cast<size_t>(sa_used) + 1, 0);
  }
  void add(std::span<const ContactSearchSegment> table) {
    for (const ContactSearchSegment& segment : table) {
      int64_t first = 0, after = 0;
      const int kind = kind_of(segment.kind);
      db_find_slots(segment.name, first, after, std::string(1, segment.kind));
      const int64_t start = db_pointer_table[kind][first].start;
      const int64_t end = std::min<int64_t>(db_pointer_table[kind][after].start - 1,
                                            static_cast<int64_t>(entry[kind].size()) - 1);
      for (int64_t k = start; k <= end; ++k)
        if (segment.word == 0 || (k - start) % segment.width == segment.word - 1)
          entry[kind][static_cast<size_t>(k)] = 1;
    }
  }
};

// The label of the segment that holds entry k of the kind.
std::string segment_at(int kind, int64_t k) {
  for (int64_t slot = 1; slot <= db_max_slots; ++slot)
    if (db_pointer_table[kind][slot].start <= k && k < db_pointer_table[kind][slot + 1].start)
      return db_slot_label(kind, slot);
  return "beyond the segments";
}

// What the element phases may do beside the search: write every entry that
// the contract leaves out, with values no search result can be made of (a
// real becomes NaN; an integer 1, which as an index stays in range and as a
// flag is raised, a failed element among them).
void write_outside(const Coverage& covered) {
  for (size_t k = 1; k < covered.entry[db_kind_i].size(); ++k)
    if (!covered.entry[db_kind_i][k]) ia[k] = 1;
  for (size_t k = 1; k < covered.entry[db_kind_r].size(); ++k)
    if (!covered.entry[db_kind_r][k]) ra[k] = std::numeric_limits<double>::quiet_NaN();
  for (size_t k = 1; k < covered.entry[db_kind_s].size(); ++k)
    if (!covered.entry[db_kind_s][k]) sa[k] = std::numeric_limits<float>::quiet_NaN();
}

// The first entry, in or out of `covered` as asked, whose bytes differ
// between the images; empty when none does.
std::string first_difference(const DatabaseImage& a, const DatabaseImage& b, const Coverage& covered, bool inside) {
  const auto check = [&](int kind, const auto& x, const auto& y) -> std::string {
    for (size_t k = 1; k < x.size(); ++k)
      if ((covered.entry[kind][k] != 0) == inside && std::memcmp(&x[k], &y[k], sizeof x[k]) != 0)
        return segment_at(kind, static_cast<int64_t>(k)) + " (entry " + std::to_string(k) + ")";
    return "";
  };
  for (const std::string& found :
       {check(db_kind_i, a.i, b.i), check(db_kind_r, a.r, b.r), check(db_kind_s, a.s, b.s)})
    if (!found.empty()) return found;
  return "";
}

class ContactSearchContract : public ContactStepTest {
 protected:
  void SetUp() override {
    ContactStepTest::SetUp();
    const double g = 0.01;
    build({square_at(0.0, true), square_at(-g, false)}, 1e6);
    pair(1, 2, 1);
    contact_rdat(1, contact_rword::friction) = 0.2;
    contact_rdat(1, contact_rword::max_initial_penetration) = 2 * g;
    solid_behind_square_1();
    step_clock.step = 1e-4;
    contact_step_cpu();
  }
  // The first step's search, then the second step's contact update: the
  // first leaves penetration records, friction springs and lists, and the
  // upper square slides.
  void second_step() {
    contact_search_thread();
    next_step(1e-4);
    for (int32_t node = 5; node <= 8; ++node) move_node(node, {0.002, 0.0, 0.0});
    update_face_tables();
    contact_step_cpu();
    // No step carried over from the first step (it would cap this one's):
    // the critical step of this search shows the element's step.
    contact_rdat(1, contact_rword::held_time_step) = 0.0;
  }
  void TearDown() override {
    element_count[family_hexl] = 0;
    ContactStepTest::TearDown();
  }

  // Square 1 is a face of hexahedron 1 (part 1, the shell's mass), whose
  // stable step is below the contact step: the contact step of the
  // definition depends on it.
  void solid_behind_square_1() {
    element_count[family_hexl] = 1;
    put_i("ip_hexl_node", {1, 2, 3, 4, 1, 2, 3, 4});
    put_i("ip_hexl_pid", {1});
    put_i("ip_hexl_fail", {0});
    put_r("ip_hexl_mass", {shell_mass});
    put_r("ip_hexl_esize", {0.05});
    put_r("ip_hexl_stiffness", {2e9, 1e9, 0.0, 0.0, 0.0, 0.0});
    put_r("ip_hexl_mscale", {1.0, 1.0});
    ia[ip_face_3] = 1;
    ia[ip_face_3 + 1] = family_hexl;
  }
};

// The search from the state the contact update left: alone, and on its
// thread beside a main thread that writes every segment outside the
// contract's tables.
void expect_contract_holds() {
  Coverage writes, both;
  writes.add(contact_search_writes());
  both.add(contact_search_writes());
  both.add(contact_search_reads());

  const DatabaseImage before = take_image();
  contact_search_thread();
  const DatabaseImage alone = take_image();
  EXPECT_EQ(first_difference(before, alone, writes, false), "")
      << "the search wrote outside its write table";
  ASSERT_NE(first_difference(before, alone, writes, true), "") << "the search found the contact";
  ASSERT_LT(contact_rdat(1, contact_rword::time_step), 1e20) << "a critical contact step";
  ASSERT_EQ(ia[ip_csup_element + 1], family_hexl) << "the faces of square 1 are the hexahedron's";

  put_image(before);
  // The element phase stand-in: what it writes before the search starts
  // and keeps writing until the search is done.
  write_outside(both);
  std::atomic<bool> done{false};
  std::thread search([&done] {
    contact_search_thread();
    done = true;
  });
  // At least one pass after the thread is started, however quickly the
  // search ends.
  int32_t passes = 0;
  do {
    write_outside(both);
    ++passes;
  } while (!done);
  search.join();
  EXPECT_GE(passes, 1);
  const DatabaseImage beside = take_image();
  EXPECT_EQ(first_difference(alone, beside, writes, true), "")
      << "the search read what the main thread writes beside it";
}

}  // namespace

TEST_F(ContactSearchContract, FirstStepSearchBesideAMainThreadWritingEverythingElseGivesItsResultsAlone) {
  expect_contract_holds();
}

TEST_F(ContactSearchContract, SlidingStepSearchBesideAMainThreadWritingEverythingElseGivesItsResultsAlone) {
  second_step();
  expect_contract_holds();
}

// The element steps the search combines with the contact steps are those of
// the moment the search starts: a stress update that stiffens the element
// meanwhile changes the next step's, not this one's.
TEST_F(ContactSearchContract, TheElementStepIsTheOneHeldBeforeTheSearchStarts) {
  second_step();
  const DatabaseImage before = take_image();
  contact_search_thread();
  const double held = contact_rdat(1, contact_rword::time_step);
  put_image(before);
  ra[ip_hexl_stiffness] *= 100.0;  // as a stress update beside the search would
  contact_search_thread();
  EXPECT_EQ(contact_rdat(1, contact_rword::time_step), held);
  put_image(before);
  ra[ip_hexl_stiffness] *= 100.0;
  hold_contact_element_steps();  // the next step's contact update
  contact_search_thread();
  EXPECT_LT(contact_rdat(1, contact_rword::time_step), held) << "a stiffer element bounds the next step lower";
}
