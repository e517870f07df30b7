# The two set-up commands:
#   make run    install what is missing, build, start the viewer
#   make test   install what is missing, build, run every test
MAKEFLAGS += --no-print-directory
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# Debian packages that building needs (libegl-mesa0 and libgl1-mesa-dri: the
# EGL driver and the renderer of headless runs), and those that the tests add
# (the virtual X server, input driving, and the independent decoders).
BUILD_PACKAGES := cmake make g++ pkg-config libpng-dev libjpeg62-turbo-dev \
  liblapack-dev libopenblas-dev freeglut3-dev libglu1-mesa-dev libgl-dev libegl-dev libgtest-dev libgmock-dev \
  libbenchmark-dev libegl-mesa0 libgl1-mesa-dri
TEST_PACKAGES := xvfb xauth xdotool x11-utils ffmpeg imagemagick \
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
# ---------------------------------------------------------------------------
# Robustness: the whole suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, the fuzz targets of the file readers, and the
# toolkit's unit tests under valgrind. Each has a build folder of its own.
SANITIZE_DIR ?= build-sanitize
FUZZ_DIR ?= build-fuzz
VALGRIND_DIR ?= build-valgrind
FUZZ_SECONDS ?= 60
FUZZ_PACKAGES := clang libclang-rt-14-dev
VALGRIND_PACKAGES := valgrind
# The first report ends the process; leaks are checked at every exit.
SANITIZER_ENV := ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=0 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/sanitize/lsan.supp:print_suppressions=0 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

.PHONY: test-sanitize fuzz test-valgrind fuzz-packages valgrind-packages

test-sanitize: build-packages test-packages
	@cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFIELD_VIEWER_SANITIZE=ON \
	  -DFIELD_VIEWER_BENCHMARKS=OFF > /dev/null
	$(SANITIZER_ENV) cmake --build $(SANITIZE_DIR) -j $(JOBS)
	$(SANITIZER_ENV) ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

fuzz: build-packages fuzz-packages
	@cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DFIELD_VIEWER_FUZZ=ON -DFIELD_VIEWER_TESTS=OFF \
	  -DFIELD_VIEWER_BENCHMARKS=OFF > /dev/null
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzzers
	fuzz/run-fuzzers $(FUZZ_DIR) $(FUZZ_SECONDS)

# Every unit test of the toolkit (not the viewer's) runs under memcheck: an
# invalid access or a definite or indirect leak fails it. Forked children
# (death tests, programs that end) are checked too; exec'd tools are not.
# somalloc=NONE also replaces an allocator that a program defines itself
# (the fuzz replay driver's).
VALGRIND_COMMAND := valgrind;--quiet;--error-exitcode=99;--leak-check=full;--show-leak-kinds=definite,indirect;--errors-for-leak-kinds=definite,indirect;--soname-synonyms=somalloc=NONE
VALGRIND_SKIPPED := ^(Viewer|TimeStamper)

test-valgrind: build-packages test-packages valgrind-packages
	@cmake -S . -B $(VALGRIND_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFIELD_VIEWER_BENCHMARKS=OFF \
	  "-DCMAKE_CROSSCOMPILING_EMULATOR=$(VALGRIND_COMMAND)" > /dev/null
	cmake --build $(VALGRIND_DIR) -j $(JOBS)
	ctest --test-dir $(VALGRIND_DIR) -L unit -E '$(VALGRIND_SKIPPED)' --output-on-failure -j $(JOBS)

fuzz-packages:
	@tools/ensure-packages $(FUZZ_PACKAGES)

valgrind-packages:
	@tools/ensure-packages $(VALGRIND_PACKAGES)

# --- Movie capture under ThreadSanitizer --------------------------------------
# The movie's compressing threads, checked for data races: its own build
# folder, the movie tests and the viewer's movie key.
TSAN_BUILD_DIR ?= build-tsan
TSAN_FLAGS := -fsanitize=thread -g -O1
TSAN_TESTS := QUICKTIME_MOVIE|ViewerFileKeys

.PHONY: test-tsan
test-tsan: build-packages test-packages
	@cmake -S . -B $(TSAN_BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS="$(TSAN_FLAGS)" -DCMAKE_C_FLAGS="$(TSAN_FLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DFIELD_VIEWER_BENCHMARKS=OFF > /dev/null
	cmake --build $(TSAN_BUILD_DIR) -j $(JOBS)
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan-suppressions.txt" \
	  ctest --test-dir $(TSAN_BUILD_DIR) --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)'
