# The program qkv-launcher-service: launcher_core plus, when configured, the
# one-shot tasks.
add_executable(qkv-launcher-service app/main.cpp)
target_link_libraries(qkv-launcher-service PRIVATE launcher_core)
if(TARGET launcher_tasks AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/tasks/include/launcher_tasks/one_shot.h)
  target_link_libraries(qkv-launcher-service PRIVATE launcher_tasks)
  target_compile_definitions(qkv-launcher-service PRIVATE LAUNCHER_HAVE_TASKS)
endif()
sorvan_warnings(qkv-launcher-service)

if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/tests/blackbox/CMakeLists.txt)
  add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/tests/blackbox ${CMAKE_CURRENT_BINARY_DIR}/blackbox-tests)
endif()
