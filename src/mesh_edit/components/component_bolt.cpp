// Bolt components: a hexagon-head bolt, a nut and up to two washers, each
// in its own part, made from reference meshes of a bolt of diameter 12
// scaled to the bolt's diameter and length, spaced for the plate and washer
// thickness, and placed once in a coordinate system or once per row of a
// table (position and direction per row).
#include <cmath>
#include <vector>

#include "database/identifier_maps.h"
#include "database/work_arrays.h"
#include "mesh_edit/components/bolt_reference_meshes.h"
#include "mesh_edit/components/component_support.h"
#include "maths/vector_routines.h"
#include "report/report_writers.h"

namespace {

constexpr int32_t table_width = 100;
constexpr int32_t row_values = 6;

// One placed joint: the point P and the right-handed unit axes.
struct Instance {
  double p[3] = {0.0, 0.0, 0.0};
  double ex[3] = {1.0, 0.0, 0.0}, ey[3] = {0.0, 1.0, 0.0}, ez[3] = {0.0, 0.0, 1.0};

  void place(double x, double y, double z, double out[3]) const {
    for (int c = 0; c < 3; ++c) out[c] = p[c] + x * ex[c] + y * ey[c] + z * ez[c];
  }
};

// The frame of a table row: the shank along v, the head opposite to it.
Instance row_instance(const double* row) {
  Instance in;
  double v[3] = {row[3], row[4], row[5]}, length = 0.0;
  normalize3(v, length);
  for (int c = 0; c < 3; ++c) {
    in.p[c] = row[c];
    in.ey[c] = -v[c];
  }
  const double* y = in.ey;
  if (std::fabs(y[0]) >= std::fabs(y[1]) && std::fabs(y[0]) >= std::fabs(y[2])) {
    in.ez[0] = -y[1]; in.ez[1] = y[0]; in.ez[2] = 0.0;
  } else {
    in.ez[0] = 0.0; in.ez[1] = -y[2]; in.ez[2] = y[1];
  }
  normalize3(in.ez, length);
  cross3(in.ey, in.ez, in.ex);
  return in;
}

}  // namespace

