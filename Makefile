# The two set-up commands:
#   make run    install what is missing, build, start the viewer
#   make test   install what is missing, build, run every test
MAKEFLAGS += --no-print-directory
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# Debian packages that building needs, and those that the tests add (the
# virtual X server, input driving, and the independent decoders).
BUILD_PACKAGES := cmake make g++ pkg-config libpng-dev libjpeg62-turbo-dev \
  liblapack-dev freeglut3-dev libglu1-mesa-dev libgl-dev libgtest-dev libgmock-dev \
  libbenchmark-dev
TEST_PACKAGES := xvfb xauth xdotool x11-utils libgl1-mesa-dri ffmpeg imagemagick \
  python3 python3-pil python3-numpy

.PHONY: run test build configure build-packages test-packages clean

run: build-packages build
	@if [ -z "$$DISPLAY" ]; then \
	  echo "make run: no X display: DISPLAY is not set (start it from a desktop session, or set DISPLAY)"; \
	  exit 1; \
	fi
	./$(BUILD_DIR)/field_viewer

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
