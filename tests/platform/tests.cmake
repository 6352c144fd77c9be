# The SDL back end's own tests use its library; the event translation is fed made-up SDL events
# and so needs SDL's headers too (nothing else outside platform/sdl/ sees them).
if(TARGET platform_sdl_events_test)
  target_link_libraries(platform_sdl_events_test PRIVATE tessaly_platform_sdl PkgConfig::SDL2)
endif()
if(TARGET platform_sdl_instance_test)
  target_link_libraries(platform_sdl_instance_test PRIVATE tessaly_platform_sdl)
endif()
# The real-window tests look at the programs from outside through Xlib (only they link it) and
# start the probe program and both games, which they therefore need built first.
if(TARGET platform_sdl_window_test)
  find_package(X11 REQUIRED)
  target_link_libraries(platform_sdl_window_test PRIVATE X11::X11)
  target_compile_definitions(platform_sdl_window_test PRIVATE TESSALY_SDL_PROBE="$<TARGET_FILE:sdl_probe>")
  add_dependencies(platform_sdl_window_test sdl_probe tessaly tessaly_extras)
endif()
