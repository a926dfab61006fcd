# Tests of the radar kit's signal-processing half.
set(_qdx_math_tests ${CMAKE_CURRENT_LIST_DIR}/math)

# The public headers must compile as C11 on their own.
add_library(radar_kit_headers_c OBJECT ${_qdx_math_tests}/headers_c.c)
target_link_libraries(radar_kit_headers_c PRIVATE radar_kit)
sorvan_warnings(radar_kit_headers_c)

sorvan_add_gtest(radar_kit_math_tests
  SOURCES
    ${_qdx_math_tests}/error_memory_test.cpp
    ${_qdx_math_tests}/containers_test.cpp
    ${_qdx_math_tests}/linalg_test.cpp
    ${_qdx_math_tests}/spectrum_test.cpp
    ${_qdx_math_tests}/detection_test.cpp
    ${_qdx_math_tests}/presence_test.cpp
  LIBRARIES radar_kit
  TIMEOUT 60)
