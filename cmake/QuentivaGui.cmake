# The desktop application (Qt 6 Widgets): the library of its windows (src/gui), the
# quentiva-gui program, its Qt Test programs (tests/gui) and its benchmark.
find_package(Qt6 REQUIRED COMPONENTS Widgets Charts PrintSupport)

add_subdirectory(${PROJECT_SOURCE_DIR}/src/gui ${PROJECT_BINARY_DIR}/src/gui)

if(QUENTIVA_BUILD_TESTS)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/gui ${PROJECT_BINARY_DIR}/tests/gui)
endif()

if(QUENTIVA_BUILD_BENCH)
  find_package(benchmark REQUIRED)
  add_executable(bench_gui ${PROJECT_SOURCE_DIR}/bench/bench_gui.cpp)
  target_link_libraries(bench_gui PRIVATE quentiva_gui quentiva_test_support benchmark::benchmark)
  set_target_properties(bench_gui PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
  quentiva_set_warnings(bench_gui)
endif()
