# The SDL back end's input devices on a private Xvfb: the test reaches the SDL back end itself
# (full screen) and starts the X server through the probe's Xlib harness.
if(TARGET platform_sdl_input_test)
  find_package(X11 REQUIRED)
  target_link_libraries(platform_sdl_input_test PRIVATE tessaly_platform_sdl PkgConfig::SDL2 X11::X11)
endif()
