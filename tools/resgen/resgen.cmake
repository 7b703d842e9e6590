# The stub's stored MessageTable and password dialog template, written at build
# time by quonda-resgen from src/resources/messages.inc and dialogs.inc.
# Included by both configurations: the native one builds the generator as a
# target (tools/resgen/CMakeLists.txt), the Windows one with the build
# machine's own compiler (src/ui/CMakeLists.txt). Each adds
# QUONDA_RESOURCE_SOURCE to its targets and QUONDA_GENERATED_DIR to their
# include path.
set(QUONDA_RESGEN_DIR ${CMAKE_SOURCE_DIR}/tools/resgen)
set(QUONDA_RESGEN_LIBRARY_SOURCES
    ${QUONDA_RESGEN_DIR}/decoded_data.cpp
    ${QUONDA_RESGEN_DIR}/dialog_template.cpp
    ${QUONDA_RESGEN_DIR}/generator.cpp
    ${QUONDA_RESGEN_DIR}/raw_deflate.cpp
    ${QUONDA_RESGEN_DIR}/source_writer.cpp)
set(QUONDA_RESGEN_TOOL_SOURCES
    ${QUONDA_RESGEN_DIR}/declared_resources.cpp
    ${QUONDA_RESGEN_DIR}/main.cpp)
# What the generator is compiled from besides its sources: the declared data
# and the headers it includes.
file(GLOB QUONDA_RESGEN_HEADERS CONFIGURE_DEPENDS ${QUONDA_RESGEN_DIR}/*.h)
set(QUONDA_RESOURCE_DATA
    ${CMAKE_SOURCE_DIR}/src/resources/messages.inc
    ${CMAKE_SOURCE_DIR}/src/resources/dialogs.inc
    ${CMAKE_SOURCE_DIR}/src/resources/message_table.h
    ${CMAKE_SOURCE_DIR}/src/base/stub_header.h
    ${CMAKE_SOURCE_DIR}/src/resources/control_ids.h
    ${QUONDA_RESGEN_HEADERS})

set(QUONDA_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(QUONDA_RESOURCE_HEADER ${QUONDA_GENERATED_DIR}/resources/message_data.h)
set(QUONDA_RESOURCE_SOURCE ${QUONDA_GENERATED_DIR}/resources/message_data.cpp)

# Runs the generator (a target name or a program's path) to write the header and
# the source. A refusal of the generator fails the build.
function(quonda_generate_resources generator)
  add_custom_command(
    OUTPUT ${QUONDA_RESOURCE_HEADER} ${QUONDA_RESOURCE_SOURCE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUONDA_GENERATED_DIR}/resources
    COMMAND ${generator} ${QUONDA_RESOURCE_HEADER} ${QUONDA_RESOURCE_SOURCE}
    DEPENDS ${generator} ${QUONDA_RESOURCE_DATA}
    COMMENT "Storing the MessageTable and the dialog templates"
    VERBATIM)
endfunction()
