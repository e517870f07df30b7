# Files replaced only when complete, against the same writers writing
# through a link (no temporary, no flush to the disk, no rename).
add_executable(bench_written_files bench_written_files.cpp)
target_link_libraries(bench_written_files PRIVATE fields benchmark::benchmark)
