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

target_link_libraries(quentiva PRIVATE quentiva_render)
target_compile_definitions(quentiva PRIVATE QUENTIVA_RENDER=1)
