# The stage demo's test runs the tool headless against a checked-in list of frame checksums, so the
# tool is built with it and its path is passed in.
if(TARGET graphics_stage_demo_test AND TARGET tessaly_stage_demo)
  find_package(X11 REQUIRED)
  find_package(PNG REQUIRED)
  add_dependencies(graphics_stage_demo_test tessaly_stage_demo)
  target_compile_definitions(graphics_stage_demo_test PRIVATE
    TESSALY_STAGE_DEMO_EXE="$<TARGET_FILE:tessaly_stage_demo>")
  target_link_libraries(graphics_stage_demo_test PRIVATE X11::X11 PNG::PNG)
endif()
