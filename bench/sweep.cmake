# Headless runs of the heat example side by side, one per core, against one
# run alone on one core, and libjpeg alone doing the same; needs no display.
add_executable(bench_sweep bench_sweep.cpp)
target_link_libraries(bench_sweep PRIVATE common benchmark::benchmark JPEG::JPEG)
target_compile_definitions(bench_sweep PRIVATE HEAT_EXERCISE="$<TARGET_FILE:example_heat>")
add_dependencies(bench_sweep example_heat)
