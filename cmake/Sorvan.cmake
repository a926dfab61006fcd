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

# Fuzz targets (SORVAN_FUZZ, clang only) link libFuzzer. The code they
# exercise needs the fuzzer's coverage instrumentation: each fuzz folder names
# its libraries with sorvan_fuzz_coverage. The rest of the build (the
# simulated boards' arithmetic, the tracker, the tests) goes without it, so
# that the sanitizer suite built alongside runs at the sanitizers' speed; the
# instrumentation costs the simulated boards twice their run time. Programs
# that do not link libFuzzer take the sanitizer runtime's empty hooks.
if(SORVAN_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "SORVAN_FUZZ needs clang (libFuzzer), not ${CMAKE_CXX_COMPILER_ID}")
endif()

# sorvan_fuzz_coverage(<target>...): coverage instrumentation for the targets'
# own sources when the build holds the fuzz targets.
function(sorvan_fuzz_coverage)
  if(SORVAN_FUZZ)
    foreach(target ${ARGN})
      target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    endforeach()
  endif()
endfunction()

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

# Precompiled headers: the Qt, standard and GoogleTest headers that most
# sources of a target include are parsed once per target rather than once per
# source, which is most of a compile for the small sources of the plug-in and
# the tests. Only targets with several sources take them (a header compiled for
# one source saves nothing). SORVAN_PCH=OFF checks that every source includes
# what it uses.
option(SORVAN_PCH "Precompiled headers for targets with several sources" ON)
set(SORVAN_PCH_STD <algorithm> <atomic> <chrono> <cmath> <cstdint> <cstring> <functional>
    <map> <memory> <mutex> <string> <vector>)
set(SORVAN_PCH_QT <QByteArray> <QDateTime> <QDebug> <QDir> <QFile> <QFileInfo> <QHash>
    <QJsonArray> <QJsonDocument> <QJsonObject> <QJsonValue> <QList> <QMap> <QMutex>
    <QMutexLocker> <QObject> <QPointer> <QSet> <QString> <QStringList> <QThread> <QTimer>
    <QVariant> <QVector>)
set(SORVAN_PCH_QUICK <QQmlEngine> <QQuickItem>)
set(SORVAN_PCH_GTEST <gmock/gmock.h> <gtest/gtest.h>)

# sorvan_precompiled_headers(<target> <STD|QT|QUICK|GTEST>...): the named
# header sets, for the target's C++ sources.
function(sorvan_precompiled_headers target)
  if(NOT SORVAN_PCH)
    return()
  endif()
  set(headers)
  foreach(set ${ARGN})
    foreach(header ${SORVAN_PCH_${set}})
      list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
    endforeach()
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
  # Sources with options of their own (instruction sets, floating-point
  # rules) cannot use a header compiled without them: at the end of the
  # folder, once every source and its options are known, they go without.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _sorvan_pch_skip_own_options [[${target}]])")
endfunction()

function(_sorvan_pch_skip_own_options target)
  get_target_property(sources ${target} SOURCES)
  foreach(source ${sources})
    foreach(property COMPILE_OPTIONS COMPILE_FLAGS COMPILE_DEFINITIONS)
      get_source_file_property(value ${source} TARGET_DIRECTORY ${target} ${property})
      if(value)
        set_source_files_properties(${source} TARGET_DIRECTORY ${target}
                                    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endforeach()
  endforeach()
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
  # The Qt tests' header costs about what six of their sources save (they
  # spend their time in the plug-in's own headers and in code generation).
  list(FILTER T_SOURCES INCLUDE REGEX "\\.cpp$")
  list(LENGTH T_SOURCES source_count)
  if(T_QT AND source_count GREATER_EQUAL 6)
    sorvan_precompiled_headers(${name} STD QT GTEST)
  elseif(NOT T_QT AND source_count GREATER_EQUAL 3)
    sorvan_precompiled_headers(${name} STD GTEST)
  endif()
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
  # What the programs keep in the user's state folder stays in the build tree.
  list(APPEND props ENVIRONMENT "XDG_STATE_HOME=${CMAKE_BINARY_DIR}/test-state")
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
