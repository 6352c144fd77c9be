# Resource manager tests: the sound tests build their archives with the writer under tools/gca.
if(TARGET graphics_resource_manager_test AND TARGET tessaly_archive_writer)
  target_link_libraries(graphics_resource_manager_test PRIVATE tessaly_archive_writer)
endif()
