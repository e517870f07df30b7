# The two set-up commands:
#   make run    install what is missing, build, start the viewer
#   make test   install what is missing, build, run every test
MAKEFLAGS += --no-print-directory
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# Debian packages that building needs, and those that the tests add (the
# virtual X server, input driving, and the independent decoders).
BUILD_PACKAGES := cmake make g++ pkg-config libpng-dev libjpeg62-turbo-dev \
  liblapack-dev libopenblas-dev freeglut3-dev libglu1-mesa-dev libgl-dev libgtest-dev libgmock-dev \
  libbenchmark-dev
TEST_PACKAGES := xvfb xauth xdotool x11-utils libgl1-mesa-dri ffmpeg imagemagick \
  python3 python3-pil python3-numpy

# The colormap tests compare with matplotlib's viridis.
TEST_PACKAGES += python3-matplotlib

.PHONY: run test build configure build-packages test-packages clean

# make run [PROGRAM=example_heat] [ARGS="200 2"]: checks for a display, then
# builds that one program (not the tests and benchmarks) and starts it.
PROGRAM ?= field_viewer
run: build-packages
	@if [ -z "$$DISPLAY" ]; then \
	  echo "make run: no X display: DISPLAY is not set (start it from a desktop session, or set DISPLAY)"; \
	  exit 1; \
	fi
	@if command -v xdpyinfo >/dev/null 2>&1 && ! xdpyinfo >/dev/null 2>&1; then \
	  echo "make run: no X display: cannot open display $$DISPLAY"; \
	  exit 1; \
	fi
	@$(MAKE) configure
	cmake --build $(BUILD_DIR) --target $(PROGRAM) -j $(JOBS)
	./$(BUILD_DIR)/$(PROGRAM) $(ARGS)

test: build-packages test-packages build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Configured every time (it takes a second), so that tools installed since
# the last run are found.
configure:
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release > /dev/null

build-packages:
	@tools/ensure-packages $(BUILD_PACKAGES)

test-packages:
	@tools/ensure-packages $(TEST_PACKAGES)

clean:
	rm -rf $(BUILD_DIR)

# --- Benchmarks ---------------------------------------------------------------
#   make bench                              build, run every benchmark, print the table
#   make bench BENCH_DOC=docs/performance.md   ... and rewrite that document too
#   make bench BENCH_STATISTIC=median       the median of the repetitions, not the fastest
# Every build/bench_* program and bench/ref_*.py script runs under one private
# Xvfb (the windowed cases need a display; the others do not mind), and the
# results land in $(BUILD_DIR)/bench-results/.
BENCH_REPETITIONS ?= 5
BENCH_STATISTIC ?= min
BENCH_DOC ?=
BENCH_PYTHON := $(shell [ -x /usr/bin/python3 ] && echo /usr/bin/python3 || echo python3)

.PHONY: bench
bench: build-packages test-packages build
	tests/with_xvfb.sh $(BENCH_PYTHON) tools/bench_table.py --build-dir $(BUILD_DIR) \
	  --bench-dir bench --repetitions $(BENCH_REPETITIONS) --statistic $(BENCH_STATISTIC) \
	  $(if $(BENCH_DOC),--doc $(BENCH_DOC) --command \
	    "make bench BENCH_REPETITIONS=$(BENCH_REPETITIONS) BENCH_STATISTIC=$(BENCH_STATISTIC) BENCH_DOC=$(BENCH_DOC)")
