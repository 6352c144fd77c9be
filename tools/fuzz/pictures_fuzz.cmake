# libFuzzer harness over picture loading through the built-in filters (BMP, raw ARGB, PNG, JPEG),
# built only by clang, and the program that writes its seed corpus. Build and run commands are at
# the top of pictures_fuzz.cpp.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(pictures_fuzz ${CMAKE_SOURCE_DIR}/tools/fuzz/pictures_fuzz.cpp)
  target_compile_options(pictures_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_options(pictures_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_libraries(pictures_fuzz PRIVATE tessaly_foundation)
  add_executable(pictures_fuzz_seeds ${CMAKE_SOURCE_DIR}/tools/fuzz/pictures_fuzz_seeds_main.cpp)
  target_link_libraries(pictures_fuzz_seeds PRIVATE tessaly_foundation)
endif()
