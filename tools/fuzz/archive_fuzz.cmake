# libFuzzer harness for the archive readers, built only by clang. For coverage-guided runs configure
# the whole build with -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link (see archive_fuzz.cpp).
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(archive_fuzz ${CMAKE_SOURCE_DIR}/tools/fuzz/archive_fuzz.cpp)
  target_compile_options(archive_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_options(archive_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_libraries(archive_fuzz PRIVATE tessaly_foundation)
endif()
