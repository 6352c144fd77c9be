# The engine's input on a private Xvfb: the test starts the input probe program (the programs' engine
# application) and drives it with xdotool; it looks at the X server through the probe harness's Xlib
# calls, so it links X11 and needs the probe built first.
if(TARGET platform_input_probe_test)
  find_package(X11 REQUIRED)
  target_link_libraries(platform_input_probe_test PRIVATE X11::X11)
  target_compile_definitions(platform_input_probe_test
                             PRIVATE TESSALY_INPUT_PROBE="$<TARGET_FILE:tessaly_input_probe>")
  add_dependencies(platform_input_probe_test tessaly_input_probe)
endif()
