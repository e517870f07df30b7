// Field arithmetic and PNG files against their floors.
//
// Every elementwise operation and reduction of COLOR_FIELD_2D and FIELD_2D at
// 1000 by 1000 cells runs as "ours:<Case>" beside "floor:<Case>", a plain
// loop over the same floats (the arrays of fields made the same way, so that
// both sides meet the same memory layout) in the same order, compiled here
// with the same flags; a free operator's floor allocates its result as the
// operator must.
// PNG write and read of an 800 by 800 color field run beside libpng alone
// writing and reading the same 8-bit rows with the same settings. The goal
// counter on each "ours:" entry is the largest ratio of our time to the
// floor's that is acceptable.
#include "COLOR_FIELD_2D.h"
#include "FIELD_2D.h"
#include "quietStdout.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

namespace {

constexpr int side = 1000;
constexpr double arithmeticGoal = 1.1;
constexpr int pictureSide = 800;
constexpr double pngGoal = 1.05;

using Body = std::function<void(benchmark::State&)>;

void addCase(const std::string& name, double goal, Body ours, Body floor)
{
  benchmark::RegisterBenchmark(("ours:" + name).c_str(), [goal, ours](benchmark::State& state) {
    ours(state);
    state.counters["goal"] = goal;
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("floor:" + name).c_str(), floor)->Unit(benchmark::kMillisecond);
}

// A value the compiler cannot see through, so that neither side folds it.
// (A volatile, not DoNotOptimize: constant propagation into a copy of this
// function once turned DoNotOptimize's memory operand into an unset stack
// slot.)
[[gnu::noinline]] float opaque(float v)
{
  volatile float kept = v;
  return kept;
}

// Values in [-1, 1], none of them denormal, so that repeating an operation
// neither overflows nor slows down on tiny numbers.
std::vector<float> values(std::size_t n, unsigned seed)
{
  std::vector<float> v(n);
  unsigned state = seed * 2654435761u + 1;
  for (float& f : v) {
    state = state * 1103515245u + 12345u;
    f = static_cast<float>(static_cast<int>((state >> 8) % 2001) - 1000) / 1000.0f;
  }
  return v;
}

// Divisors that keep magnitudes where they are (-1, 1) and that take the
// guard's other branch (0, 1e-7).
std::vector<float> divisors(std::size_t n)
{
  const float choices[] = {1.0f, -1.0f, 0.0f, 1e-7f};
  std::vector<float> v(n);
  for (std::size_t i = 0; i < n; i++) v[i] = choices[(i * 7 + i / 5) % 4];
  return v;
}

float* floatsOf(COLOR_FIELD_2D& f) { return reinterpret_cast<float*>(f.data()); }
float* floatsOf(FIELD_2D& f) { return f.data(); }

template <typename Field>
Field fieldOf(int xRes, int yRes, const std::vector<float>& floats)
{
  Field f(xRes, yRes);
  std::copy(floats.begin(), floats.end(), floatsOf(f));
  return f;
}

template <typename Field>
constexpr int floatsPerCell = 1;
template <>
constexpr int floatsPerCell<COLOR_FIELD_2D> = 3;

// In place: ours runs `op` on a field; the floor runs `loop(float* a, n)`
// over the floats of a field made the same way.
template <typename Field>
void inPlaceCase(const std::string& name, std::function<void(Field&)> op,
                 std::function<void(float*, std::size_t)> loop)
{
  const std::size_t n = std::size_t(side) * side * floatsPerCell<Field>;
  const auto body = [n](std::function<void(Field&)> run) {
    return [n, run](benchmark::State& state) {
      Field a = fieldOf<Field>(side, side, values(n, 1));
      for (auto _ : state) {
        run(a);
        benchmark::ClobberMemory();
      }
    };
  };
  addCase(name, arithmeticGoal, body(op), body([loop, n](Field& a) { loop(floatsOf(a), n); }));
}

// With a second field b: ours runs `op(a, b)`, the floor `loop(a, b, n)`.
template <typename Field>
void withFieldCase(const std::string& name, const std::vector<float>& second,
                   std::function<void(Field&, const Field&)> op,
                   std::function<void(float*, const float*, std::size_t)> loop)
{
  const std::size_t n = std::size_t(side) * side * floatsPerCell<Field>;
  const auto body = [n, second](std::function<void(Field&, Field&)> run) {
    return [n, second, run](benchmark::State& state) {
      Field a = fieldOf<Field>(side, side, values(n, 1));
      Field b = fieldOf<Field>(side, side, second);
      for (auto _ : state) {
        run(a, b);
        benchmark::ClobberMemory();
      }
    };
  };
  addCase(name, arithmeticGoal, body(op),
          body([loop, n](Field& a, Field& b) { loop(floatsOf(a), floatsOf(b), n); }));
}

// A new field from one or two: ours returns it; the floor allocates the
// result, fills it with `loop(out, a, b, n)` and releases it.
template <typename Field>
void newFieldCase(const std::string& name, std::function<Field(const Field&, const Field&)> op,
                  std::function<void(float*, const float*, const float*, std::size_t)> loop)
{
  const std::size_t n = std::size_t(side) * side * floatsPerCell<Field>;
  const auto body = [n](std::function<void(Field&, Field&)> run) {
    return [n, run](benchmark::State& state) {
      Field a = fieldOf<Field>(side, side, values(n, 1));
      Field b = fieldOf<Field>(side, side, values(n, 2));
      for (auto _ : state) {
        run(a, b);
        benchmark::ClobberMemory();
      }
    };
  };
  addCase(name, arithmeticGoal, body([op](Field& a, Field& b) {
            Field result = op(a, b);
            benchmark::DoNotOptimize(result.data());
          }),
          body([loop, n](Field& a, Field& b) {
            float* out = new float[n];
            loop(out, floatsOf(a), floatsOf(b), n);
            benchmark::DoNotOptimize(out);
            delete[] out;
          }));
}

// A reduction: ours returns it; the floor computes it with `loop(a, n)`.
template <typename Field, typename Result, typename FloorResult>
void reductionCase(const std::string& name, std::function<Result(Field&)> op,
                   std::function<FloorResult(const float*, std::size_t)> loop)
{
  inPlaceCase<Field>(
    name, [op](Field& a) { benchmark::DoNotOptimize(op(a)); },
    [loop](float* a, std::size_t n) { benchmark::DoNotOptimize(loop(a, n)); });
}

// The per-channel results of a reduction over cells of K floats.
template <int K>
struct Channels {
  float c[K];
};

template <int K>
Channels<K> floorSum(const float* a, std::size_t n)
{
  Channels<K> total = {};
  for (std::size_t i = 0; i < n; i += K)
    for (int c = 0; c < K; c++) total.c[c] += a[i + c];
  return total;
}

// `better(candidate, sofar)` says when a float replaces the one kept.
template <int K, typename Better>
Channels<K> floorKeep(const float* a, std::size_t n, Better better)
{
  Channels<K> result;
  for (int c = 0; c < K; c++) result.c[c] = a[c];
  for (std::size_t i = 0; i < n; i += K)
    for (int c = 0; c < K; c++)
      if (better(a[i + c], result.c[c])) result.c[c] = a[i + c];
  return result;
}

template <int K>
Channels<K> floorMin(const float* a, std::size_t n)
{
  return floorKeep<K>(a, n, [](float c, float r) { return c < r; });
}

template <int K>
Channels<K> floorMax(const float* a, std::size_t n)
{
  return floorKeep<K>(a, n, [](float c, float r) { return c > r; });
}

// The operations whose input must be the same in every pass (the logarithm
// of a logarithm soon is NaN everywhere): the input is put back outside the
// timed part.
template <typename Field>
void refreshedCase(const std::string& name, std::function<void(Field&)> op,
                   std::function<void(float*, std::size_t)> loop)
{
  const std::size_t n = std::size_t(side) * side * floatsPerCell<Field>;
  const auto body = [n](std::function<void(Field&)> run) {
    return [n, run](benchmark::State& state) {
      const std::vector<float> input = values(n, 3);
      Field a(side, side);
      for (auto _ : state) {
        state.PauseTiming();
        std::copy(input.begin(), input.end(), floatsOf(a));
        state.ResumeTiming();
        run(a);
        benchmark::ClobberMemory();
      }
    };
  };
  addCase(name, arithmeticGoal, body(op), body([loop, n](Field& a) { loop(floatsOf(a), n); }));
}

template <typename Field>
void registerArithmetic(const std::string& prefix)
{
  constexpr int K = floatsPerCell<Field>;
  const std::size_t n = std::size_t(side) * side * K;
  const std::string size = std::to_string(side);
  using Loop = std::function<void(float*, std::size_t)>;
  using Loop2 = std::function<void(float*, const float*, std::size_t)>;
  using NewLoop = std::function<void(float*, const float*, const float*, std::size_t)>;

  // Copies.
  newFieldCase<Field>(
    prefix + "Copy" + size, [](const Field& a, const Field&) { return Field(a); },
    [](float* out, const float* a, const float*, std::size_t n) {
      for (std::size_t i = 0; i < n; i++) out[i] = a[i];
    });
  withFieldCase<Field>(
    prefix + "Assign" + size, values(n, 2), [](Field& a, const Field& b) { a = b; },
    [](float* a, const float* b, std::size_t n) {
      for (std::size_t i = 0; i < n; i++) a[i] = b[i];
    });

  // With a scalar, in place.
  inPlaceCase<Field>(
    prefix + "Clear" + size, [](Field& a) { a.clear(); }, Loop([](float* a, std::size_t n) {
      for (std::size_t i = 0; i < n; i++) a[i] = 0.0f;
    }));
  inPlaceCase<Field>(
    prefix + "AssignScalar" + size, [](Field& a) { a = opaque(0.25f); },
    Loop([](float* a, std::size_t n) {
      const float s = opaque(0.25f);
      for (std::size_t i = 0; i < n; i++) a[i] = s;
    }));
  inPlaceCase<Field>(
    prefix + "MulScalar" + size, [](Field& a) { a *= opaque(-1.0f); },
    Loop([](float* a, std::size_t n) {
      const float s = opaque(-1.0f);
      for (std::size_t i = 0; i < n; i++) a[i] *= s;
    }));
  inPlaceCase<Field>(
    prefix + "DivScalar" + size, [](Field& a) { a /= opaque(-1.0f); },
    Loop([](float* a, std::size_t n) {
      const float s = opaque(-1.0f);
      for (std::size_t i = 0; i < n; i++) a[i] /= s;
    }));
  inPlaceCase<Field>(
    prefix + "AddScalar" + size, [](Field& a) { a += opaque(0.5f); },
    Loop([](float* a, std::size_t n) {
      const float s = opaque(0.5f);
      for (std::size_t i = 0; i < n; i++) a[i] += s;
    }));
  inPlaceCase<Field>(
    prefix + "Abs" + size, [](Field& a) { a.abs(); }, Loop([](float* a, std::size_t n) {
      for (std::size_t i = 0; i < n; i++) a[i] = std::fabs(a[i]);
    }));
  refreshedCase<Field>(
    prefix + "Log" + size, [](Field& a) { a.log(opaque(10.0f)); },
    Loop([](float* a, std::size_t n) {
      const float r = 1.0f / std::log(opaque(10.0f));
      for (std::size_t i = 0; i < n; i++) a[i] = std::log(a[i]) * r;
    }));
  refreshedCase<Field>(
    prefix + "Normalize" + size, [](Field& a) { a.normalize(); }, Loop([](float* a, std::size_t n) {
      float lo = a[0];
      float hi = 0.0f;
      for (std::size_t i = 0; i < n; i++) {
        if (a[i] < lo) lo = a[i];
        if (a[i] > hi) hi = a[i];
      }
      const float scale = 1.0f / (hi - lo);
      for (std::size_t i = 0; i < n; i++) a[i] = (a[i] - lo) * scale;
    }));

  // With a second field, in place.
  withFieldCase<Field>(
    prefix + "AddField" + size, values(n, 2), [](Field& a, const Field& b) { a += b; },
    Loop2([](float* a, const float* b, std::size_t n) {
      for (std::size_t i = 0; i < n; i++) a[i] += b[i];
    }));
  withFieldCase<Field>(
    prefix + "SubField" + size, values(n, 2), [](Field& a, const Field& b) { a -= b; },
    Loop2([](float* a, const float* b, std::size_t n) {
      for (std::size_t i = 0; i < n; i++) a[i] -= b[i];
    }));
  withFieldCase<Field>(
    prefix + "MulField" + size, divisors(n), [](Field& a, const Field& b) { a *= b; },
    Loop2([](float* a, const float* b, std::size_t n) {
      for (std::size_t i = 0; i < n; i++) a[i] *= b[i];
    }));
  withFieldCase<Field>(
    prefix + "DivField" + size, divisors(n), [](Field& a, const Field& b) { a /= b; },
    Loop2([](float* a, const float* b, std::size_t n) {
      for (std::size_t i = 0; i < n; i++)
        a[i] = std::fabs(static_cast<double>(b[i])) > 1e-6 ? a[i] / b[i] : 0.0f;
    }));

  // The free operators, each giving a new field.
  newFieldCase<Field>(
    prefix + "Times" + size, [](const Field& a, const Field&) { return a * opaque(-1.0f); },
    NewLoop([](float* out, const float* a, const float*, std::size_t n) {
      const float s = opaque(-1.0f);
      for (std::size_t i = 0; i < n; i++) out[i] = a[i] * s;
    }));
  newFieldCase<Field>(
    prefix + "Over" + size, [](const Field& a, const Field&) { return a / opaque(-1.0f); },
    NewLoop([](float* out, const float* a, const float*, std::size_t n) {
      const float s = opaque(-1.0f);
      for (std::size_t i = 0; i < n; i++) out[i] = a[i] / s;
    }));
  newFieldCase<Field>(
    prefix + "PlusScalar" + size, [](const Field& a, const Field&) { return a + opaque(0.5f); },
    NewLoop([](float* out, const float* a, const float*, std::size_t n) {
      const float s = opaque(0.5f);
      for (std::size_t i = 0; i < n; i++) out[i] = a[i] + s;
    }));
  newFieldCase<Field>(
    prefix + "Plus" + size, [](const Field& a, const Field& b) { return a + b; },
    NewLoop([](float* out, const float* a, const float* b, std::size_t n) {
      for (std::size_t i = 0; i < n; i++) out[i] = a[i] + b[i];
    }));
  newFieldCase<Field>(
    prefix + "Minus" + size, [](const Field& a, const Field& b) { return a - b; },
    NewLoop([](float* out, const float* a, const float* b, std::size_t n) {
      for (std::size_t i = 0; i < n; i++) out[i] = a[i] - b[i];
    }));

  // Reductions, in index order on both sides.
  using Cell = decltype(std::declval<Field&>().sum());
  reductionCase<Field, Cell, Channels<K>>(
    prefix + "Sum" + size, [](Field& a) { return a.sum(); }, floorSum<K>);
  reductionCase<Field, Cell, Channels<K>>(
    prefix + "Min" + size, [](Field& a) { return a.min(); }, floorMin<K>);
  reductionCase<Field, Cell, Channels<K>>(
    prefix + "Max" + size, [](Field& a) { return a.max(); }, floorMax<K>);
}

// Standard output, where the field writers print their progress lines,
// goes to /dev/null while a PNG case runs (QUIET_STDOUT): the benchmark's
// own report is printed there too.
std::string scratchFile(const char* name)
{
  static const std::string folder = [] {
    char pattern[] = "/tmp/bench_fields_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) std::abort();
    return std::string(made);
  }();
  return folder + "/" + name;
}

COLOR_FIELD_2D picture()
{
  // Smooth ramps with fine detail, as a simulation shows.
  COLOR_FIELD_2D f(pictureSide, pictureSide);
  for (int y = 0; y < pictureSide; y++)
    for (int x = 0; x < pictureSide; x++)
      f(x, y) = VEC3F(x / float(pictureSide), y / float(pictureSide), ((x * y) % 256) / 255.0f);
  return f;
}

// The same bytes that writePNG hands libpng: rows top first, 8-bit RGB.
std::vector<unsigned char> pictureRows(const COLOR_FIELD_2D& f)
{
  std::vector<unsigned char> bytes(std::size_t(f.xRes()) * f.yRes() * 3);
  for (int y = 0; y < f.yRes(); y++)
    for (int x = 0; x < f.xRes(); x++) {
      const VEC3F& c = f(x, y);
      unsigned char* out = &bytes[(std::size_t(f.yRes() - 1 - y) * f.xRes() + x) * 3];
      const float components[3] = {c.x, c.y, c.z};
      for (int k = 0; k < 3; k++) {
        const float v = components[k] * 255.0f;
        out[k] = v <= 0 ? 0 : v >= 255 ? 255 : static_cast<unsigned char>(v);
      }
    }
  return bytes;
}

void libpngWrite(const std::string& name, const std::vector<unsigned char>& bytes, int width,
                 int height)
{
  std::FILE* file = std::fopen(name.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) std::abort();
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  std::vector<png_bytep> rows(height);
  for (int r = 0; r < height; r++)
    rows[r] = const_cast<png_bytep>(&bytes[std::size_t(r) * width * 3]);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

std::vector<unsigned char> libpngRead(const std::string& name)
{
  std::FILE* file = std::fopen(name.c_str(), "rb");
  unsigned char signature[8];
  if (std::fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8)) std::abort();
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) std::abort();
  png_init_io(png, file);
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  std::vector<unsigned char> bytes(rowBytes * height);
  std::vector<png_bytep> rows(height);
  for (png_uint_32 r = 0; r < height; r++) rows[r] = &bytes[r * rowBytes];
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return bytes;
}

void registerPng()
{
  const std::string size = std::to_string(pictureSide);
  addCase(
    "ColorFieldWritePng" + size, pngGoal,
    [](benchmark::State& state) {
      COLOR_FIELD_2D f = picture();
      const std::string name = scratchFile("ours.png");
      QUIET_STDOUT quiet;
      for (auto _ : state) f.writePNG(name);
    },
    [](benchmark::State& state) {
      const std::vector<unsigned char> bytes = pictureRows(picture());
      const std::string name = scratchFile("floor.png");
      for (auto _ : state) libpngWrite(name, bytes, pictureSide, pictureSide);
    });
  addCase(
    "ColorFieldReadPng" + size, pngGoal,
    [](benchmark::State& state) {
      const std::string name = scratchFile("read.png");
      libpngWrite(name, pictureRows(picture()), pictureSide, pictureSide);
      COLOR_FIELD_2D f;
      QUIET_STDOUT quiet;
      for (auto _ : state) {
        f.readPNG(name);
        benchmark::DoNotOptimize(f.data());
      }
    },
    [](benchmark::State& state) {
      const std::string name = scratchFile("read.png");
      libpngWrite(name, pictureRows(picture()), pictureSide, pictureSide);
      for (auto _ : state) {
        std::vector<unsigned char> bytes = libpngRead(name);
        benchmark::DoNotOptimize(bytes.data());
      }
    });
}

}

int main(int argc, char** argv)
{
  registerArithmetic<COLOR_FIELD_2D>("ColorField");
  registerArithmetic<FIELD_2D>("ScalarField");
  registerPng();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(std::filesystem::path(scratchFile("x")).parent_path());
  return 0;
}
