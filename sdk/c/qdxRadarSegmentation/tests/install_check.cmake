# Installs the build tree into a fresh prefix, then builds the C program
# against it twice, through pkg-config with the system compiler and through
# the CMake package, and runs both.
# Variables: INSTALL_DIRS (build folders whose install rules run, separated
# by |), SOURCE_DIR, WORK_DIR, C_COMPILER.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

string(REPLACE "|" ";" dirs "${INSTALL_DIRS}")
foreach(dir ${dirs})
  run(${CMAKE_COMMAND} -DCMAKE_INSTALL_PREFIX=${prefix} -P ${dir}/cmake_install.cmake)
endforeach()
foreach(f include/qdx/radar_segmentation.h lib/libradar_segtrack.so
          lib/cmake/radar_segtrack/radar_segtrackConfig.cmake lib/pkgconfig/radar_segtrack.pc)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

# pkg-config and the system C compiler.
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
run(pkg-config --cflags --libs radar_segtrack)
string(STRIP "${last_output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${C_COMPILER} -std=c11 -Wall -Wextra -Wpedantic -Werror ${SOURCE_DIR}/c_interface.c
    ${flags} -Wl,-rpath,${prefix}/lib -o ${WORK_DIR}/consumer_pc)
run(${WORK_DIR}/consumer_pc)

# The CMake package.
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/consumer -B ${WORK_DIR}/consumer_build
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_C_COMPILER=${C_COMPILER}
    -DCMAKE_BUILD_RPATH=${prefix}/lib)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/consumer_build)
run(${WORK_DIR}/consumer_build/segtrack_consumer)
