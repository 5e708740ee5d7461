# The Release build's last steps of speed: link-time optimisation, and
# optimisation guided by a profile of the search that the build makes itself.
#
# Before the engine library is compiled, a copy of it is built with counters
# in a folder of its own (profile-build), velmo_bench runs it over its
# positions and its speed-test loops, and the counts it leaves in `profile`
# steer the real build's inlining, layout and branches. The library's objects
# carry both the link-time form and plain code: the program and velmo_bench
# are linked with link-time optimisation, the tests link the plain code (the
# same compiled functions, without the whole-program pass each link would
# otherwise repeat). Results never depend on it: only the speed does.
#
# It is on for g++ Release builds, native or cross with an emulator that runs
# the training (the Windows build runs it under wine); sanitizer and fuzzing
# builds, and cross builds without an emulator, stay plain, and
# VELMO_OPTIMISE=OFF turns it off.
option(VELMO_OPTIMISE "Release build with link-time and profile-guided optimisation (g++)" ON)
# What the tests link with: the plain code of the library's objects.
set(VELMO_PLAIN_LINK "")
# Set only on the instrumented copy: the folder its counters go to.
set(VELMO_PROFILE_GENERATE "" CACHE PATH "Internal: build with profile counters writing to this folder")
mark_as_advanced(VELMO_PROFILE_GENERATE)

# The options a counting copy and the real build compile the library with,
# so that each function's counts match it. The prefix makes the counters'
# file names relative to the build folder, the same in both.
if(VELMO_PROFILE_GENERATE)
  target_compile_options(velmo_core PRIVATE -fprofile-generate=${VELMO_PROFILE_GENERATE}
                         -fprofile-prefix-path=${CMAKE_BINARY_DIR} -fprofile-update=prefer-atomic)
  target_link_options(velmo_core INTERFACE -fprofile-generate=${VELMO_PROFILE_GENERATE})
  return()
endif()

if(NOT VELMO_OPTIMISE OR NOT CMAKE_BUILD_TYPE STREQUAL "Release"
   OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
   OR (CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
   OR VELMO_SANITIZE OR VELMO_TSAN OR VELMO_FUZZ)
  return()
endif()

set(VELMO_PROFILE_DIR ${CMAKE_BINARY_DIR}/profile)
set(VELMO_PROFILE_BUILD ${CMAKE_BINARY_DIR}/profile-build)
set(VELMO_PROFILE_STAMP ${VELMO_PROFILE_DIR}/made)
# The training runs: every bench position to its depth, on one thread and on
# two (the shared search's own code), and the two speed tests' loops (the
# move-text path and the leaf scoring).
# A cross build's counting copy is built with the same toolchain and run by
# its emulator.
set(VELMO_PROFILE_BENCH ${CMAKE_CROSSCOMPILING_EMULATOR}
    ${VELMO_PROFILE_BUILD}/velmo_bench${CMAKE_EXECUTABLE_SUFFIX})
set(VELMO_PROFILE_TOOLCHAIN -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER})
if(CMAKE_TOOLCHAIN_FILE)
  set(VELMO_PROFILE_TOOLCHAIN -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE})
endif()
cmake_host_system_information(RESULT VELMO_PROFILE_JOBS QUERY NUMBER_OF_LOGICAL_CORES)
file(GLOB VELMO_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.h)
add_custom_command(
  OUTPUT ${VELMO_PROFILE_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${VELMO_PROFILE_DIR}
  COMMAND ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR} -B ${VELMO_PROFILE_BUILD}
          -DCMAKE_BUILD_TYPE=Release ${VELMO_PROFILE_TOOLCHAIN}
          -DBUILD_TESTING=OFF -DVELMO_OPTIMISE=OFF -DVELMO_DATA_DIR=${VELMO_DATA_DIR}
          -DVELMO_PROFILE_GENERATE=${VELMO_PROFILE_DIR} > ${CMAKE_BINARY_DIR}/profile-build.log
  COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS
          ${CMAKE_COMMAND} --build ${VELMO_PROFILE_BUILD} --target velmo_bench
          --parallel ${VELMO_PROFILE_JOBS}
          >> ${CMAKE_BINARY_DIR}/profile-build.log
  COMMAND ${VELMO_PROFILE_BENCH} >> ${CMAKE_BINARY_DIR}/profile-build.log
  COMMAND ${VELMO_PROFILE_BENCH} threads 2 >> ${CMAKE_BINARY_DIR}/profile-build.log
  COMMAND ${VELMO_PROFILE_BENCH} speed 20000 >> ${CMAKE_BINARY_DIR}/profile-build.log
  COMMAND ${CMAKE_COMMAND} -E touch ${VELMO_PROFILE_STAMP}
  DEPENDS ${VELMO_UNITS} ${VELMO_HEADERS} tools/bench.cpp
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  COMMENT "Profiling the search for the optimised build"
  VERBATIM)
add_custom_target(velmo_profile DEPENDS ${VELMO_PROFILE_STAMP})
add_dependencies(velmo_core velmo_profile)
# A new profile recompiles the library.
set_property(SOURCE ${VELMO_UNITS} APPEND PROPERTY OBJECT_DEPENDS ${VELMO_PROFILE_STAMP})

# The profile's counts steer inlining, layout and branches, but the code is
# not split into hot and cold parts: after link-time inlining the walks of the
# search's last ply landed in a "cold" part of AlphaBeta that ran 17% of the
# instructions and took a fifth of the instruction-cache misses.
target_compile_options(velmo_core PRIVATE -fprofile-use=${VELMO_PROFILE_DIR}
                       -fprofile-prefix-path=${CMAKE_BINARY_DIR} -Wno-missing-profile
                       -flto=auto -ffat-lto-objects -fno-reorder-blocks-and-partition)
foreach(program velmo velmo_bench)
  target_link_options(${program} PRIVATE -flto=auto)
endforeach()
set(VELMO_PLAIN_LINK -fno-lto)
