# The tests' expected values for the Qt Test suites and the fuzz targets:
# tests/oracle.json, as it stands, in a header that tests/oracle.h reads. A
# change to the file configures the build again.
set(zorvel_oracle_json ${PROJECT_SOURCE_DIR}/tests/oracle.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${zorvel_oracle_json})
file(READ ${zorvel_oracle_json} ZORVEL_ORACLE_JSON)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/oracle/oracle_json.h @ONLY CONTENT [[
#pragma once
// Made by CMake from tests/oracle.json; edit that file.
inline constexpr char OracleFile[] = "tests/oracle.json";
inline constexpr char OracleJson[] = R"oracle(@ZORVEL_ORACLE_JSON@)oracle";
]])
add_library(zorvel_oracle INTERFACE)
target_include_directories(zorvel_oracle INTERFACE ${PROJECT_SOURCE_DIR}/tests
                                                   ${PROJECT_BINARY_DIR}/oracle)
