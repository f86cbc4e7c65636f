/*
 * Keeps the peak pressure and peak time of each selected face during the run and turns them into a
 * deck of pressure pulses at the end. Setup comes first, because it creates the segments and face
 * flags that sampling and writing share. Sampling derives pressure from the growth of the
 * accumulated impulse between two calls. The writer then smooths the faces, sorts them into a grid
 * of impulse and time classes, averages each class and passes the result to one of two formatters.
 * It overwrites the face records and flags on the way, so it is a final step and not a snapshot.
 */
#include "loads/blast_export.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "database/identifier_maps.h"
#include "database/work_arrays.h"
#include "model/geometry/entity_selection.h"
#include "model/setup_support.h"
#include "state/mesh_counts.h"
#include "report/exponent_field.h"
#include "report/output_file_names.h"
#include "report/input_errors.h"
#include "report/text_fields.h"
#include "state/run_control.h"
#include "state/step_state.h"

namespace {

constexpr int32_t record_width = 10;
// Worker threads of the particle code, each with its own face records.
constexpr int32_t particle_threads = 1;

// Face and position both count from 1, matching the record layout in the header; the 64-bit
// product keeps the offset from overflowing on large meshes.
double& face_real(int32_t face, int32_t position) {
  return ra[ip_blastexp_rface + record_width * int64_t{face - 1} + position - 1];
}
int32_t& face_flag(int32_t face) { return ia[ip_blastexp_iface + face - 1]; }
double face_area(int32_t face) { return ra[ip_face_area + face - 1]; }
const double* face_vector(int64_t segment, int32_t face) { return &ra[segment + 3 * int64_t{face - 1}]; }

std::string fixed(double value, int width, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%*.*f", width, decimals, value);
  return text;
}
// Fortran-style integer field: asterisks when the value does not fit.
std::string integer_field(int64_t value, int width) {
  std::string text = std::to_string(value);
  if (static_cast<int>(text.size()) > width) return std::string(static_cast<size_t>(width), '*');
  return pad_left(text, width);
}

// One cell of the class grid. The four sums are weighted by face area while faces are collected,
// and dividing by area later gives the class means.
struct ExportClass {
  int32_t number = 0;  // written number, 0 when not written
  double area = 0.0, impulse = 0.0, time = 0.0, pressure = 0.0;
  double curve[5][2] = {};
  double scale = 1.0;
};

const char* const ruler =
    "#---5---10----5---20----5---30----5---40----5---50----5---60----5---70----5---80";

void write_line(std::FILE* file, const std::string& text) {
  std::fputs(text.c_str(), file);
  std::fputc('\n', file);
}

// Replaces each selected face's impulse, peak time and peak pressure by averages over the
// connected patch around it. The patch grows layer by layer through the face neighbours, so a
// nearby face that is not connected through accepted faces stays out.
void smooth_faces() {
  const double radius = ra[ip_blastexp_rdata + 2];
  std::vector<int32_t> mark(static_cast<size_t>(n_faces), 0), layer, next;
  std::vector<double> smoothed(3 * static_cast<size_t>(n_faces), 0.0);
  for (int32_t i = 1; i <= n_faces; ++i) {
    if (face_flag(i) != 1) continue;
    // The mark holds the number of the starting face, so marks left by earlier patches never match
    // and the array needs no clearing between faces.
    mark[static_cast<size_t>(i - 1)] = i;
    double area = face_area(i), s = std::fabs(face_real(i, 2)), impulse = face_real(i, 2);
    // Time and pressure are weighted by the size of the impulse, so weakly loaded neighbours
    // hardly shift them.
    double t = face_real(i, 3) * std::fabs(face_real(i, 2)), p = face_real(i, 4) * std::fabs(face_real(i, 2));
    const double* n_i = face_vector(ip_face_norm, i);
    const double* c_i = face_vector(ip_face_center, i);
    layer.assign(1, i);
    while (!layer.empty()) {
      next.clear();
      for (const int32_t f : layer) {
        for (int k = 0; k < 4; ++k) {
          const int32_t q = ia[ip_face_neigh + 4 * int64_t{f - 1} + k];
          if (q == 0 || face_flag(q) != 1 || mark[static_cast<size_t>(q - 1)] == i) continue;
          const double* n_q = face_vector(ip_face_norm, q);
          const double* c_q = face_vector(ip_face_center, q);
          // The normal is compared with that of the starting face, not of the previous layer, so a
          // patch cannot creep round a curved surface. A cosine of 0.8 allows about 37 degrees.
          if (n_i[0] * n_q[0] + n_i[1] * n_q[1] + n_i[2] * n_q[2] < 0.8) continue;
          const double dx = c_i[0] - c_q[0], dy = c_i[1] - c_q[1], dz = c_i[2] - c_q[2];
          if (std::sqrt(dx * dx + dy * dy + dz * dz) > radius) continue;
          mark[static_cast<size_t>(q - 1)] = i;
          next.push_back(q);
          const double w = std::fabs(face_real(q, 2));
          area += face_area(q);
          s += w;
          impulse += face_real(q, 2);
          t += face_real(q, 3) * w;
          p += face_real(q, 4) * w;
        }
      }
      layer.swap(next);
    }
    double* out = &smoothed[3 * static_cast<size_t>(i - 1)];
    // The patch's impulse per area times the face's own area gives back a total impulse, the
    // quantity the record held before.
    out[0] = impulse / area * face_area(i);
    // The floor on the weight avoids a division by zero when the whole patch has no impulse; time
    // and pressure then become 0.
    out[1] = t / std::max(s, 1e-20);
    out[2] = p / std::max(s, 1e-20);
  }
  // Results are copied back after all patches are done; writing them earlier would feed smoothed
  // values into later patches.
  for (int32_t i = 1; i <= n_faces; ++i) {
    if (face_flag(i) != 1) continue;
    for (int k = 0; k < 3; ++k) face_real(i, 2 + k) = smoothed[3 * static_cast<size_t>(i - 1) + static_cast<size_t>(k)];
  }
}

// Class of a value on one axis: 1..c; every face in class 1 when the axis
// has no spread.
int32_t axis_class(double value, double low, double high, int32_t c) {
  if (!(high > low)) return 1;
  // With low 0, high 10 and 5 classes, a value of 4 gives floor(2) and so class 3; the value 10
  // gives 6 and is capped to class 5.
  const auto a = static_cast<int64_t>(std::floor((value - low) * c / (high - low)));
  return static_cast<int32_t>(std::min<int64_t>(a + 1, c));
}

// Writes the loads and curves of the numbered classes first and their face sets second. One number
// serves as set and curve identifier, which ties the two parts together.
void write_keyword_deck(std::FILE* file, const std::vector<ExportClass>& classes) {
  for (const ExportClass& k : classes) {
    if (k.number == 0) continue;
    write_line(file, "*LOAD_PRESSURE");
    std::string line = "FS," + integer_field(k.number, 4) + "," + integer_field(k.number, 4);
    if (k.scale < 0.0) line += ", -1.0";
    write_line(file, line);
    write_line(file, "*CURVE");
    write_line(file, integer_field(k.number, 10));
    for (const auto& point : k.curve)
      write_line(file, exponent_field(point[0], 10, 3) + "," + exponent_field(point[1], 10, 3));
  }
  for (const ExportClass& k : classes) {
    if (k.number == 0) continue;
    write_line(file, "*SET_FACE");
    write_line(file, integer_field(k.number, 10));
    for (int32_t f = 1; f <= n_faces; ++f) {
      // The face flag is compared with the class's position in the vector, counted from 1, and not
      // with its written number, which skips unwritten classes. The vector must therefore keep its
      // order after classification.
      if (ia[ip_blastexp_iface + f - 1] != static_cast<int32_t>(&k - classes.data()) + 1) continue;
      std::string corners;
      for (int c = 0; c < 4; ++c) {
        // Six integers are stored per face and the first four are read as corners; an entry
        // without a node is written as 0.
        const int32_t node = ia[ip_face_1 + 6 * int64_t{f - 1} + c];
        corners += integer_field(node > 0 ? node_i2u(node) : 0, 10);
      }
      write_line(file, corners);
    }
  }
  write_line(file, "*END");
}

std::string padded(const std::string& text) { return pad_right(text, 80); }

// Writes each numbered class as an element group followed by its load and its curve, all tied by
// the same number. Format 0 also puts a ruler line at the top.
void write_group_deck(std::FILE* file, const std::vector<ExportClass>& classes, int32_t format) {
  if (format == 0) write_line(file, ruler);
  for (size_t index = 0; index < classes.size(); ++index) {
    const ExportClass& k = classes[index];
    if (k.number == 0) continue;
    const std::string name = ("blast_load" + std::to_string(k.number)).substr(0, 15);
    write_line(file, padded("GROUP / '" + name + "'"));
    std::string line;
    int32_t on_line = 0;
    for (int32_t f = 1; f <= n_faces; ++f) {
      if (ia[ip_blastexp_iface + f - 1] != static_cast<int32_t>(index) + 1) continue;
      if (on_line == 0) line = "        ELE        ";
      // The face leads to a pair of integers that identifies its solid element, and the user's
      // element number is written, not the internal one.
      const int64_t pair = ip_face_3 + 2 * int64_t{ia[ip_face_2 + f - 1] - 1};
      line += integer_field(solid_element_i2u(ia[pair], ia[pair + 1]), 9);
      // Six fields of 9 characters after the 19-character lead make 73 columns, which stays within
      // the 80-column line; a partly filled line is flushed after the loop.
      if (++on_line == 6) {
        write_line(file, line);
        on_line = 0;
      }
    }
    if (on_line > 0) write_line(file, line);
    write_line(file, "        END");
    write_line(file, "PREFA / " + integer_field(k.number, 8) + integer_field(0, 8) + fixed(k.scale, 8, 1));
    write_line(file, "NAME" + pad_right(name, 15));
    write_line(file, padded("        GRP  '" + name + "'"));
    write_line(file, padded("        END"));
    write_line(file, "#          IDFUN    NPTS   SCALX   SCALY  SHIFTX  SHIFTY IFLMEAS   ICOMP        ");
    write_line(file, "FUNCT / " + integer_field(k.number, 8));
    write_line(file, padded("NAME" + name));
    for (const auto& point : k.curve) write_line(file, fixed(point[0], 32, 9) + fixed(point[1], 16, 9));
    write_line(file, "                END");
    write_line(file, ruler);
  }
}

}  // namespace

