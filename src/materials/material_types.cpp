/*
 * Describes each material type by one constant row of data, so that set-up, stress update, report
 * and unit conversion can look a trait up by type number instead of branching on it. A row holds
 * no number of its own: its position is the type, so a row put in or taken out in the middle
 * shifts all later types, and the trailing numbers are only a reading aid. The two switch
 * functions answer questions the rows do not cover, and they do not read the table. A caller asks
 * material_type_available first and ends the run through stop_material_type_not_available when the
 * answer is false.
 */
#include "materials/material_types.h"

#include <string>
#include <vector>

#include "materials/mat_cam_clay.h"
#include "materials/mat_composite_damage.h"
#include "materials/mat_composite_rate.h"
#include "materials/mat_crushable_foam.h"
#include "materials/mat_fibre.h"
#include "materials/mat_fluid.h"
#include "materials/mat_forming.h"
#include "materials/mat_hoek_brown.h"
#include "materials/mat_hss.h"
#include "materials/mat_johnson_cook.h"
#include "materials/mat_forming_r.h"
#include "materials/mat_hjc_concrete.h"
#include "materials/mat_ceramic.h"
#include "materials/mat_jh_ceramic.h"
#include "materials/mat_tissue.h"
#include "materials/mat_eight_chain.h"
#include "materials/mat_fabric.h"
#include "materials/mat_multilayer.h"
#include "materials/mat_laminate.h"
#include "materials/mat_granular.h"
#include "materials/mat_glass.h"
#include "materials/mat_cable.h"
#include "materials/mat_lee_tarver.h"
#include "materials/mat_concrete_cap.h"
#include "materials/mat_jc_field.h"
#include "materials/mat_mooney_rivlin.h"
#include "materials/mat_orthotropic.h"
#include "materials/mat_powder_burn.h"
#include "materials/mat_rebar.h"
#include "materials/mat_rigid.h"
#include "materials/mat_porous_foam.h"
#include "materials/mat_tervane.h"
#include "materials/mat_trip.h"
#include "materials/mat_user.h"
#include "materials/mat_creep.h"
#include "materials/mat_visco_plastic.h"
#include "materials/mat_zerilli_armstrong.h"
#include "materials/mat_metal.h"
#include "materials/mat_elastic.h"
#include "materials/script_material.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "state/run_control.h"

namespace {
// Masks for the two stiffness columns: w1 = 1, w2 = 2, w3 = 4 and w4 = 8, so words combine with |
// and can be tested one by one. The elastic row has 4 for the set-up (word 3) and 1 + 2 + 8 = 11
// for the update (words 1, 2 and 4). The masks must stay constexpr: | yields an int, which the
// braces accept for a uint8_t member only as a constant that fits. The two columns are neighbours
// of the same type, so swapping them in a row compiles without complaint.
constexpr uint8_t w1 = stiffness_word(1), w2 = stiffness_word(2), w3 = stiffness_word(3),
                  w4 = stiffness_word(4);
}  // namespace

