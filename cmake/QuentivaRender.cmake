# The render layer: Qt without windows (chart images, report documents as PDF, RTF
# and ODT). The quentiva command and the desktop link it; the command then offers the
# document outputs (QUENTIVA_RENDER). Qt Charts draws with graphics widgets, so the
# layer needs Qt Widgets too, on the offscreen platform when there is no display.
find_package(Qt6 REQUIRED COMPONENTS Gui Widgets Charts)
# The OpenDocument package is unpacked and packed again to mend what Qt writes.
find_package(ZLIB REQUIRED)

file(GLOB QUENTIVA_RENDER_SOURCES CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/src/render/*.cpp ${PROJECT_SOURCE_DIR}/src/render/*.h)
add_library(quentiva_render STATIC ${QUENTIVA_RENDER_SOURCES})
target_include_directories(quentiva_render PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(quentiva_render PUBLIC quentiva_core Qt6::Gui Qt6::Widgets Qt6::Charts ZLIB::ZLIB)
target_compile_definitions(quentiva_render PUBLIC QT_NO_KEYWORDS)
quentiva_set_warnings(quentiva_render)

if(TARGET quentiva)
  target_link_libraries(quentiva PRIVATE quentiva_render)
  target_compile_definitions(quentiva PRIVATE QUENTIVA_RENDER=1)
endif()

if(QUENTIVA_BUILD_BENCH)
  find_package(benchmark REQUIRED)
  add_executable(bench_documents ${PROJECT_SOURCE_DIR}/bench/bench_documents.cpp)
  target_link_libraries(bench_documents PRIVATE quentiva_render quentiva_test_support benchmark::benchmark)
  set_target_properties(bench_documents PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
  quentiva_set_warnings(bench_documents)
endif()

# Its tests run on the offscreen platform with their own main (a QApplication first).
if(QUENTIVA_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  file(GLOB_RECURSE QUENTIVA_RENDER_TESTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/render/*_test.cpp)
  add_executable(test_render ${QUENTIVA_RENDER_TESTS} ${PROJECT_SOURCE_DIR}/tests/render/RenderTestMain.cpp)
  target_link_libraries(test_render PRIVATE quentiva_render quentiva_test_support GTest::gtest GTest::gmock)
  target_compile_definitions(test_render PRIVATE
    QUENTIVA_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples"
    QUENTIVA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(TARGET quentiva)
    add_dependencies(test_render quentiva)
    target_compile_definitions(test_render PRIVATE QUENTIVA_CLI_PATH="$<TARGET_FILE:quentiva>")
  endif()
  if(TARGET test_cli)
    target_compile_definitions(test_cli PRIVATE QUENTIVA_RENDER=1)
  endif()
  quentiva_set_warnings(test_render)
  gtest_discover_tests(test_render DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 600 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
