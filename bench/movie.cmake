# Capture and movie writing against plain copies and libjpeg alone.
add_executable(bench_QUICKTIME_MOVIE bench_QUICKTIME_MOVIE.cpp)
target_link_libraries(bench_QUICKTIME_MOVIE PRIVATE movie JPEG::JPEG benchmark::benchmark)
