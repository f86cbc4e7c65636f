// Output sections (*OUTPUT_SECTION): cross-sections through the solid mesh
// across which the resultant force and moment are written to "section.out"
// at every history output.
//
// A sampling section is the part of the plane through the origin of a
// coordinate system, normal to its third axis, that cuts the selected
// elements, represented by a grid of sampling points each tied to the
// nearest integration point of the element holding it; its resultant is
// integrated from the point stresses. A face section (target -1) is a
// connected patch of interior faces nearly normal to the third axis with
// the hexahedra on one side; its resultant is the sum of their nodal forces
// at the patch's nodes.
//
// Records: ip_section_idata and ip_section_rdata (section_record_width
// words per section, named below), and the lists ip_section_ip (element, family, point,
// multiplicity), ip_section_element (element, family), ip_section_node, ip_section_face.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int32_t section_record_width = 100;

// Words of a section's integer record (1-based): ranges of its list
// entries, first and last.
namespace section_iword {
inline constexpr int32_t id = 1;
inline constexpr int32_t first_node = 2;
inline constexpr int32_t last_node = 3;
inline constexpr int32_t first_element = 4;
inline constexpr int32_t last_element = 5;
inline constexpr int32_t first_face = 6;  // face sections
inline constexpr int32_t last_face = 7;
inline constexpr int32_t first_sample = 8;  // sampling sections
inline constexpr int32_t last_sample = 9;
}  // namespace section_iword

// Words of a section's real record; the axes take three words each.
namespace section_rword {
inline constexpr int32_t e1 = 1;
inline constexpr int32_t e2 = 4;
inline constexpr int32_t e3 = 7;
inline constexpr int32_t point_area = 10;  // area of one grid point
inline constexpr int32_t grid_spacing = 100;
}  // namespace section_rword

// Entries of *OUTPUT_SECTION, set by model set-up.
inline int32_t n_output_sections = 0;

struct SectionCounts {
  int32_t nodes = 0;
  int32_t elements = 0;
  int32_t faces = 0;
  int32_t samples = 0;
};

// Pass 1 counts the records of every section (and opens "section.out" with
// its title lines); pass 2 builds the same records and stores them, and
// writes the run report. Sections that cannot be built stop the run as an
// input error naming the section.
SectionCounts init_output_sections(int32_t pass);

// Nodal forces of one element for the section sums (three per node, in
// node order); false for the families without a force routine.
bool element_section_forces(int32_t element, int32_t family, double* forces);

// The row of section s (1-based) at the current state.
std::string section_row(int32_t s);

// One row per section to "section.out".
void section_output_step();
