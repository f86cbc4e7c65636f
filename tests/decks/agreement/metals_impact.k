# Metals impact, host and device agreement, without equations of state:
# one cube of each metal type with a device unit (elastic, Johnson-Cook,
# tabulated metal, creep, field Johnson-Cook, visco-plastic,
# Zerilli-Armstrong, TRIP, hot-stamping steel) hits the fixed plane z = 0
# at 100 m/s. The same deck runs on the host and, with *GPU in front, on
# the emulated devices; tests/gpu/metals_impact_agreement_run_test.cpp
# compares their histories.
*INCLUDE
metal_cubes_mesh.inc
*INCLUDE
metals_materials.inc
*INCLUDE
metals_controls.inc
*PART
"elastic"
    1, 1
*PART
"Johnson-Cook"
    2, 2
*PART
"tabulated metal"
    3, 3
*PART
"creep"
    4, 4
*PART
"field Johnson-Cook"
    5, 5
*PART
"visco-plastic"
    6, 6
*PART
"Zerilli-Armstrong"
    7, 7
*PART
"TRIP"
    8, 8
*PART
"hot-stamping steel"
    9, 9
*END
