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
