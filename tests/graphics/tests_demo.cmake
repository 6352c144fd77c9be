# The sprite demo's test runs the tool (headless against a checked-in list of frame checksums, and
# on a private Xvfb), so the tool is built with it and its path is passed in.
if(TARGET graphics_sprite_demo_test AND TARGET tessaly_sprite_demo)
  find_package(X11 REQUIRED)
  find_package(PNG REQUIRED)
  add_dependencies(graphics_sprite_demo_test tessaly_sprite_demo)
  target_compile_definitions(graphics_sprite_demo_test PRIVATE
    TESSALY_SPRITE_DEMO_EXE="$<TARGET_FILE:tessaly_sprite_demo>")
  target_link_libraries(graphics_sprite_demo_test PRIVATE X11::X11 PNG::PNG)
endif()
