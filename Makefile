# The two set-up commands of the README and their helpers.
#   make run        install, build the solver alone (RUN_TARGETS) and run it
#                   on the example deck
#   make test       install, build and run every test
#   make test-asan  the same suite under AddressSanitizer and UBSan
#   make test-segcheck  the same suite with every work-array access checked
#                   against the bounds of its segment (build-segcheck/)
#   make fuzz       fuzz the deck reader and the binary-file readers for
#                   FUZZ_SECONDS in all, FUZZ_DECK_PERCENT of it on decks
#                   (clang build in $(FUZZ_BUILD)); make test runs a short
#                   smoke of each
#   make bench      the element kernel benchmarks and timed whole runs on the
#                   benchmark decks, then the impact block, the contact
#                   search (host and emulated device, 10^3 to 10^5 faces)
#                   and the rigid chain, the SPH fluid on an emulated
#                   device (never part of make test)

JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
SEGCHECK_BUILD ?= build-segcheck
FUZZ_BUILD ?= $(BUILD)-fuzz
FUZZ_SECONDS ?= 300
FUZZ_DECK_PERCENT ?= 60
FUZZ_SMOKE_SECONDS ?= 45
FUZZ_WORKERS ?= 1
FUZZ_DECK_SECONDS = $(shell expr $(FUZZ_SECONDS) \* $(FUZZ_DECK_PERCENT) / 100)
FUZZ_BINARY_SECONDS = $(shell expr $(FUZZ_SECONDS) - $(FUZZ_DECK_SECONDS))

.PHONY: all deps build solver run test test-asan test-segcheck fuzz-deps fuzz-build fuzz fuzz-smoke bench-deps bench clean nvcc-check

all: build

deps:
	@tools/install-deps

$(BUILD)/build.ninja: CMakeLists.txt | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# What make run needs: the solver and its libraries, not the test programs
# and tools that make build also builds.
RUN_TARGETS ?= kestova
solver: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target $(RUN_TARGETS)

# The example deck is simulated to its end time; the run report, result
# states and time histories go to $(RUN_FOLDER)/, whose files the last line
# names. Waiting threads sleep (OMP_WAIT_POLICY), so that the run stays
# quick on a machine busy with other work.
EXAMPLE ?= examples/cylinder_impact.k
RUN_FOLDER ?= $(BUILD)/example-run
run: solver
	rm -rf $(RUN_FOLDER)
	OMP_WAIT_POLICY=$${OMP_WAIT_POLICY:-passive} $(BUILD)/kestova i=$(EXAMPLE) o=$(RUN_FOLDER)
	@echo "make run: results of $(EXAMPLE) in $(RUN_FOLDER)/: $$(ls $(RUN_FOLDER) | tr '\n' ' ')"

# The fuzz smoke runs first so that ctest's summary closes the output.
# The tests run side by side, several of them solver runs on all cores:
# waiting OpenMP threads sleep rather than spin, or a loaded machine spends
# its time spinning.
test: build
	$(MAKE) fuzz-smoke
	cd $(BUILD) && OMP_WAIT_POLICY=$${OMP_WAIT_POLICY:-passive} ctest --output-on-failure -j $(JOBS)

# The device code (every .cu file of src/ and tests/) compiled by nvcc for
# the real device, objects only, in parallel: the same sources as the
# host-emulated build's, which must stay valid CUDA. Without nvcc on PATH
# the check is skipped and passes. Not part of make test (a file that
# includes Thrust's sort takes some 45 s alone); .ci/run calls it after.
NVCC_FLAGS ?= -std=c++20 -arch=sm_75 --expt-relaxed-constexpr -Xcompiler -Wall,-Wextra -Isrc -Itests
nvcc-check:
	@if ! command -v nvcc >/dev/null 2>&1; then echo "nvcc-check skipped: nvcc not found"; exit 0; fi; \
	mkdir -p $(BUILD)/nvcc-check; \
	find src tests -name '*.cu' | sort | \
	  xargs -P $(JOBS) -I{} sh -c 'nvcc $(NVCC_FLAGS) -c {} -o $(BUILD)/nvcc-check/$$(echo {} | tr / _).o || exit 255' \
	  && echo "nvcc-check: $$(find src tests -name '*.cu' | wc -l) device files compiled"