// name, host only, takes an equation of state, a damage property, a thermal
// property; stiffness words of the set-up and of the update, the update's
// words only where non-zero; history values per point; failure rule; fields
const MaterialTypeInfo material_type_table[max_material_type + 1] = {
    {"", true, false, false, false, 0, 0, false, 0, FailureRule::none, {}},  // 0
    {"elastic", false, false, true, true, w3, w1 | w2 | w4, false, 10, FailureRule::quarter_of_points, elastic::fields},  // 1
    {"Johnson-Cook", false, true, true, true, 0, 0, false, 7, FailureRule::quarter_of_points, jc::fields},  // 2
    {"metal", false, true, true, true, 0, 0, false, 26, FailureRule::quarter_of_points, metal::fields},  // 3
    {"rigid", false, false, false, true, 0, 0, false, 1, FailureRule::none, rigid::fields},  // 4
    {"", true, false, false, false, 0, 0, false, 8, FailureRule::none, {}},  // 5
    {"forming", true, false, true, true, 0, 0, false, 27, FailureRule::quarter_of_points, forming::fields},  // 6
    {"granular", false, false, false, false, 0, 0, false, 5, FailureRule::model, granular::fields},  // 7
    {"fluid", true, true, false, false, 0, 0, false, 1, FailureRule::model, fluid::fields},  // 8
    {"orthotropic elastic", false, false, false, false, w3, w4, false, 19, FailureRule::model, orthotropic::fields},  // 9
    {"user defined 1", true, false, false, false, 0, w1 | w2 | w4, true, 0, FailureRule::model, user_material::fields},  // 10
    {"user defined 2", true, false, false, false, 0, w1 | w2 | w4, true, 0, FailureRule::model, user_material::fields},  // 11
    {"user defined 3", true, false, false, false, 0, w1 | w2 | w4, true, 0, FailureRule::model, user_material::fields},  // 12
    {"user defined 4", true, false, false, false, 0, w1 | w2 | w4, true, 0, FailureRule::model, user_material::fields},  // 13
    {"user defined 5", true, false, false, false, 0, w1 | w2 | w4, true, 0, FailureRule::model, user_material::fields},  // 14
    {"user defined 6", true, false, false, false, 0, w1 | w2 | w4, true, 0, FailureRule::model, user_material::fields},  // 15
    {"user defined 7", true, false, false, false, 0, w1 | w2 | w4, true, 0, FailureRule::model, user_material::fields},  // 16
    {"user defined 8", true, false, false, false, 0, w1 | w2 | w4, true, 0, FailureRule::model, user_material::fields},  // 17
    {"user defined 9", true, false, false, false, 0, w1 | w2 | w4, true, 0, FailureRule::model, user_material::fields},  // 18
    {"user defined (javascript)", true, false, false, false, 0, 0, false, 0, FailureRule::none, user_material::fields},  // 19
    {"Johnson-Holmquist ceramic", false, false, false, false, 0, w2, false, 6, FailureRule::model, jh_ceramic::fields},  // 20
    {"Holmquist-Johnson-Cook concrete", false, false, false, false, 0, w2, false, 5, FailureRule::model, hjc::fields},  // 21
    {"foam", false, false, true, false, 0, 0, false, 10, FailureRule::quarter_of_points, foam::fields},  // 22
    {"composite damage", true, false, false, false, 0, 0, false, 60, FailureRule::model, comp_damage::fields},  // 23
    {"creep", false, false, true, true, 0, w1 | w2, false, 14, FailureRule::model, creep::fields},  // 24
    {"orthotropic for fiber composites", true, false, false, false, 0, 0, false, 12, FailureRule::quarter_of_points, fibre::fields},  // 25
    {"multi-layer orthotropic", false, false, false, false, w3, 0, false, 11, FailureRule::quarter_of_points, multilayer::fields},  // 26
    {"granular with cap", false, false, false, false, 0, 0, false, 5, FailureRule::model, granular_cap::fields},  // 27
    {"Mooney-Rivlin", false, false, false, false, w3, w4, false, 61, FailureRule::model, mooney::fields},  // 28
    {"Johnson-Cook (field version)", false, false, false, false, 0, 0, false, 22, FailureRule::quarter_of_points, jc_field::fields},  // 29
    {"tissue dispersed", false, false, false, false, 0, w1 | w2, true, 12, FailureRule::model, tissue::fields},  // 30
    {"ceramic", false, false, false, false, 0, w2, false, 6, FailureRule::model, ceramic::fields},  // 31
    {"visco-plastic", false, false, true, true, 0, w1 | w3 | w4, false, 20, FailureRule::quarter_of_points, visco::fields},  // 32
    {"forming with R-values", false, false, true, false, 0, 0, false, 21, FailureRule::model, forming_r::fields},  // 33
    {"concrete", false, false, false, false, w3, w2 | w4, false, 19, FailureRule::model, concrete::fields},  // 34
    {"cable", false, false, false, false, w1 | w2, w1 | w2, false, 0, FailureRule::model, cable::fields},  // 35
    {"composite", true, false, false, false, w1 | w2, 0, false, 39, FailureRule::model, composite_rate::fields},  // 36
    {"woven composite", true, false, false, false, w1 | w2, 0, false, 39, FailureRule::model, composite_rate::woven_fields},  // 37
    {"rebar", true, false, false, false, 0, 0, false, 0, FailureRule::none, rebar::fields},  // 38
    {"powder burn", true, false, false, false, 0, 0, false, 2, FailureRule::none, powder_burn::fields},  // 39
    {"Bergstrom-Boyce", false, false, false, false, w1 | w2 | w3, w4, false, 12, FailureRule::quarter_of_points, bergstrom_boyce::fields},  // 40
    {"Zerilli-Armstrong", false, true, true, true, w1 | w2, 0, false, 5, FailureRule::quarter_of_points, za::fields},  // 41
    {"Hoek-Brown", false, false, false, false, 0, 0, false, 2, FailureRule::model, hoek_brown::fields},  // 42
    {"Hybrix", false, false, false, false, w1 | w2, 0, false, 17, FailureRule::model, hybrix::fields},  // 43
    {"fabric", false, false, false, false, w1 | w2 | w3, 0, false, 38, FailureRule::quarter_of_points, fabric::fields},  // 44
    {"viscous foam", false, false, false, false, w1 | w2 | w3, w4, false, 17, FailureRule::model, viscous_foam::fields},  // 45
    {"Lee-Tarver", false, false, false, false, w1 | w2, w2, false, 15, FailureRule::model, lee_tarver::fields},  // 46
    {"glass", false, false, false, false, w1 | w2 | w3, w4, false, 15, FailureRule::model, glass::fields},  // 47
    {"TRIP", false, false, false, false, w1 | w2, w1 | w2, false, 22, FailureRule::model, trip::fields},  // 48
    {"modified Cam clay", true, false, false, false, w1 | w2, w1 | w2, false, 10, FailureRule::model, cam_clay::fields},  // 49
    {"HSS", false, false, true, true, 0, w3 | w4, false, 21, FailureRule::quarter_of_points, hss::fields},  // 50
    {"concrete 2018", false, false, false, false, w3, w2 | w4, false, 19, FailureRule::model, concrete::fields_2018},  // 51
    {"Tervane", true, false, false, true, 0, 0, false, 20, FailureRule::quarter_of_points, tervane::fields},  // 52
};

