# The two set-up commands of the README and their helpers.
#   make run        install, build and run the solver on the example deck
#   make test       install, build and run every test
#   make test-asan  the same suite under AddressSanitizer and UBSan

JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan

.PHONY: all deps build run test test-asan clean

all: build

deps:
	@tools/install-deps

$(BUILD)/build.ninja: CMakeLists.txt | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# Until model set-up and the time loop are built, the example deck is read
# and checked in pre-processing mode (m=4 keeps the run report); the output
# goes to $(BUILD)/example-run/.
EXAMPLE ?= examples/one_hex.k
run: build
	$(BUILD)/kestova i=$(EXAMPLE) m=4 o=$(BUILD)/example-run
	@echo "run report: $(BUILD)/example-run/kestova.info"

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

$(ASAN_BUILD)/build.ninja: CMakeLists.txt | deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTOVA_SANITIZE=ON

test-asan: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
