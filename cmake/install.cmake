# `cmake --install` puts the rope's headers and libraries, and a package config, under the
# prefix, so that another project can
#   find_package(ropebench CONFIG REQUIRED)
#   target_link_libraries(app PRIVATE ropebench::rope)
# The rope's public headers include its internal/ ones and those of the two libraries it
# builds on (memory, io), so all three folders of headers go along.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ropebench_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/ropebench)
foreach(part IN ITEMS io memory rope)
  set_target_properties(ropebench_${part} PROPERTIES EXPORT_NAME ${part})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/${part} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
          FILES_MATCHING PATTERN "*.h")
endforeach()
install(TARGETS ropebench_io ropebench_memory ropebench_rope EXPORT ropebench_targets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT ropebench_targets NAMESPACE ropebench:: DESTINATION ${ropebench_package_dir}
        FILE ropebenchTargets.cmake)

file(WRITE ${PROJECT_BINARY_DIR}/package/ropebenchConfig.cmake.in [[
@PACKAGE_INIT@
include(CMakeFindDependencyMacro)
find_dependency(Threads)
include("${CMAKE_CURRENT_LIST_DIR}/ropebenchTargets.cmake")
check_required_components(ropebench)
]])
configure_package_config_file(${PROJECT_BINARY_DIR}/package/ropebenchConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/package/ropebenchConfig.cmake
                              INSTALL_DESTINATION ${ropebench_package_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/ropebenchConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/ropebenchConfig.cmake
              ${PROJECT_BINARY_DIR}/package/ropebenchConfigVersion.cmake
        DESTINATION ${ropebench_package_dir})
