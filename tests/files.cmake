# Files replaced only when complete: the written-file pair itself, and the
# field writers on a full file system and killed part way.
add_unit_test(test_writtenFile test_writtenFile.cpp)
target_link_libraries(test_writtenFile PRIVATE common fields_files_support)
