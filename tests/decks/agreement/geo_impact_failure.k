# Geomaterials, ceramics and explosive impact, host and device agreement,
# with the failure settings on (geo_failure_materials.inc, and every part
# erodes at a geometric strain of 0.05): one cube of each type with a
# device unit (granular, Johnson-Holmquist ceramic, Holmquist-Johnson-Cook
# concrete, granular with cap, concrete, Hoek-Brown, Lee-Tarver explosive,
# concrete 2018; the ceramic is in ceramic_concrete_impact.k) hits the
# fixed plane z = 0 at 100 m/s, on the host and, with *GPU in front, on an
# emulated device; tests/gpu/family_impact_agreement_run_test.cpp compares
# their histories.
*INCLUDE
geo_cubes_mesh.inc
*INCLUDE
geo_failure_materials.inc
*INCLUDE
impact_controls.inc
*OUTPUT_ELEMENT
# the bottom corner element of each cube
    4, 11
    4, 21
    4, 31
    4, 41
    4, 61
    4, 71
    4, 81
    4, 91
*PART
"granular"
    1, 1, 0, 0.0, 0.0, 0.0, 0.05
*PART
"JH ceramic"
    2, 2, 0, 0.0, 0.0, 0.0, 0.05
*PART
"HJC concrete"
    3, 3, 0, 0.0, 0.0, 0.0, 0.05
*PART
"granular with cap"
    4, 4, 0, 0.0, 0.0, 0.0, 0.05
*PART
"concrete"
    6, 6, 0, 0.0, 0.0, 0.0, 0.05
*PART
"Hoek-Brown"
    7, 7, 0, 0.0, 0.0, 0.0, 0.05
*PART
"Lee-Tarver"
    8, 8, 0, 0.0, 0.0, 0.0, 0.05
*PART
"concrete 2018"
    9, 9, 0, 0.0, 0.0, 0.0, 0.05
*END
