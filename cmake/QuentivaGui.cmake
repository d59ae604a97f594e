# The desktop application (Qt 6 Widgets): the library of its windows and the
# quentiva-gui program (src/gui). Its tests are defined in tests/gui, its benchmark in bench/.
find_package(Qt6 REQUIRED COMPONENTS Widgets Charts PrintSupport)

add_subdirectory(${PROJECT_SOURCE_DIR}/src/gui ${PROJECT_BINARY_DIR}/src/gui)
