# sorvan_host_module(<target>): a module library that the framework loads:
# it sees the host's public headers and lands in the plug-in folder of the
# run tree (bin/framework/plugins), with an RPATH that finds bin/../lib.
function(sorvan_host_module target)
  target_link_libraries(${target} PRIVATE Sorvan::HostApi)
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${SORVAN_PLUGIN_DIR}
    BUILD_RPATH "$ORIGIN;$ORIGIN/../../../lib"
    INSTALL_RPATH "$ORIGIN;$ORIGIN/../../../lib")
  install(TARGETS ${target} LIBRARY DESTINATION bin/framework/plugins)
endfunction()
