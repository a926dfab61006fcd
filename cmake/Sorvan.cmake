# Build helpers shared by every component.

# Adds a component folder when SORVAN_COMPONENTS selects it; a selected
# component whose folder is missing fails the configure.
macro(sorvan_component name dir)
  if(SORVAN_COMPONENTS STREQUAL "all" OR "${name}" IN_LIST SORVAN_COMPONENTS)
    add_subdirectory(${dir})
  endif()
endmacro()

if(SORVAN_SANITIZE)
  set(_sorvan_san -fsanitize=address,undefined -fno-omit-frame-pointer
                  -fno-sanitize-recover=undefined)
  add_compile_options(${_sorvan_san})
  add_link_options(${_sorvan_san})
endif()

# Warnings for the project's own targets (not for third-party code).
function(sorvan_warnings target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic>
    $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra -Wpedantic>)
  if(SORVAN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # Log records carry file, line and function in every build type.
  target_compile_definitions(${target} PRIVATE QT_MESSAGELOGCONTEXT)
endfunction()

find_package(GTest REQUIRED)

# sorvan_add_gtest(<name> SOURCES ... [LIBRARIES ...] [QT] [TIMEOUT s]
#                  [RESOURCE_LOCK lock] [PROPERTIES ...])
# One GoogleTest executable; each test case becomes a CTest entry.
# QT: the tests run on the offscreen platform with the software Quick backend.
function(sorvan_add_gtest name)
  cmake_parse_arguments(T "QT" "TIMEOUT;RESOURCE_LOCK" "SOURCES;LIBRARIES;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  sorvan_warnings(${name})
  if(T_QT)
    target_link_libraries(${name} PRIVATE ${T_LIBRARIES} sorvan_qt_test_main)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBRARIES} GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # The program's name labels its tests (scripts/stress-tests selects by it).
  set(props TIMEOUT ${T_TIMEOUT} LABELS ${name})
  if(T_QT)
    # CTest runs (and lists) these tests through `cmake -E env`, so every Qt
    # test gets the offscreen platform and the software Quick backend.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
      "${CMAKE_COMMAND};-E;env;QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software")
  endif()
  if(T_RESOURCE_LOCK)
    list(APPEND props RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
  list(APPEND props ${T_PROPERTIES})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()