// Works from the type number alone. Whether the part has an equation of state is for the caller to
// check, and the build is not asked either, so the script material gives true even where
// material_type_available refuses it. Because the switch lists the exceptions, a new type within
// the range carries the default viscosity unless it is added here.
bool takes_default_bulk_viscosity(int32_t type) {
  switch (type) {
    // The types without a stress update. FailureRule::none in their table rows cannot stand in for
    // this list, because the script material's row has the same rule and that type still takes the
    // default viscosity.
    case material_type_rigid: case material_type_unnamed: case material_type_rebar:
    case material_type_powder_burn:
    // These do have a stress update, but one that brings its own bulk viscosity. With the default
    // added on top, compression would be damped twice.
    case material_type_concrete: case material_type_lee_tarver: case material_type_concrete_2018:
      return false;
    default:
      // The range test keeps numbers that are no type from counting as ordinary ones: 0, a
      // negative number or 53 gives false, while 1 (elastic) gives true.
      return type >= 1 && type <= max_material_type;
  }
}

// Answers from fixed lists, so a row in material_type_table does not by itself make a type
// available. The groups that return true differ only for the reader: moving a label between them
// changes nothing, while giving a label twice does not compile. The function only reports;
// stopping the run is left to the caller.
bool material_type_available(int32_t type) {
  switch (type) {
    case material_type_elastic: case material_type_johnson_cook: case material_type_metal:
    // The rigid and the unnamed type have no stress update that could be absent. They still have
    // to be listed, since falling through to the default would refuse models that use them.
    case material_type_rigid: case material_type_unnamed:
    case material_type_forming: case material_type_creep: case material_type_jc_field:
    case material_type_visco_plastic: case material_type_forming_r:
    case material_type_zerilli_armstrong: case material_type_trip: case material_type_hss:
    case material_type_tervane:
      return true;
    // Rebar: the trusses' own material (connectors/rebar_step.h); powder
    // burn: the grains (loads/powder_burn.h).
    case material_type_rebar: case material_type_powder_burn:
      return true;
    // Pressure-dependent, brittle and reactive models and the fluid.
    case material_type_granular: case material_type_fluid: case material_type_jh_ceramic:
    case material_type_hjc_concrete: case material_type_granular_cap: case material_type_ceramic:
    case material_type_concrete: case material_type_hoek_brown: case material_type_lee_tarver:
    case material_type_glass:
    case material_type_cam_clay: case material_type_concrete_2018:
    // From here on the group also takes in the orthotropic, foam, composite, rubber-like, tissue,
    // cable and fabric models, which share the same unconditional answer.
    case material_type_orthotropic: case material_type_foam: case material_type_composite_damage:
    case material_type_fibre: case material_type_multilayer: case material_type_mooney_rivlin:
    case material_type_tissue: case material_type_cable: case material_type_composite:
    case material_type_composite_woven: case material_type_bergstrom_boyce:
    case material_type_hybrix: case material_type_fabric: case material_type_viscous_foam:
      return true;
    // The user materials: the library's routines, the script material when
    // the build holds the script engine.
    case material_type_user_1: case material_type_user_2: case material_type_user_3:
    case material_type_user_4: case material_type_user_5: case material_type_user_6:
    case material_type_user_7: case material_type_user_8: case material_type_user_9:
      // True for the nine numbered user types as such. It does not tell whether a library routine
      // fills the slot that a model asks for.
      return true;
    case material_type_user_script:
      // The one answer that depends on the build. It is asked for at run time, so the same model
      // can be accepted by a program that holds the script engine and refused by one that does
      // not.
      return script_engine_available();
    default:
      // Reached by 0, negative numbers, numbers past the last type and any code without a label
      // above. The default is thus the reverse of the one in takes_default_bulk_viscosity: a new
      // type is refused until it gets a case here as well as its table row.
      return false;
  }
}

// Builds the text from the number itself and never indexes the table, so a number outside the
// table can be reported too: 53 gives "Error: material type 53 is not available in this build".
// The [[noreturn]] mark lets a caller end a branch with this call without returning a value.
[[noreturn]] void stop_material_type_not_available(int32_t type) {
  // The message has to be written before the exit, as nothing after exit_program is reached.
  write_screen_lines(std::vector<std::string>{
                         "", "Error: material type " + std::to_string(type) +
                                 " is not available in this build"},
                     true);
  // The non-zero code tells the calling shell or script that the run failed. This call must not
  // come back, because returning from a [[noreturn]] function is undefined behaviour.
  exit_program(1);
}