$(ASAN_BUILD)/build.ninja: CMakeLists.txt | deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTOVA_SANITIZE=ON

test-asan: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && OMP_WAIT_POLICY=$${OMP_WAIT_POLICY:-passive} ctest --output-on-failure -j $(JOBS)

# The segment-bounds check build: an index past the space of its segment
# stops the program with the segment's name and the entry (see
# src/database/segment_check.h). Every such stop of the suite is gathered,
# with its call stack, in $(SEGCHECK_BUILD)/segment-check.log.
$(SEGCHECK_BUILD)/build.ninja: CMakeLists.txt | deps
	cmake -S . -B $(SEGCHECK_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTOVA_SEGMENT_CHECK=ON

test-segcheck: deps $(SEGCHECK_BUILD)/build.ninja
	cmake --build $(SEGCHECK_BUILD) -j $(JOBS)
	rm -f $(SEGCHECK_BUILD)/segment-check.log
	cd $(SEGCHECK_BUILD) && KESTOVA_SEGMENT_CHECK_LOG=$(abspath $(SEGCHECK_BUILD))/segment-check.log \
	  OMP_WAIT_POLICY=$${OMP_WAIT_POLICY:-passive} ctest --output-on-failure -j $(JOBS)

# The fuzzers, of decks and of the binary files the solver reads back
# (restart dumps, input archives, state binaries): a clang build of their
# own with libFuzzer, ASan and UBSan. The deck fuzzer runs first, then the
# binary one, each for its share of FUZZ_SECONDS.
# A machine where clang cannot be installed fails here: it never skips.
fuzz-deps:
	@tools/install-deps fuzz

$(FUZZ_BUILD)/build.ninja: CMakeLists.txt | fuzz-deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DKESTOVA_FUZZ=ON -DKESTOVA_TESTS=OFF

fuzz-build: fuzz-deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target deck_fuzzer binary_fuzzer

fuzz: fuzz-build
	tests/fuzz/run-fuzzer $(FUZZ_BUILD)/deck_fuzzer $(FUZZ_DECK_SECONDS) $(FUZZ_WORKERS)
	tests/fuzz/run-fuzzer $(FUZZ_BUILD)/binary_fuzzer $(FUZZ_BINARY_SECONDS) $(FUZZ_WORKERS)

# The smoke, FUZZ_SMOKE_SECONDS per target, runs on CI machines of two cores
# as well: an input counts as a hang after 30 s there (10 s in make fuzz).
fuzz-smoke: fuzz-build
	FUZZ_TIMEOUT=30 tests/fuzz/run-fuzzer $(FUZZ_BUILD)/deck_fuzzer $(FUZZ_SMOKE_SECONDS) 1
	FUZZ_TIMEOUT=30 tests/fuzz/run-fuzzer $(FUZZ_BUILD)/binary_fuzzer $(FUZZ_SMOKE_SECONDS) 1

# Whole-run benchmarks. The deck read alone (tests/bench/deck_read_bench:
# start-up and both deck passes, no model set-up), then a deck check (m=4) of a block
# of 100 x 100 x 100 hexahedra in fixed columns (1,030,301 nodes, about
# 140 MB), written once by tools/bench-deck; elapsed time and peak memory
# from /usr/bin/time.
BENCH_FOLDER ?= $(BUILD)/bench
BENCH_DECK := $(BENCH_FOLDER)/hex_block_100.k
# The set-up benchmark: the same block with its part and material, read and
# set up in pre-processing mode (m=4), which stops before the time loop.
BENCH_SETUP_DECK := $(BENCH_FOLDER)/hex_model_100.k

bench-deps:
	@tools/install-deps bench

$(BENCH_DECK): tools/bench-deck | bench-deps
	mkdir -p $(BENCH_FOLDER)
	tools/bench-deck $@ 100

$(BENCH_SETUP_DECK): tools/bench-deck | bench-deps
	mkdir -p $(BENCH_FOLDER)
	tools/bench-deck $@ 100 model

# The memory benchmark of a real run: the set-up deck's elastic block
# stretching for ten steps; peak memory per element of the start-up (m=4)
# and of the run.
BENCH_STEPS_DECK := $(BENCH_FOLDER)/hex_steps_100.k
$(BENCH_STEPS_DECK): tools/bench-deck | bench-deps
	mkdir -p $(BENCH_FOLDER)
	tools/bench-deck $@ 100 steps 10

# The step benchmark: a block of BENCH_N^3 linear hexahedra (Johnson-Cook)
# hitting a fixed plane for BENCH_STEPS steps, on one thread and on all,
# beside the machine's memory bandwidth; then the same on a small block of
# BENCH_SMALL_N^3 hexahedra (20^3: 9,261 nodes), which must not run slower
# on more threads, with waiting threads asleep and spinning. The block also
# runs on one emulated device (--device): its cost per element-cycle against
# the host's and the device's timing rows.
BENCH_N ?= 45
BENCH_STEPS ?= 50
BENCH_IMPACT_DECK := $(BENCH_FOLDER)/impact_$(BENCH_N)_$(BENCH_STEPS).k
$(BENCH_IMPACT_DECK): tools/bench-deck | bench-deps
	mkdir -p $(BENCH_FOLDER)
	tools/bench-deck $@ $(BENCH_N) impact $(BENCH_STEPS)
BENCH_SMALL_N ?= 20
BENCH_SMALL_STEPS ?= 200
BENCH_SMALL_DECK := $(BENCH_FOLDER)/impact_$(BENCH_SMALL_N)_$(BENCH_SMALL_STEPS).k
$(BENCH_SMALL_DECK): tools/bench-deck | bench-deps
	mkdir -p $(BENCH_FOLDER)
	tools/bench-deck $@ $(BENCH_SMALL_N) impact $(BENCH_SMALL_STEPS)

# The rigid-body benchmark: a chain of BENCH_RIGID_N rigid cubes joined by
# ball joints, BENCH_RIGID_STEPS steps: time per body and per joint per step.
# The rebar benchmark (tools/bench-rebar): a block of 20^3 hexahedra with a
# rebar grid through its element centres, 100 steps: time per truss and per
# rebar node per step.
BENCH_RIGID_N ?= 300
BENCH_RIGID_STEPS ?= 1000

# Kernel benchmarks (Google Benchmark) first, one recipe line per program,
# then the whole runs.
bench: build bench-deps $(BENCH_DECK) $(BENCH_SETUP_DECK) $(BENCH_STEPS_DECK) $(BENCH_IMPACT_DECK) $(BENCH_SMALL_DECK)
	cmake --build $(BUILD) -j $(JOBS) --target element_bench deck_read_bench memory_bench
	$(BUILD)/tests/element_bench
	@echo "bench: deck read alone (passes 1 and 2) of $(BENCH_DECK)"
	/usr/bin/time -f "bench: deck read alone %e s elapsed, %U s user, %S s system, %M KB peak" \
	  $(BUILD)/tests/deck_read_bench $(BENCH_DECK) $(BENCH_FOLDER)/read
	@echo "bench: read and model set-up of $(BENCH_SETUP_DECK)"
	mkdir -p $(BENCH_FOLDER)/setup
	/usr/bin/time -f "bench: read and set-up %e s elapsed, %U s user, %S s system, %M KB peak" \
	  -o $(BENCH_FOLDER)/setup.time $(BUILD)/kestova i=$(BENCH_SETUP_DECK) m=4 o=$(BENCH_FOLDER)/setup/ > $(BENCH_FOLDER)/setup.log
	@cat $(BENCH_FOLDER)/setup.time
	@awk '{printf "bench: start-up peak %.2f KB per element (target: at most 2.5)\n", $$(NF-2) / 1000000}' $(BENCH_FOLDER)/setup.time
	@echo "bench: ten steps of $(BENCH_STEPS_DECK)"
	rm -rf $(BENCH_FOLDER)/steps && mkdir -p $(BENCH_FOLDER)/steps
	OMP_WAIT_POLICY=$${OMP_WAIT_POLICY:-passive} /usr/bin/time -f "bench: ten steps %e s elapsed, %U s user, %S s system, %M KB peak" \
	  -o $(BENCH_FOLDER)/steps.time $(BUILD)/kestova i=$(BENCH_STEPS_DECK) o=$(BENCH_FOLDER)/steps/ > $(BENCH_FOLDER)/steps.log
	@cat $(BENCH_FOLDER)/steps.time
	@awk '{printf "bench: ten steps peak %.2f KB per element (target: at most 4.5)\n", $$(NF-2) / 1000000}' $(BENCH_FOLDER)/steps.time
	tools/bench-impact $(BUILD)/kestova $(BENCH_IMPACT_DECK) $(BENCH_FOLDER)/impact $(BENCH_N) $(BENCH_STEPS) \
	  --small $(BENCH_SMALL_DECK) $(BENCH_SMALL_N) $(BENCH_SMALL_STEPS) --memory $(BUILD)/memory_bench --device
	tools/bench-ties $(BUILD)/kestova $(BENCH_FOLDER)/ties 60 300
	tools/bench-glue $(BUILD)/kestova $(BENCH_FOLDER)/glue 50 200
	cmake --build $(BUILD) -j $(JOBS) --target contact_bench
	tools/bench-contact $(BUILD)/contact_bench $(BENCH_FOLDER)/contact
	tools/bench-rigid $(BUILD)/kestova $(BENCH_FOLDER)/rigid $(BENCH_RIGID_N) $(BENCH_RIGID_STEPS)
	tools/bench-rebar $(BUILD)/kestova $(BENCH_FOLDER)/rebar 20 100

# The particle benchmark, part of make bench: the host update of 10^6 air
# particles in a closed box, particle-steps per second on one thread and on
# all of them.
.PHONY: bench-particles
bench: bench-particles
bench-particles: build
	tools/bench-particles $(BUILD)/kestova $(BENCH_FOLDER)/particles 1000000 20
	tools/bench-particles $(BUILD)/kestova $(BENCH_FOLDER)/particles-sph 100000 20 sph

# The SPH device benchmark, part of make bench: the dam-break water column
# as some 27,000 SPH particles on one emulated device, 50 steps with the
# Classic, Symplectic, Renormalized Classic and ALE-SPH formulations and the
# two-dimensional module, microseconds per particle-step on one thread and on
# all of them; then the dam break alone (Classic) at 20,000 and 200,000
# particles, 20 steps, with the growth of its cost per particle-step.
.PHONY: bench-sph-device
bench: bench-sph-device
bench-sph-device: build
	tools/bench-sph-device $(BUILD)/kestova $(BENCH_FOLDER)/sph-device 0.01 50
	tools/bench-sph-device $(BUILD)/kestova $(BENCH_FOLDER)/sph-dam-break dam-break 20 20000 200000

# The dam-break benchmark, part of make bench: the water column of the
# make-test dam break as 20,000 SPH-type particles, its surge front against
# Martin and Moyce's (the largest error and the margin to Ritter's front),
# after the same column with the particle step on one emulated device beside
# the host run (the fronts within 2 %, the update's cost per particle-step
# on both paths).
.PHONY: bench-dam-break
bench: bench-dam-break
bench-dam-break: build
	OMP_WAIT_POLICY=$${OMP_WAIT_POLICY:-passive} \
	  /usr/bin/time -f "bench: dam break on the device %e s elapsed, %U s user" $(BUILD)/tests/test_particles \
	  --gtest_also_run_disabled_tests --gtest_filter=WaterOnDevice.DISABLED_TwentyThousandParticlesOfTheBenchmark
	OMP_WAIT_POLICY=$${OMP_WAIT_POLICY:-passive} \
	  /usr/bin/time -f "bench: dam break %e s elapsed, %U s user" $(BUILD)/tests/test_particles \
	  --gtest_also_run_disabled_tests --gtest_filter=DamBreakRun.DISABLED_TwentyThousandParticlesOfTheBenchmark

# The soil benchmark, part of make bench: 2 x 10^4 dry soil grains thrown
# at a plate (grain springs and the soil's contact with the plate),
# particle-steps (grain-steps) per second on 1, 2, 4 and all threads, the
# median of five interleaved rounds; then a charge buried in sand, 2 x 10^4
# particles of sand, products and air.
.PHONY: bench-soil
bench: bench-soil
bench-soil: build
	tools/bench-soil $(BUILD)/kestova $(BENCH_FOLDER)/soil 20000 200
	tools/bench-soil $(BUILD)/kestova $(BENCH_FOLDER)/charge-in-sand 20000 200 charge

# The detonation benchmark, part of make bench: a TNT sphere lit in a closed
# box of air, 2 x 10^5 and 10^6 particles; particle-steps per second of the
# particle timers on 1, 2, 4 and all threads (at 2 x 10^5 the median of
# three interleaved rounds), and the drift of the energy.
.PHONY: bench-detonation
bench: bench-detonation
bench-detonation: build
	BENCH_ROUNDS=$${BENCH_ROUNDS:-3} tools/bench-detonation $(BUILD)/kestova $(BENCH_FOLDER)/detonation 200000 1e-5
	tools/bench-detonation $(BUILD)/kestova $(BENCH_FOLDER)/detonation 1000000 2e-6

# The particle step on one emulated device, part of make bench: boxes of
# 10^4, 10^5 and 10^6 air particles and of 10^5 grains of dry sand thrown at
# the floor, then the detonation benchmark's deck of 2 x 10^5 particles (air
# and a TNT sphere) over its first steps, each with *GPU switch 3 beside the
# host run, microseconds per particle-step on one thread and on all of them,
# the device's cost over the host's and the growth of the cost per
# particle-step with the count.
.PHONY: bench-particles-device
bench: bench-particles-device
bench-particles-device: build
	tools/bench-particles $(BUILD)/kestova $(BENCH_FOLDER)/particles-device 10000,100000,1000000 20 device
	tools/bench-particles $(BUILD)/kestova $(BENCH_FOLDER)/soil-device 100000 20 soil-device
	tools/bench-particles $(BUILD)/kestova $(BENCH_FOLDER)/particles-sph-device 100000 20 sph-device
	tools/bench-detonation $(BUILD)/kestova $(BENCH_FOLDER)/detonation-device 200000 1e-8 1,$$(nproc) --device

# The plate-impulse benchmark, part of make bench: the blast deck of make
# test at Z = 1.5, 3 and 6 m/kg^(1/3) with ten times its particles; the
# plate's impulse over the air-blast model's at each; then the deck at Z = 2
# with sixteen times its particles on two seeds, compared within 1.5 %;
# then make test's checks of the plate at Z = 2 (the model's impulse, and
# twice the size giving twice the impulse per area) on seed 2 (make test
# runs them on seed 1).
.PHONY: bench-plate-impulse
bench: bench-plate-impulse
bench-plate-impulse: build
	OMP_WAIT_POLICY=$${OMP_WAIT_POLICY:-passive} $(BUILD)/tests/test_particles --gtest_also_run_disabled_tests \
	  --gtest_filter='PlateImpulseRun.DISABLED_PlateAtThreeDistancesOfTheBenchmark:PlateImpulseRun.DISABLED_TwoSeedsAgreeAtTheBenchmarkCount'
	OMP_WAIT_POLICY=$${OMP_WAIT_POLICY:-passive} $(BUILD)/tests/test_particles --gtest_also_run_disabled_tests \
	  --gtest_filter='PlateAtTwoDistances.DISABLED_TheParticlesGiveThePlateTheModelsImpulseAtZ2OnSeed2:PlateImpulseRun.DISABLED_TheSameBlastTwiceAsLargeGivesTwiceTheImpulsePerAreaOnSeed2'

# The still air against a plate standing on the box's face, part of make
# bench: make test's checks (no air between the plate and the box's face,
# the balance) on seed 2, both plates (make test runs seed 1).
.PHONY: bench-still-air-wall
bench: bench-still-air-wall
bench-still-air-wall: build
	OMP_WAIT_POLICY=$${OMP_WAIT_POLICY:-passive} $(BUILD)/tests/test_particles --gtest_also_run_disabled_tests \
	  --gtest_filter='StillAirWallRun.DISABLED_NoAirGetsBetweenAPlateAndTheBoxFaceItStandsOnOnSeed2'

# The plate impulse on one emulated device, part of make bench: the blast
# deck of make test at Z = 2 on both paths, seeds 1 and 2, the paths'
# ratios within 20 %, and twice the size on the device within 5 %. A device
# run of the make-test deck takes some 100 s.
.PHONY: bench-plate-impulse-device
bench: bench-plate-impulse-device
bench-plate-impulse-device: build
	OMP_WAIT_POLICY=$${OMP_WAIT_POLICY:-passive} $(BUILD)/tests/test_particles --gtest_also_run_disabled_tests \
	  --gtest_filter='PlateImpulseRun.DISABLED_OnTheDevice*'

# The same plate with sixteen times the particles (640,000), part of make
# bench: both paths on the seeds of the deck above (BENCH_PLATE_SEEDS), each
# ratio in [0.6, 1.5] and the paths' ratios within 5 %; the elapsed time of
# the whole. Each seed is four runs (the blast and its still air on each
# path), and every run of every seed starts at once, on one thread each
# unless OMP_NUM_THREADS says otherwise: a device run takes some 75 minutes
# of one core, a host run some 10 (docs/host-device-agreement.md).
# BENCH_PLATE_COUNT runs it at another count.
BENCH_PLATE_SEEDS ?= 1,2
BENCH_PLATE_COUNT ?= 640000
.PHONY: bench-plate-impulse-device-640000
bench: bench-plate-impulse-device-640000
bench-plate-impulse-device-640000: build
	OMP_WAIT_POLICY=$${OMP_WAIT_POLICY:-passive} OMP_NUM_THREADS=$${OMP_NUM_THREADS:-1} \
	  KESTOVA_PLATE_COUNT=$(BENCH_PLATE_COUNT) KESTOVA_PLATE_SEEDS=$(BENCH_PLATE_SEEDS) \
	  /usr/bin/time -f "bench: plate impulse, $(BENCH_PLATE_COUNT) particles on both paths, seeds $(BENCH_PLATE_SEEDS): %e s elapsed" \
	  $(BUILD)/tests/test_particles --gtest_also_run_disabled_tests \
	  --gtest_filter='PlateImpulseRun.DISABLED_OnTheDeviceThePlateTakesTheHostsImpulse'

# The waisted bar, part of make bench: the crack verification deck of make
# test with elements of half the size (4 x 4 across), its checks and figures.
.PHONY: bench-waisted-bar
bench: bench-waisted-bar
bench-waisted-bar: build
	mkdir -p $(BENCH_FOLDER)
	tools/waisted-bar-deck $(BENCH_FOLDER)/waisted_bar_2.k 2
	KESTOVA_WAISTED_BAR=$(abspath $(BENCH_FOLDER))/waisted_bar_2.k \
	  /usr/bin/time -f "bench: waisted bar %e s elapsed, %U s user" $(BUILD)/tests/test_connector_verify \
	  --gtest_also_run_disabled_tests --gtest_filter=WaistedBar.DISABLED_FinerBarOfTheBenchmark

# The gas-impact benchmark, part of make bench: 10^6 air particles streaming
# onto a plate, gas impacts per second of the particle-contact timer on one
# thread and on all of them.
.PHONY: bench-gas-impacts
bench: bench-gas-impacts
bench-gas-impacts: build
	cmake --build $(BUILD) -j $(JOBS) --target gas_impact_bench
	tools/bench-gas-impacts $(BUILD)/gas_impact_bench $(BENCH_FOLDER)/gas_impacts 1000000 40 20

# The output benchmark, part of make bench: the impact block's model after
# its run, written as result states (plain and compressed, the mean time
# and size of one state) and as a restart dump, each timed on its own.
.PHONY: bench-output
bench: bench-output
bench-output: build bench-deps $(BENCH_IMPACT_DECK)
	cmake --build $(BUILD) -j $(JOBS) --target output_bench
	rm -rf $(BENCH_FOLDER)/output && mkdir -p $(BENCH_FOLDER)/output
	OMP_WAIT_POLICY=$${OMP_WAIT_POLICY:-passive} $(BUILD)/output_bench i=$(BENCH_IMPACT_DECK) \
	  o=$(BENCH_FOLDER)/output/ > $(BENCH_FOLDER)/output.log
	grep '^output-bench:' $(BENCH_FOLDER)/output.log

# The user-material benchmark, part of make bench: time per point update of
# an elastic block with the law built in, from a library and from a script.
.PHONY: bench-user-material
bench: bench-user-material
bench-user-material: build bench-deps
	cmake --build $(BUILD) -j $(JOBS) --target materials_user_elastic
	tools/bench-user-material $(BUILD)/kestova $(BUILD)/tests/materials_user_elastic.so \
	  tests/decks/materials/scripts/elastic.js $(BENCH_FOLDER)/user_material

# The emulated kernel launcher, part of make bench: an empty kernel of 1
# and 1,000 blocks, a barrier kernel of 256-thread blocks as fibers, and the
# reuse of a cached device block.
.PHONY: bench-gpu-launcher
bench: bench-gpu-launcher
bench-gpu-launcher: build
	cmake --build $(BUILD) -j $(JOBS) --target gpu_launcher_bench
	OMP_WAIT_POLICY=$${OMP_WAIT_POLICY:-passive} $(BUILD)/tests/gpu_launcher_bench

# The nodal vectors of the GPU solver, part of make bench: send, clear,
# gather and wait of a 10^6-node vector on 1, 2 and 4 emulated devices,
# with and without peer access.
.PHONY: bench-gpu-nodal-vectors
bench: bench-gpu-nodal-vectors
bench-gpu-nodal-vectors: build
	cmake --build $(BUILD) -j $(JOBS) --target gpu_nodal_vector_bench
	OMP_WAIT_POLICY=$${OMP_WAIT_POLICY:-passive} $(BUILD)/tests/gpu_nodal_vector_bench

# Device kernels on the emulated device, part of make bench: the polar
# decomposition, the element point sum, the sparse product and a
# conjugate-gradient solve of some 10^6 unknowns.
.PHONY: bench-gpu-kernels
bench: bench-gpu-kernels
bench-gpu-kernels: build
	cmake --build $(BUILD) -j $(JOBS) --target gpu_kernel_bench
	OMP_WAIT_POLICY=$${OMP_WAIT_POLICY:-passive} $(BUILD)/tests/gpu_kernel_bench

# The device stress job, part of make bench: the hypoelastic test unit over
# a block of 50^3 linear hexahedra on 1 and 2 emulated devices.
.PHONY: bench-gpu-stress-job
bench: bench-gpu-stress-job
bench-gpu-stress-job: build
	cmake --build $(BUILD) -j $(JOBS) --target gpu_stress_job_bench
	OMP_WAIT_POLICY=$${OMP_WAIT_POLICY:-passive} $(BUILD)/tests/gpu_stress_job_bench

# The reactive explosive's device unit, part of make bench: one call over
# 10^6 burning points on the emulated device, one and two kernel threads.
.PHONY: bench-gpu-explosive-unit
bench: bench-gpu-explosive-unit
bench-gpu-explosive-unit: build
	cmake --build $(BUILD) -j $(JOBS) --target gpu_explosive_unit_bench
	OMP_WAIT_POLICY=$${OMP_WAIT_POLICY:-passive} $(BUILD)/tests/gpu_explosive_unit_bench

# The metal and Johnson-Cook device units, part of make bench: one call
# over 10^6 flowing points on the emulated device, one and two kernel
# threads.
.PHONY: bench-gpu-metal-units
bench: bench-gpu-metal-units
bench-gpu-metal-units: build
	cmake --build $(BUILD) -j $(JOBS) --target gpu_metal_units_bench
	OMP_WAIT_POLICY=$${OMP_WAIT_POLICY:-passive} $(BUILD)/tests/gpu_metal_units_bench

# The granular cap, fabric and field Johnson-Cook device units, part of
# make bench: one call over 10^6 points on the emulated device, one and two
# kernel threads.
.PHONY: bench-gpu-units-b
bench: bench-gpu-units-b
bench-gpu-units-b: build
	cmake --build $(BUILD) -j $(JOBS) --target gpu_units_b_bench
	OMP_WAIT_POLICY=$${OMP_WAIT_POLICY:-passive} $(BUILD)/tests/gpu_units_b_bench

# The foam, HSS and 2018 concrete device units, part of make bench: one
# call over 10^6 points on the emulated device, one and two kernel threads.
.PHONY: bench-gpu-units-c
bench: bench-gpu-units-c
bench-gpu-units-c: build
	cmake --build $(BUILD) -j $(JOBS) --target gpu_units_c_bench
	OMP_WAIT_POLICY=$${OMP_WAIT_POLICY:-passive} $(BUILD)/tests/gpu_units_c_bench

# The element jobs on emulated devices, part of make bench: kinematics and
# forces of a block of 50^3 linear hexahedra on 1 and 2 devices.
.PHONY: bench-gpu-element-jobs
bench: bench-gpu-element-jobs
bench-gpu-element-jobs: build
	cmake --build $(BUILD) -j $(JOBS) --target gpu_element_jobs_bench
	OMP_WAIT_POLICY=$${OMP_WAIT_POLICY:-passive} $(BUILD)/tests/gpu_element_jobs_bench

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(SEGCHECK_BUILD) $(FUZZ_BUILD)
