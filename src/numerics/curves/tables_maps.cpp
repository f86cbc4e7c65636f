/*
 * Stores the values of *TABLE and *MAP entries in the shared arrays ia and ra and reads them back
 * for expressions. Set-up takes two passes over the same entries: mode 1 writes the integer
 * records and adds up the room needed, mode 2 copies the values to the places those records point
 * to. The look-ups table_value and map_value find their data through the records, so both passes
 * must have run first. Records, entries and stream positions count from 1.
 */
#include "numerics/curves/tables_maps.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/work_arrays.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/curve_state.h"
#include "numerics/curves/record_text.h"

namespace {

inline constexpr int32_t command_ints = 4;  // integers of one *TABLE or *MAP entry
inline constexpr int32_t table_title_width = 160;
inline constexpr int32_t table_text_width = 161;
inline constexpr int32_t values_per_row = 8;
inline constexpr int32_t max_columns = 8;

int32_t& table_record(int32_t t, int32_t field) {
  return ia[ip_table_idata + table_record_width * (t - 1) + field - 1];
}
int32_t& map_record(int32_t m, int32_t field) {
  return ia[ip_map_idata + map_record_width * (m - 1) + field - 1];
}
int32_t entry_int(int32_t code, int32_t entry, int32_t field) {
  return ia[ip_ikey[code] + command_ints * (entry - 1) + field - 1];
}
double stream_real(int32_t code, int64_t position) { return ra[ip_rkey[code] + position - 1]; }

// Number of rows of the table whose first row starts at position; position
// is moved past the table's end marker.
int32_t count_rows(int64_t& position, int64_t stored) {
  int32_t rows = 0;
  // The test against stored ends a last table that has no end marker.
  while (position <= stored && stream_real(command_table, position) != real_end_marker) {
    ++rows;
    position += values_per_row;
  }
  ++position;
  return rows;
}

std::string table_title(int32_t entry, int32_t& has_text) {
  const int64_t start = ip_ckey[command_table] + int64_t{table_text_width} * (entry - 1);
  return title_or_default(std::string_view(&ca[start], table_title_width), has_text);
}

void check_tables() {
  const int32_t n = command_count[command_table];
  for (int32_t e = 1; e <= n; ++e) {
    int32_t has_text = 0;
    table_title(e, has_text);
    const int32_t columns = entry_int(command_table, e, 2);
    if (columns < 1 || columns > max_columns) {
      input_error_value(command_table, e, 1 + has_text, 1, message_table_columns, 1, columns);
    }
    const int32_t id = entry_int(command_table, e, 1);
    // Looks only at later entries, so a repeated pair is reported once, on its earlier entry. An
    // ID used three times gives three messages: two on the first entry, one on the second.
    for (int32_t later = e + 1; later <= n; ++later) {
      if (entry_int(command_table, later, 1) == id) {
        input_error_value(command_table, e, 1 + has_text, 2, message_table_repeated, 1, id);
      }
    }
  }
}

// Cell of a grid position h (0 at the first point) among the n - 1 cells of
// n points: the integer part plus one, kept within 1 .. n - 1 (NaN: 1).
int32_t cell_index(double h, int32_t n) {
  // With n = 5 points, h = 4 (the last point) gives 5 and is cut to cell 4, so that point i + 1
  // still exists. h = -0.5 truncates to 0 and gives cell 1.
  const double cell = std::trunc(h) + 1.0;
  if (!(cell >= 1.0)) return 1;
  if (cell > n - 1.0) return n - 1;
  return static_cast<int32_t>(cell);
}

}  // namespace

int32_t round_to_id(double value) {
  const double r = std::round(value);
  // Written as a negated range test so that NaN fails it too. It must come before the cast,
  // because converting a double outside the integer range is undefined.
  if (!(r >= -2147483647.0 && r <= 2147483647.0)) return 0;
  return static_cast<int32_t>(r);
}

void print_tables(int32_t mode, int32_t& value_count) {
  const int32_t n = command_count[command_table];
  const int64_t stored = stored_reals(command_table);
  if (mode == 1) {
    report_int("[ TABLES ]", 0, 10, 0);
    report_blank_line();
    check_tables();
  }
  // Both modes add up value_count in the same entry order, so mode 2 writes each table exactly
  // where field 4 of its record says it starts.
  value_count = 0;
  int64_t position = 1;
  for (int32_t e = 1; e <= n; ++e) {
    const int32_t columns = entry_int(command_table, e, 2);
    const int64_t first_row = position;
    const int32_t rows = count_rows(position, stored);
    if (mode == 1) {
      table_record(e, 1) = entry_int(command_table, e, 1);
      table_record(e, 2) = columns;
      table_record(e, 3) = rows;
      table_record(e, 4) = value_count + 1;
      table_record(e, 5) = entry_int(command_table, e, 3);
    } else {
      int32_t has_text = 0;
      report_int(label_text("TABLE ID"), table_record(e, 1), label_width, 10);
      report_text(label_text("TITLE"), table_title(e, has_text), label_width);
      std::vector<double> row(columns);
      for (int32_t r = 1; r <= rows; ++r) {
        for (int32_t c = 1; c <= columns; ++c) {
          // The stream keeps eight values a row, the store only the table's own columns. With 3
          // columns, row 2 is read from first_row + 8 and written from value_count + 3.
          row[c - 1] = stream_real(command_table, first_row + int64_t{values_per_row} * (r - 1) + c - 1);
          ra[ip_table_val + value_count + int64_t{columns} * (r - 1) + c - 1] = row[c - 1];
        }
        report_real_list(r == 1 ? label_text("Table data:") : label_text(""), row, label_width);
      }
      report_blank_line();
    }
    value_count += rows * columns;
  }
}