void blast_export_setup() {
  blast_export_active = 0;
  if (command_count[command_export_pressure] != 1) return;
  blast_export_active = 1;
  create_segment("ip_blastexp_iface", "i", n_faces);
  create_segment("ip_blastexp_rface", "r", int64_t{record_width} * particle_threads * n_faces);
  create_segment("ip_blastexp_idata", "i", 100);
  create_segment("ip_blastexp_rdata", "r", 100);
  const int32_t code = command_export_pressure;
  const int32_t type = entry_int(code, 1, 1);
  int32_t id = entry_int(code, 1, 2);
  const int32_t classes = entry_int(code, 1, 4);
  ia[ip_blastexp_idata + 1] = classes != 0 ? classes : 100;
  ia[ip_blastexp_idata + 2] = entry_int(code, 1, 3);
  const double interval = entry_real(code, 1, 1);
  // A zero interval falls back to a hundredth of the run: an end time of 0.02 gives 0.0002.
  ra[ip_blastexp_rdata] = interval != 0.0 ? interval : end_time / 100.0;
  ra[ip_blastexp_rdata + 2] = entry_real(code, 1, 2);
  std::span<int32_t> flags(&ia[ip_blastexp_iface], static_cast<size_t>(n_faces));
  if (type == entity_all_parts) {
    std::fill(flags.begin(), flags.end(), 1);
  } else {
    set_error_context(code, 1, 1, 2);
    entity_faces(flags, type, id, code);
  }
  // Selection can flag interior faces too, as the all-parts branch does, so the flags are masked
  // with the exterior ones afterwards.
  for (int32_t f = 1; f <= n_faces; ++f) {
    if (ia[ip_face_ext + f - 1] == 0) face_flag(f) = 0;
  }
}

