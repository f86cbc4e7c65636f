/*
 * Holds the fixed, ordered texts that name the result quantities and turns a text into its list
 * position or into the stored name. The constructor copies the constant list into names_ once;
 * slot and name then search that vector by exact text. List positions matter to callers: slot
 * hands them out, and the connector and rebar "Damage" is reached through a fixed index in the
 * header.
 */
#include "output/result_variable_names.h"

#include <algorithm>

#include "output/result_mesh_section.h"

namespace {

// The order must be kept: a name inserted before the first "Damage" would move it off position 2,
// which connector_damage_slot returns as a constant. The array size comes from
// result_variable_name_count, so a surplus name does not compile, whereas a shortfall leaves null
// pointers that the constructor would pass to std::string. Change the count together with the
// list.
constexpr const char* name_list[result_variable_name_count] = {
    "Structure", "Diameter", "Damage", "Plastic strain", "Axial stress", "Axial force",
    "Strength tensile A", "Strength tensile B", "Strength compress A", "Strength compress B",
    "Strength matrix A", "Strength matrix B", "Delamination", "Damage A", "Damage B", "Damage C",
    "Damage AB", "Damage BC", "Damage CA", "Damage fiber tension", "Damage fiber compression",
    "Damage matrix tension", "Damage matrix compression", "Stress", "Stress XX", "Stress YY",
    "Stress ZZ", "Stress XY", "Stress YZ", "Stress ZX", "Back Stress", "Backstress XX",
    "Backstress YY", "Backstress ZZ", "Backstress XY", "Backstress YZ", "Backstress ZX", "Strain",
    "Strain XX", "Strain YY", "Strain ZZ", "Strain XY", "Strain YZ", "Strain ZX", "Coordinate",
    "Coordinate X", "Coordinate Y", "Coordinate Z", "Coordinate Magnitude", "Displacement X",
    "Displacement Y", "Displacement Z", "Displacement Magnitude", "Velocity", "Velocity X",
    "Velocity Y", "Velocity Z", "Velocity Magnitude", "Acceleration", "Acceleration X",
    "Acceleration Y", "Acceleration Z", "Acceleration Magnitude", "SPH smoothing length",
    "SPH mass", "SPH pressure", "SPH density", "SPH free surface", "SPH effective plastic strain",
    "SPH effective stress", "SPH state", "SPH Stress XX", "SPH Stress YY", "SPH Stress ZZ",
    "SPH Stress XY", "SPH Stress YZ", "SPH Stress ZX", "Blast impulse intensity",
    "SPH impulse intensity", "Blast and SPH impulse intensity", "Surface pressure",
    "Friction stress", "Normalized friction", "Friction energy", "Contact wear",
    "Thickness reduction", "Thickness", "Volume fraction", "Density", "Effective plastic strain",
    "Volumetric strain", "Densification", "Temperature", "Damage", "Damage initial",
    "Damage tensile", "Damage spalling", "Damage crushing", "Damage viscous", "Damage Mullins",
    "Damage shear", "Damage fiber direction 1", "Damage fiber direction 2",
    "Damage fiber direction 3", "Damage fiber direction 4", "Bulking pressure", "Creep strain",
    "Pressure", "Yield surface radius", "Back stress magnitude", "Effective plastic strain rate",
    "Burn fraction", "Flaw size", "Stress intensity factor", "Martensite fraction", "Void ratio",
    "Dynamic softening strain", "Dynamic softening", "Viscous energy density",
    "Dislocation density (deformed)", "Dislocation density (recrystallized)",
    "Fraction of vacancies (deformed)", "Fraction of vacancies (recrystallized)",
    "Grain size (deformed)", "Grain size (recrystallized)", "Grain size (sub grain)",
    "Fraction of recrystallized material", "JC Field density", "JC Field shear modulus",
    "JC Field bulk modulus", "JC Field A", "JC Field B", "JC Field n", "JC Field C",
    "JC Field m", "JC Field T0", "JC Field Tm", "JC Field eps0", "JC Field Cp", "JC Field k",
    "JC Field Wc0", "JC Field c1", "JC Field c2", "JC Field Wc", "Effective strain rate",
    "Effective plastic strain", "Effective stress", "First principal stress",
    "Second principal stress", "Third principal stress", "First deviatoric principal stress",
    "Second deviatoric principal stress", "Third deviatoric principal stress",
    "Max shear stress", "Stress triaxiality ratio", "Normalized lode angle", "Lode angle",
    "Generic scalar", "Generic node scalar", "Generic vector X", "Generic vector Y",
    "Generic vector Z", "Generic vector magnitude"};

}  // namespace

ResultVariableNames::ResultVariableNames() {
  names_.reserve(result_variable_name_count);
  for (const char* text : name_list) {
    std::string name(text);
    // Keeps each stored text within the fixed name width. A lookup with a longer, uncut text finds
    // no match, because slot compares whole strings.
    if (name.size() > static_cast<size_t>(result_name_width)) name.resize(result_name_width);
    names_.push_back(std::move(name));
  }
}

int32_t ResultVariableNames::slot(std::string_view text) const {
  // A repeated name's slot refers to its later copy: search from the end.
  const auto found = std::find(names_.rbegin(), names_.rend(), text);
  // The distance from found to rend is the forward position plus one. For "Diameter", second in
  // the list, that distance is 2 and the slot is 1.
  if (found == names_.rend()) return -1;
  return static_cast<int32_t>(names_.rend() - found) - 1;
}

// The reference points into this object and must not outlive it. An unknown text gives empty_ and
// no error, so a misspelt name shows up only as a blank one.
const std::string& ResultVariableNames::name(std::string_view text) const {
  const int32_t at = slot(text);
  return at < 0 ? empty_ : names_[static_cast<size_t>(at)];
}
