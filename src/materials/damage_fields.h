// The field tables of the damage properties (*PROP_DAMAGE_...): one row per
// field, read by the deck reader's unit conversion (the quantity tables),
// the damage report and the keyword reference (tools/keyword-doc), so that
// every field is declared once, here. The rows are those of the material
// field tables (materials/material_fields.h); their slot is where the
// material set-up copies the field into the parameter block of a material
// that names the property.
#pragma once

#include <cstdint>

#include "materials/damage_models.h"
#include "materials/material_common.h"
#include "materials/material_fields.h"

// The damage properties' fields of card 1 that every kind shares (field 1
// is the ID; field 6 the kind, filled by the reader).
inline constexpr MaterialField damage_property_rows[] = {
    {slot_erosion_flag, 1, 2, "failure", unit_kind::none, FieldDefault::none, 0.0, "0",
     FieldCheck::none,
     "0 zero stress, 1 element erosion, 2 to 4 node splitting with the crack direction from the "
     "strains (2), the stresses (3) or both (4)",
     "what happens when D reaches 1", ""},
    {slot_damage_interface, 1, 3, "interface", unit_kind::none, FieldDefault::none, 0.0, "0",
     FieldCheck::none, "0 or 1",
     "with node splitting: 1 keeps cracks from running along the interface between two materials",
     ""},
    {slot_damage_regularization, 1, 4, "regularization", unit_kind::none, FieldDefault::none, 0.0,
     "0 (off)", FieldCheck::none, "0 or more",
     "in cubic hexahedra: raises the damage growth by the strain contrast across the element, "
     "this factor times the contrast",
     "Irregularization factor"},
    {slot_damage_cap, 1, 5, "cap", unit_kind::none, FieldDefault::none, 0.0,
     "1 when 0 and field 4 is set", FieldCheck::none, "", "largest raise of field 4",
     "Irregularization cap"},
};
// These four rows hold for every damage kind and are kept apart from the kind's own rows in
// damage_type_table; a whole property is described by both tables together. The cap row stores 0
// as its value: the 1 named in its default text comes from regularization_cap.
inline constexpr MaterialFieldTable damage_property_fields = damage_property_rows;

// The cap of the regularization: 1 where the property gives a factor but
// no cap.
inline constexpr double regularization_cap(double factor, double cap) {
  // Factor 0.5 with cap 0 gives 1, and factor 0.5 with cap 2 gives 2. With factor 0 the cap is
  // returned as written, so a property without regularization keeps its 0.
  return (cap == 0.0 && factor != 0.0) ? 1.0 : cap;
}

// Field of damage parameter p (counted from 1): card 2 holds parameters 1
// to 8 (fields 7 to 14), card 3 parameters 9 to 16 (fields 15 to 22).
inline constexpr int32_t damage_parameter_card(int32_t p) { return p <= 8 ? 2 : 3; }
// The numbering runs on across the cards and does not restart on card 3: the six fields of card 1
// come first, so p = 1 is field 7 and p = 9 is field 15.
inline constexpr int32_t damage_parameter_field_number(int32_t p) { return 6 + p; }
// Room on the two cards of eight fields, not the number in use: DAMAGE copies only the first nine
// parameters into its local block.
inline constexpr int32_t damage_parameters = 16;

// The row of damage parameter p; the damage report prints it under its name
// unless `reported` is false.
inline constexpr MaterialField damage_parameter_field(int32_t p, const char* name, int32_t unit,
                                                      const char* shown_default,
                                                      const char* values, const char* meaning,
                                                      bool reported = true) {
  // The slot, card and field number all follow from p, so a row cannot disagree with itself about
  // its place. The default and the range are passed on as descriptive text; the row itself asks
  // for no check and no default. With `reported` false only the last member, the report's name,
  // becomes empty, while the row stays in the table.
  return {damage_slot(p), damage_parameter_card(p), damage_parameter_field_number(p), name, unit,
          FieldDefault::none, 0.0, shown_default, FieldCheck::none, values, meaning,
          reported ? name : ""};
}

