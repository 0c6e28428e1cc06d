# Drives CMake: `make run` builds the programs and the kit and runs every program on its example, `make test`
# runs the suite. Each first installs what it needs and the machine lacks (tools/need.sh).
BUILD ?= build
SAN_BUILD ?= build-san
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# The problems, as the configured build lists them (add_problem in CMakeLists.txt), one name a line; the build's
# tools likewise in tools.txt (tools/CMakeLists.txt).
programs = $$(cat $(1)/problems.txt)

.PHONY: all configure build run test san-build test-san fuzz bench pictures clean
SHELL := /bin/bash

all: build

# SAY=1 (as `make run` sets it): one line for each step before it is taken.
configure:
	@$(if $(SAY),echo "configuring $(BUILD)/ with CMake",true)
	@mkdir -p $(BUILD) && cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_RULE_MESSAGES=OFF -DCMAKE_TARGET_MESSAGES=OFF \
	  $(CMAKE_FLAGS) > $(BUILD)/configure.log || { cat $(BUILD)/configure.log; exit 1; }

build: configure
	@$(if $(SAY),echo "building the programs and the kit in $(BUILD)/ (a first build takes a few minutes)",true)
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory -s

# Each program on its bundled example, its answers compared with examples/PROGRAM.out. Without CLI11 (and no way
# to install it) the programs still build and run; the kit is left out, and need.sh has said so.
run:
	@bash tools/need.sh run || true
	@$(MAKE) --no-print-directory build SAY=1
	@echo "running each program on its example in examples/"
	@status=0; for p in $(call programs,$(BUILD)); do \
	  if $(BUILD)/$$p/$$p < examples/$$p.in > $(BUILD)/$$p.example.out && \
	     cmp -s $(BUILD)/$$p.example.out examples/$$p.out; then \
	    echo "$$p: ok ($$(wc -l < examples/$$p.out) answers match examples/$$p.out)"; \
	  else \
	    echo "$$p: differs from examples/$$p.out:"; diff examples/$$p.out $(BUILD)/$$p.example.out; status=1; \
	  fi; \
	done; \
	tools=$$(for t in $$(cat $(BUILD)/tools.txt 2>/dev/null); do [ -x $(BUILD)/tools/$$t ] && printf ' %s' $$t; done); \
	if [ -n "$$tools" ]; then echo "kit:$$tools in $(BUILD)/tools/"; else echo "kit: not built (see above)"; fi; \
	exit $$status

test:
	@bash tools/need.sh test
	@$(MAKE) --no-print-directory build
	@cmake --build $(BUILD) -j $(JOBS) --target header_check -- --no-print-directory -s
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer, built by clang with the
# libFuzzer targets.
san-build:
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
	  -DSOLVERS_SANITIZE=ON -DSOLVERS_FUZZ=ON $(CMAKE_FLAGS)
	cmake --build $(SAN_BUILD) -j $(JOBS)

test-san: san-build
	ctest --test-dir $(SAN_BUILD) --output-on-failure -j $(JOBS)

# Each fuzz target for FUZZ_SECONDS, from the saved corpus; new inputs go to a scratch folder, any failing
# input to $(SAN_BUILD)/fuzz-artifacts/ (copy it into fuzz/corpus/PROGRAM/ to keep it replayed), and the whole
# fuzzer log to $(SAN_BUILD)/fuzz-logs/PROGRAM.log: its summary on success, its last 40 lines on failure.
FUZZ_SECONDS ?= 60
fuzz: san-build
	@mkdir -p $(SAN_BUILD)/fuzz-artifacts $(SAN_BUILD)/fuzz-logs
	@for p in $(call programs,$(SAN_BUILD)); do \
	  log=$(SAN_BUILD)/fuzz-logs/$$p.log; \
	  rm -rf $(SAN_BUILD)/fuzz-work/$$p && mkdir -p $(SAN_BUILD)/fuzz-work/$$p; \
	  echo "== fuzzing $$p for $(FUZZ_SECONDS) s, log in $$log"; \
	  if $(SAN_BUILD)/fuzz/$${p}_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=4096 -timeout=10 -rss_limit_mb=4096 \
	       -print_final_stats=1 -artifact_prefix=$(SAN_BUILD)/fuzz-artifacts/$$p- \
	       $(SAN_BUILD)/fuzz-work/$$p fuzz/corpus/$$p > $$log 2>&1; then \
	    grep -E "^(stat::|Done|#[0-9]+ *DONE)" $$log; \
	  else \
	    echo "$$p: the fuzzer stopped on a failure; the last 40 lines of $$log:"; \
	    tail -n 40 $$log; \
	    exit 1; \
	  fi; \
	done

# The README's pictures: explain --svg on each bundled example, rendered to PNG by rsvg-convert (installed here
# when missing); the PNGs in docs/pictures/ are committed so that README shows them.
pictures: build
	bash tools/pictures.sh $(BUILD) docs/pictures

clean:
	rm -rf $(BUILD) $(SAN_BUILD)

# Release build against each program's baseline commit and the read floor; needs python3, /usr/bin/time
# (peak memory), valgrind (instruction counts) and gnuplot (the plot), installed here if missing.
bench:
	@bash tools/need.sh bench
	python3 bench/bench.py
