# The demo's test also runs the bonus program on its demo script, copied from the build's data.
if(TARGET game_demo_test AND TARGET tessaly_extras)
  target_compile_definitions(game_demo_test PRIVATE TESSALY_EXTRAS_EXE="$<TARGET_FILE:tessaly_extras>")
  add_dependencies(game_demo_test tessaly_extras)
endif()
