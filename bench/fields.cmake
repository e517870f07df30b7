# Field arithmetic against plain loops over the same floats, and PNG files
# against libpng alone; the loops here get the same flags as the fields
# library.
add_executable(bench_fields bench_fields.cpp)
target_link_libraries(bench_fields PRIVATE fields PNG::PNG benchmark::benchmark)
# The same loop alignment as the fields library, for the floors' loops.
target_compile_options(bench_fields PRIVATE -falign-loops=32)
