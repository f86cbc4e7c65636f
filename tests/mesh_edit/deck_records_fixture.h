// Fixture of the routines that edit the deck's records before the node
// maps exist (refinement, merging of duplicated nodes): a deck with parts
// 1 and 2 of one elastic material, read afresh per case, the part tables
// and the largest element ID built as the set-up builds them.
#pragma once

#include <functional>
#include <string>

#include "model/mesh/element_maps.h"
#include "model/model_fixture.h"

class DeckRecordsTest : public ModelDeckTest {
 protected:
  void start_afresh() {
    TearDown();
    SetUp();
  }
  void read_model(const std::string& text) {
    read(text + "*MAT_ELASTIC\n\"m\"\n1, 7850.0, 2.1e11, 0.3\n*PART\n\"a\"\n1,1\n*PART\n\"b\"\n2,1\n");
    build_part_tables();
    find_max_element_user_id();
  }
  // The step stops the run with an error record of the keyword that holds
  // the text (its field and message, say).
  void expect_error(const std::function<void()>& step, const std::string& keyword, const std::string& text) {
    const std::string errors = error_records_of(step);
    EXPECT_NE(errors.find("#E#" + keyword + "#"), std::string::npos) << errors;
    EXPECT_NE(errors.find(text), std::string::npos) << errors;
  }
};
