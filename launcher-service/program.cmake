# The program qkv-launcher-service: launcher_core plus the one-shot tasks.
add_executable(qkv-launcher-service app/main.cpp)
target_link_libraries(qkv-launcher-service PRIVATE launcher_core launcher_tasks)
sorvan_warnings(qkv-launcher-service)
# The toast helper lies beside the service program.
add_dependencies(qkv-launcher-service qkv-toast-helper)

add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/tests/blackbox ${CMAKE_CURRENT_BINARY_DIR}/blackbox-tests)
