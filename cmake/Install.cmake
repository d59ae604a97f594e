# What `cmake --install` lays out (a standard tree, GNUInstallDirs): the two programs,
# the sample schemes and default template, the launcher, the file types, icons, the
# AppStream metainfo, man pages, bash completion and the user guide. The programs find
# their shared files from their own folder (bin/ -> share/quentiva/), never through the
# source tree; a program run from the build folder finds them through a note the build
# writes beside it instead.

# Debian keeps a package's documents in share/doc/<package> (GNUInstallDirs would
# name the folder after the project, capitals and all), unless the builder chose one.
if("$CACHE{CMAKE_INSTALL_DOCDIR}" STREQUAL "")
  set(CMAKE_INSTALL_DOCDIR "share/doc/quentiva")
endif()
include(GNUInstallDirs)

# Shown in the metainfo and the package; the release date goes with PROJECT_VERSION.
set(QUENTIVA_HOMEPAGE "https://quentiva.github.io")
set(QUENTIVA_RELEASE_DATE "2026-12-18")
set(QUENTIVA_APPSTREAM_ID "io.github.quentiva.Quentiva")
set(QUENTIVA_MAINTAINER "The Quentiva developers <maintainers@quentiva.invalid>")
set(QUENTIVA_DIST_DIR ${PROJECT_SOURCE_DIR}/dist)
set(QUENTIVA_GUIDE_SOURCE_DIR ${PROJECT_SOURCE_DIR}/docs/guide)
set(QUENTIVA_GUIDE_BUILD_DIR ${PROJECT_BINARY_DIR}/docs/guide)

# The shared folders as the programs see them from bin/.
file(RELATIVE_PATH _dataFromBin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/quentiva)
file(RELATIVE_PATH _docFromBin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DOCDIR})
set_property(SOURCE ${PROJECT_SOURCE_DIR}/src/core/app/InstallFolders.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             QUENTIVA_DATA_FROM_BIN="${_dataFromBin}" QUENTIVA_DOC_FROM_BIN="${_docFromBin}")
# The guide as a help text names it: where the package puts it.
set(QUENTIVA_INSTALLED_GUIDE ${CMAKE_INSTALL_FULL_DOCDIR}/guide/index.html)
set(QUENTIVA_INSTALLED_EXAMPLES ${CMAKE_INSTALL_FULL_DATADIR}/quentiva/examples)

