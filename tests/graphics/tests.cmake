# The test-card test runs the tool, so the tool is built with it and its path is passed in.
if(TARGET graphics_testcard_test AND TARGET tessaly_testcard)
  add_dependencies(graphics_testcard_test tessaly_testcard)
  target_compile_definitions(graphics_testcard_test PRIVATE TESSALY_TESTCARD_EXE="$<TARGET_FILE:tessaly_testcard>")
endif()
