# tavri_add_qt_test(<name> LABEL <label> SOURCES <files...> LIBS <targets...>)
# As tavri_add_test, but main() creates a QCoreApplication first, for tests of code that runs on Qt's event loop.
function(tavri_add_qt_test name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} tavri_qt_test_main GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    TAVRI_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TAVRI_SHARED_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/../shared/testdata")
  gtest_discover_tests(${name}
    PROPERTIES LABELS ${ARG_LABEL}
    DISCOVERY_TIMEOUT 60)
endfunction()