# --- programs and the build folder's note ---
set(_programs)
foreach(_program quentiva quentiva-gui)
  if(TARGET ${_program})
    list(APPEND _programs ${_program})
    install(TARGETS ${_program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    file(GENERATE OUTPUT $<TARGET_FILE_DIR:${_program}>/quentiva-build-folder.ini CONTENT
"; Written by the build: this program runs from a build folder.
[Folders]
Examples=${PROJECT_SOURCE_DIR}/examples/
DefaultTemplate=${PROJECT_SOURCE_DIR}/examples/DefaultTemplate_UK_VAT_20.qvt
UserGuide=${QUENTIVA_GUIDE_BUILD_DIR}/index.html
")
  endif()
endforeach()
# The help texts name the guide and the samples where the package puts them.
set(_helpDefinitions QUENTIVA_GUIDE="${QUENTIVA_INSTALLED_GUIDE}" QUENTIVA_EXAMPLES="${QUENTIVA_INSTALLED_EXAMPLES}/")
set_property(SOURCE ${PROJECT_SOURCE_DIR}/src/cli/HelpTexts.cpp APPEND PROPERTY COMPILE_DEFINITIONS ${_helpDefinitions})
if(TARGET quentiva_gui)
  set_property(SOURCE ${PROJECT_SOURCE_DIR}/src/gui/shell/Application.cpp TARGET_DIRECTORY quentiva_gui
               APPEND PROPERTY COMPILE_DEFINITIONS ${_helpDefinitions})
endif()

# --- sample schemes and the default template ---
install(FILES ${PROJECT_SOURCE_DIR}/examples/LeaseholdLetUnits.qvd ${PROJECT_SOURCE_DIR}/examples/TestData.qvd
              ${PROJECT_SOURCE_DIR}/examples/WorkedExample.qvd
        DESTINATION ${CMAKE_INSTALL_DATADIR}/quentiva/examples)
install(FILES ${PROJECT_SOURCE_DIR}/examples/DefaultTemplate_UK_VAT_20.qvt
        DESTINATION ${CMAKE_INSTALL_DATADIR}/quentiva/templates)

# --- launcher, file types, metainfo, completion ---
install(FILES ${QUENTIVA_DIST_DIR}/quentiva.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QUENTIVA_DIST_DIR}/quentiva.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
configure_file(${QUENTIVA_DIST_DIR}/quentiva.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/dist/${QUENTIVA_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/dist/${QUENTIVA_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${QUENTIVA_DIST_DIR}/quentiva.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME quentiva)
install(FILES ${QUENTIVA_DIST_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The package's change log, compressed as Debian keeps it.
execute_process(COMMAND date -u -R -d "${QUENTIVA_RELEASE_DATE}" OUTPUT_VARIABLE QUENTIVA_RELEASE_DATE_RFC2822
                OUTPUT_STRIP_TRAILING_WHITESPACE)
configure_file(${QUENTIVA_DIST_DIR}/changelog.in ${PROJECT_BINARY_DIR}/dist/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/dist/changelog.gz
                   COMMAND gzip -9nc ${PROJECT_BINARY_DIR}/dist/changelog > ${PROJECT_BINARY_DIR}/dist/changelog.gz
                   DEPENDS ${PROJECT_BINARY_DIR}/dist/changelog VERBATIM)
add_custom_target(quentiva_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/dist/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/dist/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Sanitizer and fuzzing builds are never installed: they skip drawing the icons,
# writing the man pages and the guide.
if(QUENTIVA_SANITIZE OR QUENTIVA_BUILD_FUZZ)
  return()
endif()

# --- icons: the SVG, and PNGs drawn from it at build time; the file types use them too ---
set(_svg ${PROJECT_SOURCE_DIR}/src/gui/shell/quentiva.svg)
set(_iconNames apps/quentiva mimetypes/application-x-quentiva-scheme mimetypes/application-x-quentiva-template)
foreach(_name IN LISTS _iconNames)
  get_filename_component(_folder ${_name} DIRECTORY)
  get_filename_component(_base ${_name} NAME)
  install(FILES ${_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/${_folder} RENAME ${_base}.svg)
endforeach()
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
  set(_pngs)
  foreach(_size 16 22 24 32 48 64 128 256)
    set(_png ${PROJECT_BINARY_DIR}/icons/${_size}x${_size}/quentiva.png)
    add_custom_command(OUTPUT ${_png}
                       COMMAND ${RSVG_CONVERT} --width ${_size} --height ${_size} --output ${_png} ${_svg}
                       DEPENDS ${_svg} COMMENT "Drawing the ${_size} px icon" VERBATIM)
    list(APPEND _pngs ${_png})
    foreach(_name IN LISTS _iconNames)
      get_filename_component(_folder ${_name} DIRECTORY)
      get_filename_component(_base ${_name} NAME)
      install(FILES ${_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/${_folder}
              RENAME ${_base}.png)
    endforeach()
  endforeach()
  add_custom_target(quentiva_icons ALL DEPENDS ${_pngs})
else()
  message(WARNING "rsvg-convert (librsvg2-bin) not found: the install tree gets the SVG icon only")
endif()

# --- man pages: help2man from the programs' own --help and --version ---
find_program(HELP2MAN help2man)
if(HELP2MAN)
  set(_pages)
  foreach(_program IN LISTS _programs)
    set(_page ${PROJECT_BINARY_DIR}/man/${_program}.1)
    set(_includes --include ${QUENTIVA_DIST_DIR}/${_program}.1.h2m)
    set(_steps)
    if(_program STREQUAL "quentiva")
      # Each command's own --help as a section of the page.
      set(_commands ${PROJECT_BINARY_DIR}/man/quentiva-commands.h2m)
      list(APPEND _includes --include ${_commands})
      set(_steps COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:quentiva> -DOUTPUT=${_commands}
                         -P ${PROJECT_SOURCE_DIR}/cmake/CommandHelpSection.cmake)
    endif()
    add_custom_command(OUTPUT ${_page}.gz
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
                       ${_steps}
                       COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
                               ${HELP2MAN} --no-info --no-discard-stderr ${_includes}
                               --output ${_page} $<TARGET_FILE:${_program}>
                       COMMAND gzip -9nf ${_page}
                       DEPENDS ${_program} ${QUENTIVA_DIST_DIR}/${_program}.1.h2m
                               ${PROJECT_SOURCE_DIR}/cmake/CommandHelpSection.cmake
                       COMMENT "Writing the ${_program}(1) man page" VERBATIM)
    list(APPEND _pages ${_page}.gz)
    install(FILES ${_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  add_custom_target(quentiva_man ALL DEPENDS ${_pages})
else()
  message(WARNING "help2man not found: the install tree gets no man pages")
endif()

# --- the user guide: Markdown to HTML with cmark, with the pictures it shows ---
find_program(CMARK cmark)
file(GLOB _guidePages CONFIGURE_DEPENDS ${QUENTIVA_GUIDE_SOURCE_DIR}/*.md)
if(CMARK AND _guidePages)
  file(GLOB _screenshots CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/screenshots/*.png)
  set(_html)
  foreach(_page IN LISTS _guidePages)
    get_filename_component(_stem ${_page} NAME_WE)
    list(APPEND _html ${QUENTIVA_GUIDE_BUILD_DIR}/${_stem}.html)
  endforeach()
  add_custom_command(OUTPUT ${_html}
                     COMMAND ${CMAKE_COMMAND} -DCMARK=${CMARK} -DSOURCE=${PROJECT_SOURCE_DIR}/docs
                             -DOUTPUT=${PROJECT_BINARY_DIR}/docs -P ${PROJECT_SOURCE_DIR}/cmake/RenderGuide.cmake
                     DEPENDS ${_guidePages} ${_screenshots} ${PROJECT_SOURCE_DIR}/cmake/RenderGuide.cmake
                             ${QUENTIVA_GUIDE_SOURCE_DIR}/guide.css
                     COMMENT "Writing the user guide as HTML" VERBATIM)
  add_custom_target(quentiva_guide ALL DEPENDS ${_html})
  install(DIRECTORY ${QUENTIVA_GUIDE_BUILD_DIR}/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/guide)
  install(DIRECTORY ${PROJECT_BINARY_DIR}/docs/screenshots/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/screenshots)
  # Registered with doc-base, so documentation browsers list it.
  configure_file(${QUENTIVA_DIST_DIR}/quentiva-guide.doc-base.in ${PROJECT_BINARY_DIR}/dist/quentiva-guide @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/dist/quentiva-guide DESTINATION ${CMAKE_INSTALL_DATADIR}/doc-base)
elseif(_guidePages)
  message(WARNING "cmark not found: the install tree gets no user guide")
endif()

# The install tree checked as the desktop reads it (tests/install).
if(QUENTIVA_BUILD_TESTS AND TARGET quentiva AND TARGET quentiva-gui AND RSVG_CONVERT AND HELP2MAN AND CMARK)
  add_test(NAME install_tree
           COMMAND ${PROJECT_SOURCE_DIR}/tests/install/install_tree_test.sh ${PROJECT_BINARY_DIR} ${PROJECT_VERSION})
  set_tests_properties(install_tree PROPERTIES TIMEOUT 300)
endif()
