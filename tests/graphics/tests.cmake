# The test-card test runs the tool, so the tool is built with it and its path is passed in.
if(TARGET graphics_testcard_test AND TARGET tessaly_testcard)
  add_dependencies(graphics_testcard_test tessaly_testcard)
  target_compile_definitions(graphics_testcard_test PRIVATE TESSALY_TESTCARD_EXE="$<TARGET_FILE:tessaly_testcard>")
endif()
# The display device's real-window test reads the window back through Xlib.
if(TARGET graphics_display_sdl_test)
  find_package(X11 REQUIRED)
  target_link_libraries(graphics_display_sdl_test PRIVATE X11::X11)
endif()
# The display demo's test runs the tool (headless against a golden PNG, and on a private Xvfb).
if(TARGET graphics_display_demo_test AND TARGET tessaly_display_demo)
  find_package(X11 REQUIRED)
  find_package(PNG REQUIRED)
  add_dependencies(graphics_display_demo_test tessaly_display_demo)
  target_compile_definitions(graphics_display_demo_test PRIVATE
    TESSALY_DISPLAY_DEMO_EXE="$<TARGET_FILE:tessaly_display_demo>")
  target_link_libraries(graphics_display_demo_test PRIVATE X11::X11 PNG::PNG)
endif()