void component_bolt(const ComponentEntry& entry) {
  const int32_t parts[4] = {entry.integer(1, 2), entry.integer(1, 3), entry.integer(1, 4), entry.integer(1, 5)};
  const int32_t table_id = entry.integer(1, 7);
  const double d = entry.field(2, 1), length = entry.field(2, 2), plate = entry.field(2, 3), tw = entry.field(2, 4);
  const double washer_outer = entry.field(2, 5);
  const double washer_inner = entry.field(2, 6) == 0.0 ? 1.05 * d : entry.field(2, 6);

  if ((parts[2] != 0 || parts[3] != 0) && tw == 0.0) entry.fail(2, 4, message_washer_thickness);
  for (int k = 0; k < 4; ++k)
    if (parts[k] != 0) entry.require_part(1, 2 + k, false);
  if (d <= 0.0) entry.fail(2, 1, message_component_zero_volume);
  if (length <= 0.0) entry.fail(2, 2, message_component_zero_volume);
  const int32_t table = table_id != 0 ? table_u2i(table_id) : 0;
  if (table_id != 0 && table == 0) entry.fail(1, 7, message_invalid_table);
  int32_t rows = 0, columns = 0;
  int64_t first_value = 0;
  if (table != 0) {
    const int64_t record = ip_table_idata + table_width * int64_t{table - 1};
    columns = ia[record + 1];
    rows = ia[record + 2];
    first_value = ia[record + 3];
    // A row gives a position and a direction: six values at least.
    if (rows > 0 && columns < row_values) entry.fail_value(1, 7, message_table_columns, columns);
  }

  if (entry.pass == 1) {
    echo_heading(entry, "bolt      ");
    echo_int("  Bolt part ID", parts[0]);
    echo_int("  Nut part ID", parts[1]);
    echo_int("  Washer 1 part ID", parts[2]);
    echo_int("  Washer 2 part ID", parts[3]);
    echo_int("  Coordinate system ID", entry.integer(1, 6));
    echo_int("  Table ID", table_id);
    echo_real("  Bolt diameter", d);
    echo_real("  Bolt length", length);
    echo_real("  Plate thickness", plate);
    echo_real("  Washer thickness", tw);
    report_blank_line();
  }

  std::vector<Instance> instances;
  if (table != 0) {
    for (int32_t r = 1; r <= rows; ++r)
      instances.push_back(row_instance(&ra[ip_table_val + first_value - 1 + int64_t{r - 1} * columns]));
  } else {
    Instance in;
    if (entry.integer(1, 6) != 0) {
      const ComponentFrame frame = component_frame(entry, 6, false);
      for (int c = 0; c < 3; ++c) {
        const bool offset = frame.length != 0.0;
        in.p[c] = frame.o[c] + (offset ? 0.5 * frame.length * frame.a1[c] : 0.0);
        in.ex[c] = frame.a1[c];
        in.ey[c] = offset ? -frame.a2[c] : frame.a2[c];
        in.ez[c] = offset ? -frame.a3[c] : frame.a3[c];
      }
    }
    instances.push_back(in);
  }

  const ReferenceMesh* pieces[4] = {&bolt_reference_mesh(), &nut_reference_mesh(), &washer_reference_mesh(),
                                    &washer_reference_mesh()};
  // Axial offsets: the head sits on washer 1, the nut under washer 2.
  const double head = 1e-4 * plate + (parts[2] != 0 ? tw : 0.0);
  const double nut = -1.0002 * plate - (parts[3] != 0 ? tw : 0.0);
  const double scale = d / 12.0;
  int64_t nodes = 0, solids = 0;
  for (const Instance& in : instances) {
    for (int piece = 0; piece < 4; ++piece) {
      if (parts[piece] == 0) continue;
      const ReferenceMesh& mesh = *pieces[piece];
      // Local node numbers of this piece follow the nodes made so far.
      const int32_t base = static_cast<int32_t>(nodes);
      if (entry.pass == 2) {
        for (size_t k = 0; k < mesh.nodes.size(); ++k) {
          const double x = mesh.nodes[k][0], y = mesh.nodes[k][1], z = mesh.nodes[k][2];
          double sx = x * scale, sz = z * scale, py = 0.0;
          if (piece == 0) {
            // The head keeps its proportions; the shank stretches to the length.
            py = (y > 0.0 ? y * scale : y * length / bolt_reference_length) + head;
          } else if (piece == 1) {
            sx = x * 1.0001 * scale;
            sz = z * 1.0001 * scale;
            py = (y + 19.7999) * scale + nut;
          } else {
            double s = scale;
            if (washer_outer != 0.0) {
              const double f = (std::sqrt(x * x + z * z) - 6.33) / 4.949999999999999;
              s = 0.5 * ((1.0 - f) * washer_inner / 6.33 + f * washer_outer / 11.28);
            }
            sx = x * s;
            sz = z * s;
            py = piece == 2 ? 1e-4 * plate + tw + (y + 0.07722000159323215) * tw / 1.876
                            : (y + 0.07878000162541866) * tw / 1.876 - 1.0001 * plate;
          }
          double placed[3];
          in.place(sx, py, sz, placed);
          write_component_node(entry, base + static_cast<int32_t>(k) + 1, placed);
        }
        for (const auto& element : mesh.elements) {
          int32_t cell[8];
          for (int c = 0; c < 8; ++c) cell[c] = base + element[static_cast<size_t>(c)];
          write_component_element(parts[piece], cell, false);
        }
      }
      nodes += static_cast<int64_t>(mesh.nodes.size());
      solids += static_cast<int64_t>(mesh.elements.size());
    }
  }
  finish_component(entry, nodes, solids, 0);
}
