# The Windows program's resources, made from the project's version and the
# copyright line of LICENSE: ZORVEL_WINDOWS_RC is the resource script.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE ZORVEL_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright \\(c\\) [0-9]+ " "" ZORVEL_PUBLISHER "${ZORVEL_COPYRIGHT}")
set(ZORVEL_WINDOWS_DIR ${CMAKE_CURRENT_LIST_DIR})
set(ZORVEL_MANIFEST ${PROJECT_BINARY_DIR}/packaging/windows/zorvel.manifest)
set(ZORVEL_WINDOWS_RC ${PROJECT_BINARY_DIR}/packaging/windows/zorvel.rc)
configure_file(${ZORVEL_WINDOWS_DIR}/zorvel.manifest.in ${ZORVEL_MANIFEST} @ONLY)
configure_file(${ZORVEL_WINDOWS_DIR}/zorvel.rc.in ${ZORVEL_WINDOWS_RC} @ONLY)
# Where the program as shipped goes (packaging/windows/CMakeLists.txt).
set(ZORVEL_DIST_DIR ${PROJECT_BINARY_DIR}/dist CACHE PATH "Where the Windows artefacts go")