namespace jc_damage {
// The pressure p counts positive in compression, so the triaxiality term shrinks in tension. In
// uniaxial tension p / seq is -1/3, and D3 = 1.5 or -1.5 both give exp(-0.5) = 0.607, because only
// the size of D3 enters.
inline constexpr MaterialField field_rows[] = {  // *PROP_DAMAGE_JC
    damage_parameter_field(1, "D1", unit_kind::none, "0", "",
                           "constant failure strain"),
    damage_parameter_field(2, "D2", unit_kind::none, "0", "",
                           "factor of the triaxiality term"),
    damage_parameter_field(3, "D3", unit_kind::none, "0", "",
                           "exponent of the triaxiality term (its size is used: exp(abs(D3) p / seq))"),
    damage_parameter_field(4, "D4", unit_kind::none, "0 (no rate term)", "",
                           "strain-rate coefficient"),
    damage_parameter_field(5, "D5", unit_kind::none, "0 (no temperature term)", "",
                           "temperature coefficient"),
    damage_parameter_field(6, "eps0", unit_kind::rate, "0 (with *MAT_JC: its eps0)", "more than 0",
                           "reference strain rate"),
    damage_parameter_field(7, "T0", unit_kind::temperature, "0 (with *MAT_JC: its T0)", "",
                           "room temperature"),
    damage_parameter_field(8, "Tm", unit_kind::temperature, "0 (with *MAT_JC: its Tm)", "above T0",
                           "melting temperature"),
};
// Every damage namespace offers its rows under this same name, so damage_type_table can pick a
// kind's table by its namespace alone.
inline constexpr MaterialFieldTable fields = field_rows;
}
namespace cl_damage {
// Two mechanisms share one card: Wc governs the ductile part, and sigs, ts, as and bs the brittle
// one, each part being off while its strength is 0. Work per volume has the dimension of a stress,
// hence the unit of Wc. As pressure is positive in compression, bs takes away part of the tension:
// a largest principal stress of 300 at p = -100 with bs = 0.3 counts as 270.
inline constexpr MaterialField field_rows[] = {  // *PROP_DAMAGE_CL
    damage_parameter_field(1, "Wc", unit_kind::stress, "0 (off)", "",
                           "critical plastic work per volume"),
    damage_parameter_field(2, "GI", unit_kind::force_per_length, "0", "",
                           "fracture energy (for the node splitting; not read by the damage growth)"),
    damage_parameter_field(3, "sigs", unit_kind::stress, "0 (off)", "",
                           "brittle strength of the brittle part"),
    damage_parameter_field(4, "ts", unit_kind::time, "0: D becomes 1 at once", "",
                           "time constant of the brittle damage growth"),
    damage_parameter_field(5, "as", unit_kind::none, "0", "",
                           "exponent of the brittle growth rate"),
    damage_parameter_field(6, "bs", unit_kind::none, "0", "",
                           "factor of the pressure in the brittle stress (largest principal stress + bs p)"),
    damage_parameter_field(7, "Lode weight", unit_kind::none, "0 (none)", "0 to 1",
                           "weight of the Lode parameter in the critical work", false),
};
inline constexpr MaterialFieldTable fields = field_rows;
}
namespace kes_iso_damage {
// Aimp weighs the work summed over the steps and Bimp the work of the present state; both are pure
// factors, so their sum compares directly with Wimp, a work per volume in stress units.
inline constexpr MaterialField field_rows[] = {  // *PROP_DAMAGE_KES_ISO
    damage_parameter_field(1, "Aimp", unit_kind::none, "0", "",
                           "factor of the accumulated work"),
    damage_parameter_field(2, "Bimp", unit_kind::none, "0", "",
                           "factor of the present work"),
    damage_parameter_field(3, "Wimp", unit_kind::stress, "", "more than 0",
                           "critical work per volume"),
};
inline constexpr MaterialFieldTable fields = field_rows;
}
namespace kes_general_damage {
// DAMAGE computes this kind itself. Aimp = 0 clears the accumulated work at each call, Bimp enters
// only on the diagonal of the work matrix, and Cimp multiplies the distance of each normal strain
// from the largest one: strains 0.3, 0.1 and -0.4 have deficits 0, 0.2 and 0.7. Wimp divides the
// result and so must not be 0.
inline constexpr MaterialField field_rows[] = {  // *PROP_DAMAGE_KES_GENERAL
    damage_parameter_field(1, "Aimp", unit_kind::none, "0", "",
                           "factor of the accumulated work"),
    damage_parameter_field(2, "Bimp", unit_kind::none, "0", "",
                           "factor of the plastic-strain term"),
    damage_parameter_field(3, "Cimp", unit_kind::none, "0", "",
                           "factor of the strain deficit"),
    damage_parameter_field(4, "Wimp", unit_kind::as_written(unit_kind::stress), "", "more than 0",
                           "critical work per volume"),
};
inline constexpr MaterialFieldTable fields = field_rows;
}
namespace strain_damage {
// Five separate limits, each switched off by its own 0, so a property may use any selection of
// them. Emin_fail is the one entered as a negative number, since compressive strains are negative.
inline constexpr MaterialField field_rows[] = {  // *PROP_DAMAGE_STRAIN
    damage_parameter_field(1, "Egeo_fail", unit_kind::strain, "0 (off)", "",
                           "limit of the equivalent total strain"),
    damage_parameter_field(2, "Emax_fail", unit_kind::strain, "0 (off)", "",
                           "limit of the largest principal strain"),
    damage_parameter_field(3, "Emin_fail", unit_kind::strain, "0 (off)", "negative",
                           "limit of the smallest principal strain (compression)"),
    damage_parameter_field(4, "Evol_fail", unit_kind::strain, "0 (off)", "",
                           "limit of the volumetric strain"),
    damage_parameter_field(5, "Edev_fail", unit_kind::strain, "0 (off)", "",
                           "limit of the deviatoric strain"),
};
inline constexpr MaterialFieldTable fields = field_rows;
}
namespace kes_damage {
// Parameters 2 and 3 work as a pair: n sets how much more a compressed direction counts, and the
// threshold from which strain on it does so. The threshold has no report name but is still a field
// of the card.
inline constexpr MaterialField field_rows[] = {  // *PROP_DAMAGE_KES
    damage_parameter_field(1, "Wc", unit_kind::stress, "", "more than 0",
                           "critical work per volume"),
    damage_parameter_field(2, "n", unit_kind::none, "0", "",
                           "weight of the compressive principal strains beyond the threshold"),
    damage_parameter_field(3, "threshold", unit_kind::strain, "0", "",
                           "compressive strain from which a direction weighs more", false),
};
inline constexpr MaterialFieldTable fields = field_rows;
}
namespace mtsb_damage {
// Two pairs of the same build: an and a1 are the parts without pressure, bn and b1 the pressure
// terms that belong to them. The pairs lie side by side, so a1 is parameter 3 and not 2.
inline constexpr MaterialField field_rows[] = {  // *PROP_DAMAGE_MTSB
    damage_parameter_field(1, "an", unit_kind::none, "0", "",
                           "constant failure strain"),
    damage_parameter_field(2, "bn", unit_kind::none, "0", "",
                           "its pressure coefficient"),
    damage_parameter_field(3, "a1", unit_kind::none, "0", "",
                           "rate coefficient"),
    damage_parameter_field(4, "b1", unit_kind::none, "0", "",
                           "rate coefficient's pressure term"),
};
inline constexpr MaterialFieldTable fields = field_rows;
}
namespace brittle_damage {
// The stress described for bs is the one of the Cockcroft-Latham brittle part written differently:
// a principal deviatoric stress of 200 at p = -100 with bs = 0.3 gives 200 + 70 = 270. The meaning
// of ts = 0 differs, though: here D follows the stress ratio, there it becomes 1 at once.
inline constexpr MaterialField field_rows[] = {  // *PROP_DAMAGE_BRITTLE
    damage_parameter_field(1, "sigs", unit_kind::stress, "", "more than 0",
                           "tensile strength"),
    damage_parameter_field(2, "Kc", unit_kind::toughness, "0", "",
                           "fracture toughness (for the node splitting; not read by the damage growth)"),
    damage_parameter_field(3, "ts", unit_kind::time, "0: D is the stress ratio", "",
                           "time constant of the damage growth"),
    damage_parameter_field(4, "as", unit_kind::none, "0", "",
                           "exponent of the growth rate"),
    damage_parameter_field(5, "bs", unit_kind::none, "0", "",
                           "pressure term: the stress is the principal deviatoric stress - (1 - bs) p"),
};
inline constexpr MaterialFieldTable fields = field_rows;
}
namespace cl_anisotropic_damage {
// One critical work for each material axis, so this kind depends on the material directions that
// DAMAGE hands on with the stresses. The weight of the Lode parameter is parameter 4 here but
// parameter 7 in the Cockcroft-Latham table.
inline constexpr MaterialField field_rows[] = {  // *PROP_DAMAGE_CL_ANISOTROPIC
    damage_parameter_field(1, "Wc1", unit_kind::stress, "", "more than 0",
                           "critical work along material direction 1"),
    damage_parameter_field(2, "Wc2", unit_kind::stress, "", "more than 0",
                           "along direction 2"),
    damage_parameter_field(3, "Wc3", unit_kind::stress, "", "more than 0",
                           "along direction 3"),
    damage_parameter_field(4, "Lode weight", unit_kind::none, "0 (none)", "0 to 1",
                           "weight of the Lode parameter", false),
};
inline constexpr MaterialFieldTable fields = field_rows;
}
namespace cl_0_45_90_damage {
// The critical works belong to angles, not to axes 1 to 3. Their unit is wrapped in as_written,
// unlike Wc1 to Wc3 of the anisotropic table; dropping the wrapper would change what the unit
// conversion is told about these fields.
inline constexpr MaterialField field_rows[] = {  // *PROP_DAMAGE_CL_0_45_90
    damage_parameter_field(1, "Wc0", unit_kind::as_written(unit_kind::stress), "", "more than 0",
                           "critical work at 0 degrees"),
    damage_parameter_field(2, "Wc45", unit_kind::as_written(unit_kind::stress), "", "more than 0",
                           "at 45 degrees"),
    damage_parameter_field(3, "Wc90", unit_kind::as_written(unit_kind::stress), "", "more than 0",
                           "at 90 degrees"),
};
inline constexpr MaterialFieldTable fields = field_rows;
}
namespace shear_band_damage {
// The names count from 0 but the parameters from 1: h0 is parameter 1 in field 7, h4 is parameter
// 5 in field 11, and dmg_max follows as parameter 6 in field 12. Mixing the two counts shifts
// every coefficient by one.
inline constexpr MaterialField field_rows[] = {  // *PROP_DAMAGE_ADIABATIC_SHEAR_BAND
    damage_parameter_field(1, "h0", unit_kind::none, "0", "",
                           "growth factor"),
    damage_parameter_field(2, "h1", unit_kind::none, "0", "",
                           "Lode parameter term"),
    damage_parameter_field(3, "h2", unit_kind::none, "0", "",
                           "triaxiality term's slope"),
    damage_parameter_field(4, "h3", unit_kind::none, "0", "",
                           "triaxiality term's offset"),
    damage_parameter_field(5, "h4", unit_kind::as_written(unit_kind::time), "", "more than 0",
                           "decay time"),
    damage_parameter_field(6, "dmg_max", unit_kind::none, "0", "0 to 1",
                           "largest damage"),
};
inline constexpr MaterialFieldTable fields = field_rows;
}
namespace hc_damage {
// The one table that reaches card 3: parameter 9, as, lies in field 15. It also fills the nine
// parameters that DAMAGE copies, so a tenth would need a longer local block, copy loop and field
// index list there. Parameters 1 to 4 shape the ductile failure strain, 5 and 6 its temperature
// dependence, 7 to 9 the brittle state.
inline constexpr MaterialField field_rows[] = {  // *PROP_DAMAGE_HC
    damage_parameter_field(1, "a", unit_kind::none, "", "more than 0",
                           "Hosford exponent"),
    damage_parameter_field(2, "b", unit_kind::none, "", "more than 0",
                           "failure strain scale"),
    damage_parameter_field(3, "c", unit_kind::none, "0", "",
                           "friction coefficient"),
    damage_parameter_field(4, "n", unit_kind::none, "", "more than 0",
                           "exponent"),
    damage_parameter_field(5, "Ta", unit_kind::as_written(unit_kind::temperature), "0", "",
                           "temperature from which the failure strain grows"),
    damage_parameter_field(6, "Tb", unit_kind::as_written(unit_kind::temperature), "0 (no temperature term)", "",
                           "temperature scale of that growth"),
    damage_parameter_field(7, "sigs", unit_kind::as_written(unit_kind::stress), "0 (no brittle state)", "",
                           "brittle strength"),
    damage_parameter_field(8, "ts", unit_kind::as_written(unit_kind::time), "0: at once", "",
                           "time constant of the brittle state"),
    damage_parameter_field(9, "as", unit_kind::none, "0", "",
                           "shape of the brittle state's growth"),
};
inline constexpr MaterialFieldTable fields = field_rows;
}
namespace xw_damage {
// Two exponential curves over the triaxiality bound the failure strain, and the Lode parameter
// moves between them: at size 1 the c1, c2 curve holds, at 0 the c3, c4 curve. With c1 = 0.8, c3 =
// 0.4, c2 = c4 = 1.5 and triaxiality 1/3 they give 0.485 and 0.243. DAMAGE divides by n, hence its
// range.
inline constexpr MaterialField field_rows[] = {  // *PROP_DAMAGE_XW
    damage_parameter_field(1, "c1", unit_kind::none, "", "",
                           "failure strain at zero triaxiality (axisymmetric)"),
    damage_parameter_field(2, "c2", unit_kind::none, "", "",
                           "its decay with the triaxiality"),
    damage_parameter_field(3, "c3", unit_kind::none, "", "",
                           "failure strain in plane strain"),
    damage_parameter_field(4, "c4", unit_kind::none, "", "",
                           "its decay with the triaxiality"),
    damage_parameter_field(5, "n", unit_kind::none, "", "more than 0",
                           "exponent of the Lode dependence"),
};
inline constexpr MaterialFieldTable fields = field_rows;
}

