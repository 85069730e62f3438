# The fuzz targets and the sources each one exercises. Both builds take them from here: the test
# run (any compiler, with fuzz/standalone_driver.cpp as main) and scripts/fuzz.sh (clang's
# libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer).
set(DRAVO_FUZZ_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
set(DRAVO_FUZZ_TARGETS records_fuzz descriptor_fuzz profile_import_fuzz)
set(DRAVO_FUZZ_SOURCES_records_fuzz
  src/wheelbase/records.cpp src/wheelbase/record_json.cpp src/wheelbase/json_line.cpp src/shifter/shifter_records.cpp)
set(DRAVO_FUZZ_SOURCES_descriptor_fuzz src/device/hid/report_descriptor.cpp)
set(DRAVO_FUZZ_SOURCES_profile_import_fuzz
  src/profiles/profile_share.cpp src/profiles/profile_name.cpp src/profiles/base_settings.cpp
  src/wheelbase/records.cpp src/wheelbase/record_json.cpp src/wheelbase/json_line.cpp)

# Adds fuzz target `name` (its harness fuzz/<name>.cpp and the sources it exercises); further
# arguments are more sources, such as a main of its own.
function(dravo_add_fuzz_target name)
  set(sources ${DRAVO_FUZZ_ROOT}/fuzz/${name}.cpp)
  foreach(source ${DRAVO_FUZZ_SOURCES_${name}})
    list(APPEND sources ${DRAVO_FUZZ_ROOT}/${source})
  endforeach()
  add_executable(${name} ${sources} ${ARGN})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  target_include_directories(${name} PRIVATE ${DRAVO_FUZZ_ROOT}/src)
  target_link_libraries(${name} PRIVATE Qt6::Core nlohmann_json::nlohmann_json)
endfunction()
