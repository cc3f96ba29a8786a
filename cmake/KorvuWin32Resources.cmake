# What the resources of the Windows programs share: KorvuVersion.h, the
# project's version (made by the top CMakeLists.txt in KORVU_GENERATED_DIR),
# the program icon Korvu.ico, which src/entry/win32 makes in
# KORVU_RESOURCE_DIR (its target korvu_pictures), and the application
# manifest PROGRAM.manifest that korvu_program_resources makes there for each
# program from cmake/KorvuProgram.manifest.in. A program's .rc defines its
# names, names its manifest and includes KorvuVersionInfo.rc (found in this
# folder) for its version information; korvu_program_resources(TARGET RC)
# gives the target these folders and builds the pictures first.
set(KORVU_RESOURCE_DIR ${PROJECT_BINARY_DIR}/resources)

#
# A program whose windows are laid out for the screen's dots per inch (they
# scale the layout tables themselves) is given DPI_AWARE; the others are left
# to the system's scaling, with GDI scaling for sharp text.
function(korvu_program_resources target rc_file)
  cmake_parse_arguments(PARSE_ARGV 2 KORVU "DPI_AWARE" "" "")
  if(KORVU_DPI_AWARE)
    set(KORVU_DPI_AWARENESS true)
    set(KORVU_GDI_SCALING false)
  else()
    set(KORVU_DPI_AWARENESS false)
    set(KORVU_GDI_SCALING true)
  endif()
  set(KORVU_MANIFEST_NAME ${target})
  set(KORVU_MANIFEST_FILE ${target}.exe)
  set(manifest ${KORVU_RESOURCE_DIR}/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/KorvuProgram.manifest.in ${manifest} @ONLY)
  target_include_directories(${target} PRIVATE ${KORVU_RESOURCE_DIR} ${KORVU_GENERATED_DIR}
                             ${PROJECT_SOURCE_DIR}/cmake ${PROJECT_SOURCE_DIR}/src)
  set_source_files_properties(${rc_file} PROPERTIES OBJECT_DEPENDS
    "${KORVU_RESOURCE_DIR}/Korvu.ico;${manifest};${KORVU_GENERATED_DIR}/KorvuVersion.h;${PROJECT_SOURCE_DIR}/cmake/KorvuVersionInfo.rc;${PROJECT_SOURCE_DIR}/src/ui/win32/KorvuResources.h")
  add_dependencies(${target} korvu_pictures)
endfunction()
