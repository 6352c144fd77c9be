# The SDL sound output with SDL's disk audio driver, which the test selects itself: no sound card
# needed; the mixed output lands in a file the test reads back. The source stays outside the
# *_test.cpp glob, whose programs run on the headless back end.
if(TARGET tessaly_platform)
  add_executable(platform_sdl_audio_test ${CMAKE_CURRENT_LIST_DIR}/sdl/sdl_audio_probe.cpp)
  target_link_libraries(platform_sdl_audio_test PRIVATE tessaly_platform GTest::gtest GTest::gtest_main)
  gtest_discover_tests(platform_sdl_audio_test DISCOVERY_MODE PRE_TEST)
endif()