// Impulse growth divided by area and elapsed time is the mean pressure over the interval. Growth
// from 2 to 5 on an area of 0.01 in 0.001 gives 300000.
double face_rate_track() {
  const double t = sim_time;
  const double dt = t - ra[ip_blastexp_rdata + 1];
  if (ra[ip_blastexp_rdata] > dt) return dt;
  ra[ip_blastexp_rdata + 1] = t;
  for (int32_t j = 1; j <= n_faces; ++j) {
    if (face_flag(j) != 1) continue;
    const double rate = std::fabs(face_real(j, 2) - face_real(j, 1)) / (face_area(j) * dt);
    // The strict comparison keeps the time of the first sample when a later one only equals the
    // peak.
    if (rate > face_real(j, 4)) {
      face_real(j, 3) = t;
      face_real(j, 4) = rate;
    }
    face_real(j, 1) = face_real(j, 2);
  }
  return dt;
}

void blast_export_step() { blast_export_write(output_file_names.folder + "blast_export.inc"); }

void blast_export_write(const std::string& path) {
  if (sim_time == 0.0) return;
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) report_run_time_failure("Error: Can not create the file " + path);
  smooth_faces();
  double i_min = 1e30, i_max = -1e30, t_min = 1e30, t_max = -1e30;
  for (int32_t f = 1; f <= n_faces; ++f) {
    if (face_flag(f) != 1 || face_real(f, 2) == 0.0) continue;
    // From here on the second value is impulse per area; smoothing needs the total and therefore
    // has to run before this.
    face_real(f, 2) /= face_area(f);
    i_min = std::min(i_min, face_real(f, 2));
    i_max = std::max(i_max, face_real(f, 2));
    t_min = std::min(t_min, face_real(f, 3));
    t_max = std::max(t_max, face_real(f, 3));
  }
  const int32_t c = ia[ip_blastexp_idata + 1];
  std::vector<ExportClass> classes(static_cast<size_t>(c) * static_cast<size_t>(c));
  for (int32_t f = 1; f <= n_faces; ++f) {
    if (face_flag(f) != 1 || face_real(f, 2) == 0.0) continue;
    const int32_t a = axis_class(face_real(f, 2), i_min, i_max, c);
    const int32_t b = axis_class(face_real(f, 3), t_min, t_max, c);
    // Impulse picks the row and time the column: with 100 classes per axis, row 3 and column 7
    // give 207.
    const int32_t number = c * (a - 1) + b;
    face_flag(f) = number;
    ExportClass& k = classes[static_cast<size_t>(number - 1)];
    k.area += face_area(f);
    k.impulse += face_real(f, 2) * face_area(f);
    k.time += face_real(f, 3) * face_area(f);
    k.pressure += face_real(f, 4) * face_area(f);
  }
  int32_t written = 0;
  for (ExportClass& k : classes) {
    if (k.area == 0.0 || k.pressure == 0.0) continue;
    // Numbers run without gaps over the classes that are written; a skipped class keeps 0, which
    // the formatters test.
    k.number = ++written;
    const double j = k.impulse / k.area, tm = k.time / k.area, p = k.pressure / k.area;
    // All classes are shifted by the same 0.99 of the earliest time, which removes most of the
    // idle lead and keeps their relative delays. With an earliest time of 0.010 and a class mean
    // of 0.012, the pulse starts near 0.0021.
    const double ta = tm - 0.99 * t_min;
    // A triangle of height p and length 2j/p has area j, so the pulse keeps the specific impulse:
    // 200 at a peak of 100000 lasts 0.004.
    const double te = ta + 2.0 * std::fabs(j) / std::max(p, 1e-20) + 0.001 * t_min;
    // The steep rise needs a small width so that curve times increase; limiting its half-width to
    // half of ta keeps its start after time zero.
    const double h = 0.5 * std::min(ta, 0.01 * (te - ta));
    const double points[5][2] = {{0.0, 0.0}, {ta - h, 0.0}, {ta + h, p}, {te, 0.0}, {std::max(1.0, 2.0 * te), 0.0}};
    for (int q = 0; q < 5; ++q) {
      k.curve[q][0] = points[q][0];
      k.curve[q][1] = points[q][1];
    }
    // Peak pressures are magnitudes, so the direction of the load is carried by this factor.
    k.scale = j > 0.0 ? 1.0 : -1.0;
  }
  const int32_t format = ia[ip_blastexp_idata + 2];
  if (format == 1) {
    write_keyword_deck(file, classes);
  } else {
    write_group_deck(file, classes, format);
  }
  std::fclose(file);
}
