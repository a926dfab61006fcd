# Checks that the shared library exports exactly the public functions.
execute_process(COMMAND nm -D --defined-only ${LIBRARY} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
set(expected
  qdx_segmentation_config_get_defaults qdx_segmentation_create qdx_segmentation_run
  qdx_segmentation_destroy qdx_paramestimation_create qdx_paramestimation_run
  qdx_paramestimation_destroy qdx_tracker_create qdx_tracker_run qdx_tracker_destroy
  qdx_pdaf_create qdx_pdaf_run qdx_pdaf_destroy qdx_track_vector_create
  qdx_track_vector_destroy qdx_track_clear qdx_track_destroy qdx_vitalprocess_create
  qdx_vitalprocess_run qdx_vitalprocess_destroy)
string(REGEX MATCHALL "[0-9a-f]+ T [A-Za-z_0-9]+" lines "${out}")
set(found)
foreach(line ${lines})
  string(REGEX REPLACE ".* T " "" name "${line}")
  if(NOT name MATCHES "^_(init|fini)$")
    list(APPEND found ${name})
  endif()
endforeach()
list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "exported: ${found}\nexpected: ${expected}")
endif()