void map2d_setup(int32_t mode, int32_t& value_count) {
  const int32_t n = command_count[command_map];
  const int64_t stored = stored_reals(command_map);
  value_count = 0;
  int64_t position = 1;
  for (int32_t e = 1; e <= n; ++e) {
    const int32_t nx = entry_int(command_map, e, 2);
    const int32_t ny = entry_int(command_map, e, 3);
    // A negative count (a corrupt entry) reserves and copies nothing.
    const int32_t count = std::max(0, nx * ny);
    if (mode == 1) {
      map_record(e, 1) = entry_int(command_map, e, 1);
      map_record(e, 2) = nx;
      map_record(e, 3) = ny;
      map_record(e, 4) = value_count + 1;
    } else {
      // Never read past the stored data of the last entry; a short entry
      // otherwise takes the values that follow its end marker.
      for (int32_t k = 0; k < count; ++k) {
        ra[ip_map_val + value_count + k] =
            position + k <= stored ? stream_real(command_map, position + k) : 0.0;
      }
      position += count;
      // Moves position past the end marker to the next entry, skipping surplus values. If the last
      // value taken was the marker itself, position is already there. For a 2 x 2 map followed by
      // its marker, position goes from 1 to 5 and then to 6. The count is tested first because,
      // with nothing taken, position - 1 lies before this entry.
      if (count == 0 || stream_real(command_map, position - 1) != real_end_marker) {
        while (position <= stored && stream_real(command_map, position) != real_end_marker)
          ++position;
        ++position;
      }
    }
    value_count += count;
  }
}

void table_value(const double args[3], double& value) {
  value = 0.0;
  const int32_t id = round_to_id(args[0]);
  const int32_t row = round_to_id(args[1]);
  const int32_t column = round_to_id(args[2]);
  for (int32_t t = 1; t <= n_tables; ++t) {
    if (table_record(t, 1) != id) continue;
    const int32_t columns = table_record(t, 2);
    if (row >= 1 && row <= table_record(t, 3) && column >= 1 && column <= columns) {
      value = ra[ip_table_val + table_record(t, 4) - 1 + int64_t{row - 1} * columns + column - 1];
    }
    // The first table with the ID decides, even when the row or column lies outside it.
    return;
  }
}

void map_value(const double args[3], double& value) {
  value = 0.0;
  const int32_t id = round_to_id(args[0]);
  int32_t found = 0;
  for (int32_t m = 1; m <= n_maps; ++m) {
    // There is no early exit, so a later map with the same ID replaces an earlier one, unlike in
    // table_value.
    if (map_record(m, 1) == id) found = m;
  }
  if (found == 0) return;
  const int32_t nx = map_record(found, 2), ny = map_record(found, 3);
  // Interpolation needs the neighbours i + 1 and j + 1; with a single point cell_index would
  // return 0, outside the grid.
  if (nx < 2 || ny < 2) return;
  const double u = args[1], v = args[2];
  const double h = (nx - 1) * u;
  const double g = (ny - 1) * v;
  const int32_t i = cell_index(h, nx);
  const int32_t j = cell_index(g, ny);
  const int64_t base = ip_map_val + map_record(found, 4) - 1;
  auto at = [&](int32_t a, int32_t b) { return ra[base + (a - 1) + int64_t{nx} * (b - 1)]; };
  // Weights of the lower points i and j. With nx = 3, u = 0.75 gives h = 1.5, i = 2 and a = 0.5,
  // halfway between points 2 and 3. u = 1.25 gives h = 2.5, i = 2 and a = -0.5, so the result is
  // 1.5 times point 3 less 0.5 times point 2.
  const double a = i - h, b = j - g;
  value = (at(i, j) * b + at(i, j + 1) * (1.0 - b)) * a +
          (at(i + 1, j) * b + at(i + 1, j + 1) * (1.0 - b)) * (1.0 - a);
}

double user_function(int32_t mode, const double args[3]) {
  if (mode == 1) return args[0];
  if (mode != 2) return 0.0;
  // Starts at zero, so a look-up that writes nothing yields 0.
  double velocity[3] = {0.0, 0.0, 0.0};
  node_velocity_by_user_id(round_to_id(args[0]), velocity);
  return args[1] * args[2] * velocity[0];
}
