# `cpack` (./run package): the install tree as a Debian package,
# quentiva_<version>_<arch>.deb in the build folder. Dependencies come from
# dpkg-shlibdeps; the desktop, MIME and icon caches are refreshed by Debian's own
# triggers, so the package has no maintainer scripts.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quentiva)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quentiva developers")
set(CPACK_PACKAGE_CONTACT "${QUENTIVA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "property development appraisal: residual, cashflow, funding")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Debug information holds the build's paths; the package carries none.
set(CPACK_STRIP_FILES ON)
set(CPACK_THREADS 2)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QUENTIVA_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Opening files and addresses and handing mail to the mail program go through xdg-utils.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The synopsis comes first on its own; CPack indents these lines and marks the
# empty one as a paragraph break.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Quentiva appraises one property development scheme. From the scheme's site,
units, sale lines, costs and loans it builds the monthly development cashflow,
funds it from debt and equity, and solves the residual appraisal: the profit a
site price leaves, or the site price that leaves a required profit. It gives
the IRR, NPV and discounted cashflow value, sensitivity tables of one or two
inputs with a heat map, printable reports (PDF, HTML, RTF, ODT), the cashflow
as a spreadsheet, the explanation of any figure and the comparison of two
schemes.

The package holds the desktop application (quentiva-gui), the command-line
tool for scripts and batch work (quentiva), sample schemes, a default
template, man pages and a user guide.")

if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  message(STATUS "Package: the help texts name ${CMAKE_INSTALL_PREFIX}; configure with "
                 "-DCMAKE_INSTALL_PREFIX=/usr for a package whose help names its own files")
endif()

include(CPack)