// The damage kinds 0 (none) to 13: the report's name and the field table.
struct DamageTypeInfo {
  // Text for people only; it need not resemble the keyword, as "Cockcroft-Latham" for
  // *PROP_DAMAGE_CL shows.
  const char* report_name;
  // The rows of the kind's own parameters on cards 2 and 3; empty for kind 0, which has none.
  MaterialFieldTable fields;
};
// The last valid index, not the number of kinds. A new kind needs this raised together with a new
// row: a missing row would leave an entry with a null name and still compile, while a surplus row
// does not compile.
inline constexpr int32_t max_damage_type = 13;
// Indexed directly by the damage type, so the order of the rows is part of the meaning: type 2 is
// Cockcroft-Latham, type 12 Hosford-Coulomb. A type must be checked to lie within 0 to
// max_damage_type before it is used here. Rows 4 and 13 are the kinds that DAMAGE works out in its
// own switch.
inline constexpr DamageTypeInfo damage_type_table[max_damage_type + 1] = {
    {"none", {}},
    {"Johnson-Cook", jc_damage::fields},
    {"Cockcroft-Latham", cl_damage::fields},
    {"Kestova isotropic", kes_iso_damage::fields},
    {"Kestova anisotropic", kes_general_damage::fields},
    {"strain", strain_damage::fields},
    {"Kestova", kes_damage::fields},
    {"MTSB", mtsb_damage::fields},
    {"brittle", brittle_damage::fields},
    {"C-L anisotropic", cl_anisotropic_damage::fields},
    {"C-L (0/45/90)", cl_0_45_90_damage::fields},
    {"Adiabatic shear band", shear_band_damage::fields},
    {"Hosford-Coulomb", hc_damage::fields},
    {"Xue-Wierzbicki", xw_damage::fields},
};
