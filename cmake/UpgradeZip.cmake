# Writes the upgrade package PLATE_WISE_<MM>_<NN>.zip of a configured and built tree: the
# "program" install component (executable and the files beside it) at the top of the zip.
#
#   cmake -DBUILD_DIR=<build tree> -DOUT_DIR=<folder> [-DVERSION=<major.minor>] -P UpgradeZip.cmake
#
# VERSION defaults to the tree's PLATEWISE_VERSION; it must match the compiled-in version, or the
# kiosk would offer itself the same package again and again.

if(NOT BUILD_DIR OR NOT OUT_DIR)
    message(FATAL_ERROR "usage: cmake -DBUILD_DIR=... -DOUT_DIR=... [-DVERSION=x.y] -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
get_filename_component(BUILD_DIR "${BUILD_DIR}" ABSOLUTE)
get_filename_component(OUT_DIR "${OUT_DIR}" ABSOLUTE)
if(NOT VERSION)
    load_cache("${BUILD_DIR}" READ_WITH_PREFIX CACHED_ PLATEWISE_VERSION)
    set(VERSION "${CACHED_PLATEWISE_VERSION}")
endif()
if(NOT VERSION MATCHES "^([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "version must be major.minor, got '${VERSION}'")
endif()
math(EXPR major "${CMAKE_MATCH_1}")
math(EXPR minor "${CMAKE_MATCH_2}")
if(major GREATER 99 OR minor GREATER 99)
    message(FATAL_ERROR "version parts must be 0..99, got '${VERSION}'")
endif()

# Two digits each, as the kiosk reads them back from fixed positions of the name.
string(LENGTH "${major}" len)
if(len LESS 2)
    set(major "0${major}")
endif()
string(LENGTH "${minor}" len)
if(len LESS 2)
    set(minor "0${minor}")
endif()
set(zip_name "PLATE_WISE_${major}_${minor}.zip")

set(stage "${OUT_DIR}/.upgrade-stage")
file(REMOVE_RECURSE "${stage}")
execute_process(
    COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --component program --prefix "${stage}"
        --strip
    OUTPUT_QUIET
    RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "installing the program files of ${BUILD_DIR} failed (${rc})")
endif()

set(app_dir "${stage}/opt/platewise")
if(NOT EXISTS "${app_dir}/PlateWise")
    message(FATAL_ERROR "no PlateWise executable in ${app_dir}")
endif()
if(EXISTS "${app_dir}/PlateWise.ini")
    message(FATAL_ERROR "the configuration must never travel in an upgrade package")
endif()
file(GLOB entries RELATIVE "${app_dir}" "${app_dir}/*")
list(SORT entries)

file(MAKE_DIRECTORY "${OUT_DIR}")
file(REMOVE "${OUT_DIR}/${zip_name}")
execute_process(
    COMMAND "${CMAKE_COMMAND}" -E tar cf "${OUT_DIR}/${zip_name}" --format=zip -- ${entries}
    WORKING_DIRECTORY "${app_dir}"
    RESULT_VARIABLE rc)
file(REMOVE_RECURSE "${stage}")
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "writing ${OUT_DIR}/${zip_name} failed (${rc})")
endif()
message(STATUS "upgrade package: ${OUT_DIR}/${zip_name}")
