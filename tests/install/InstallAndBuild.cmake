# Installs the built project into WORK_DIR/prefix, checks what landed there,
# converts EXAMPLE with the installed wavefront-import, and configures, builds
# and runs the application in APPLICATION_DIR against the installed package.
# Run by ctest with cmake -P; every step that fails ends the test with its
# output.

function(run_step)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK_DIR}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command}: ${status}\n${out}${err}")
  endif()
  set(step_output "${out}" PARENT_SCOPE)
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
run_step(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

foreach(installed
    bin/wavefront-import bin/collada-import ${LIBDIR}/libtrovane.so
    include/trovane/Model.hpp include/trovane/Matrix.hpp include/trovane/Vec3.hpp
    ${LIBDIR}/cmake/Trovane/TrovaneConfig.cmake ${LIBDIR}/cmake/Trovane/TrovaneConfigVersion.cmake)
  if(NOT EXISTS ${prefix}/${installed})
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()
# Only the public headers: no source and nothing of the engine's inside.
foreach(internal include/trovane/Matrix.cpp include/trovane/SceneImpl.hpp include/trovane/Mesh.hpp
    include/trovane/Log.hpp include/Model.hpp)
  if(EXISTS ${prefix}/${internal})
    message(FATAL_ERROR "installed, though not public: ${internal}")
  endif()
endforeach()

file(COPY ${EXAMPLE} DESTINATION ${WORK_DIR})
get_filename_component(name ${EXAMPLE} NAME_WE)
run_step(${prefix}/bin/wavefront-import ${name}.obj)

run_step(${CMAKE_COMMAND} -S ${APPLICATION_DIR} -B ${WORK_DIR}/application -G ${GENERATOR}
  -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}
  -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
  "-DCMAKE_CXX_FLAGS=${APPLICATION_FLAGS}")
run_step(${CMAKE_COMMAND} --build ${WORK_DIR}/application)
run_step(${WORK_DIR}/application/trovane-application ${WORK_DIR}/${name}.trov)
set(expected "3 meshes: Hull Mast Sail\n")
if(NOT step_output STREQUAL expected)
  message(FATAL_ERROR "the application printed\n${step_output}instead of\n${expected}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
