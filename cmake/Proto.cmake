# tavri_add_proto_library(<target> PROTOS <files...> [LIBS <targets...>])
# Generates C++ for the given .proto files with the repository root as the single import root, so that every
# schema imports another as "folder/File.proto" and the generated headers are included the same way.
function(tavri_add_proto_library target)
  cmake_parse_arguments(ARG "" "" "PROTOS;LIBS" ${ARGN})
  set(out_dir ${PROJECT_BINARY_DIR}/generated)
  set(generated)
  foreach(proto ${ARG_PROTOS})
    get_filename_component(abs ${proto} ABSOLUTE)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${abs})
    string(REGEX REPLACE "\\.proto$" "" stem ${rel})
    set(outputs ${out_dir}/${stem}.pb.h ${out_dir}/${stem}.pb.cc)
    add_custom_command(
      OUTPUT ${outputs}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
      COMMAND protobuf::protoc --cpp_out=${out_dir} -I ${PROJECT_SOURCE_DIR} ${abs}
      DEPENDS ${abs} protobuf::protoc
      COMMENT "Generating C++ for ${rel}"
      VERBATIM)
    list(APPEND generated ${outputs})
  endforeach()
  add_library(${target} STATIC ${generated})
  # Generated code is not ours to fix.
  set_source_files_properties(${generated} PROPERTIES COMPILE_OPTIONS -w)
  target_include_directories(${target} PUBLIC ${out_dir} ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC protobuf::libprotobuf ${ARG_LIBS})
endfunction()
