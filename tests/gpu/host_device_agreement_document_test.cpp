// docs/host-device-agreement.md gives one row to every material type with
// a device unit, under the name the material report prints for the type.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "gpu/material_units.h"
#include "materials/device/material_device_units.h"
#include "materials/material_types.h"
#include "state/material_type_codes.h"

namespace host_device_agreement_document {

// The rows of the document's "Types" table: type to its name column.
std::map<int, std::string> type_rows(const std::string& text) {
  std::map<int, std::string> rows;
  std::istringstream lines(text.substr(text.find("\n## Types")));
  const std::regex row(R"(^\| (\d+) \| ([^|]*[^| ]) \|)");
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("## ", 0) == 0 && line != "## Types") break;
    std::smatch m;
    if (std::regex_search(line, m, row)) rows[std::stoi(m[1])] = m[2];
  }
  return rows;
}

TEST(HostDeviceAgreementDocument, NamesEveryTypeWithADeviceUnit) {
  const std::filesystem::path doc =
      std::filesystem::path(KESTOVA_DECKS) / ".." / ".." / "docs" / "host-device-agreement.md";
  std::ifstream in(doc);
  ASSERT_TRUE(in) << doc;
  std::stringstream text;
  text << in.rdbuf();
  ASSERT_NE(text.str().find("\n## Types"), std::string::npos);
  const std::map<int, std::string> rows = type_rows(text.str());
  // The rows as they were, put back at the end: later tests of the same
  // process expect types without a row.
  std::vector<const MaterialUnitRow*> before;
  for (int32_t type = 0; type < material_unit_table_size; ++type) before.push_back(material_unit_row(type));
  install_material_device_units();
  int units = 0;
  for (int32_t type = 1; type <= max_material_type; ++type) {
    if (material_unit_row(type) == nullptr) continue;
    ++units;
    const auto row = rows.find(type);
    EXPECT_NE(row, rows.end()) << "type " << type << " (" << material_type_table[type].report_name
                               << ") has a device unit and no row in " << doc;
    if (row != rows.end()) {
      EXPECT_EQ(row->second, material_type_table[type].report_name) << "type " << type;
    }
  }
  for (int32_t type = 0; type < material_unit_table_size; ++type)
    set_material_unit_row(type, before[static_cast<size_t>(type)]);
  EXPECT_GE(units, 21) << "the units installed";
  // A row names a type the table knows.
  for (const auto& [type, name] : rows) {
    EXPECT_TRUE(type >= 1 && type <= max_material_type) << type << " " << name;
  }
}

}  // namespace host_device_agreement_document
