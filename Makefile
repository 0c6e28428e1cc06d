# Drives CMake: `make run` builds and runs every program on its example, `make test` runs the suite.
BUILD ?= build
SAN_BUILD ?= build-san
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
PROGRAMS := exitorder linestrike sweeptour

.PHONY: all configure build run test san-build test-san fuzz bench clean
SHELL := /bin/bash

all: build

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@for p in $(PROGRAMS); do \
	  echo "== $$p < examples/$$p.in"; \
	  ./$(BUILD)/$$p/$$p < examples/$$p.in || exit 1; \
	done

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer, built by clang with the
# libFuzzer targets.
san-build:
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
	  -DSOLVERS_SANITIZE=ON -DSOLVERS_FUZZ=ON $(CMAKE_FLAGS)
	cmake --build $(SAN_BUILD) -j $(JOBS)

test-san: san-build
	ctest --test-dir $(SAN_BUILD) --output-on-failure -j $(JOBS)

# Each fuzz target for FUZZ_SECONDS, from the saved corpus; new inputs go to a scratch folder, and any
# crashing input to $(SAN_BUILD)/fuzz-artifacts/ (copy it into fuzz/corpus/PROGRAM/ to keep it replayed).
FUZZ_SECONDS ?= 60
fuzz: san-build
	@mkdir -p $(SAN_BUILD)/fuzz-artifacts
	@for p in $(PROGRAMS); do \
	  rm -rf $(SAN_BUILD)/fuzz-work/$$p && mkdir -p $(SAN_BUILD)/fuzz-work/$$p; \
	  echo "== fuzzing $$p for $(FUZZ_SECONDS) s"; \
	  ./$(SAN_BUILD)/fuzz/$${p}_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=4096 -timeout=10 -rss_limit_mb=4096 \
	    -print_final_stats=1 -artifact_prefix=$(SAN_BUILD)/fuzz-artifacts/$$p- \
	    $(SAN_BUILD)/fuzz-work/$$p fuzz/corpus/$$p 2>&1 | grep -E "^(stat::|Done|#[0-9]+ *DONE)|ERROR|SUMMARY|==[0-9]+==" ; \
	  test $${PIPESTATUS[0]} -eq 0 || exit 1; \
	done

clean:
	rm -rf $(BUILD) $(SAN_BUILD)

# Release build against each program's baseline commit and the read floor; needs
# python3, valgrind (instruction counts) and gnuplot (the plot), installed here if missing.
bench:
	@command -v gnuplot >/dev/null || (apt-get update -q && apt-get install -y -q gnuplot-nox)
	@command -v valgrind >/dev/null || (apt-get update -q && apt-get install -y -q valgrind)
	@test -x /usr/bin/time || (apt-get update -q && apt-get install -y -q time)
	python3 bench/bench.py
