# What the resources of the Windows programs share: KorvuVersion.h, the
# project's version for the resource compiler, made once in
# KORVU_RESOURCE_DIR, where src/entry/win32 also makes the program icon
# Korvu.ico (its target korvu_pictures). A program's .rc defines its names
# and includes KorvuVersionInfo.rc (found in this folder) for its version
# information; korvu_program_resources(TARGET) gives the target both folders
# and builds the pictures first.
set(KORVU_RESOURCE_DIR ${PROJECT_BINARY_DIR}/resources)
file(CONFIGURE OUTPUT ${KORVU_RESOURCE_DIR}/KorvuVersion.h CONTENT
"#define KORVU_VERSION_MAJOR ${PROJECT_VERSION_MAJOR}
#define KORVU_VERSION_MINOR ${PROJECT_VERSION_MINOR}
#define KORVU_VERSION_TEXT \"${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}\"
")

function(korvu_program_resources target rc_file)
  target_include_directories(${target} PRIVATE ${KORVU_RESOURCE_DIR}
                             ${PROJECT_SOURCE_DIR}/cmake ${PROJECT_SOURCE_DIR}/src)
  set_source_files_properties(${rc_file} PROPERTIES OBJECT_DEPENDS
    "${KORVU_RESOURCE_DIR}/Korvu.ico;${KORVU_RESOURCE_DIR}/KorvuVersion.h;${PROJECT_SOURCE_DIR}/cmake/KorvuVersionInfo.rc;${PROJECT_SOURCE_DIR}/src/ui/win32/KorvuResources.h")
  add_dependencies(${target} korvu_pictures)
endfunction()
