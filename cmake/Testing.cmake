# tavri_add_test(<name> LABEL <label> SOURCES <files...> LIBS <targets...>)
# Adds one GoogleTest executable and registers its tests with CTest under one label.
include(GoogleTest)

function(tavri_add_test name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    TAVRI_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TAVRI_SHARED_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/../shared/testdata")
  gtest_discover_tests(${name}
    PROPERTIES LABELS ${ARG_LABEL}
    DISCOVERY_TIMEOUT 60)
endfunction()
