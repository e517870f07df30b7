# The files of both field classes, checked against images made and decoded
# by ImageMagick and Pillow.

# The real ImageMagick: another convert may come first on PATH.
find_program(IMAGEMAGICK_CONVERT NAMES convert-im6.q16 convert PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT IMAGEMAGICK_CONVERT)
  find_program(IMAGEMAGICK_CONVERT NAMES convert)
endif()
expect_test_tool(IMAGEMAGICK_CONVERT convert)
find_package(ZLIB REQUIRED)

add_library(fields_files_support STATIC fields_files_support.cpp)
target_link_libraries(fields_files_support PUBLIC test_support)
target_compile_definitions(fields_files_support PRIVATE
  SYSTEM_PYTHON3="${SYSTEM_PYTHON3}"
  IMAGEMAGICK_CONVERT="${IMAGEMAGICK_CONVERT}"
  FIELDS_IMAGE_TOOL="${CMAKE_CURRENT_SOURCE_DIR}/fields_image_tool.py")

foreach(name test_field_images test_COLOR_FIELD_2D_files test_FIELD_2D_files)
  add_unit_test(${name} ${name}.cpp)
  target_link_libraries(${name} PRIVATE fields fields_files_support ZLIB::ZLIB)
endforeach()

# Every writer of both classes against files that cannot be made or written.
add_unit_test(test_field_writers test_field_writers.cpp)
target_link_libraries(test_field_writers PRIVATE fields fields_files_support)
