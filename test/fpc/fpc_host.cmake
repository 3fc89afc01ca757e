# Runs the Free Pascal host (test/fpc/fpchost.pas) against the module.
# The out-of-range plan comes from the state host as raw records, and its
# reference file from the state host's plain run of the same plan; the
# worked example is compared with EXPECTED; VERSION_TEXT is the version
# the module must name.
set(image ${WORK}/fpc_extreme.bin)
set(ref ${WORK}/fpc_extreme_reference.pln)
file(REMOVE ${image} ${ref})
execute_process(COMMAND ${STATEHOST} plan ${image}
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the state host wrote no plan image (exit ${rc})\n${err}")
endif()
# The plain run's own checks belong to the state cases; only its file is
# needed here.
execute_process(COMMAND ${STATEHOST} ${MODULE} export plain extreme ${ref}
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(NOT EXISTS ${ref})
  message(FATAL_ERROR "the state host wrote no reference (exit ${rc})")
endif()
execute_process(
  COMMAND ${FPCHOST} ${FLSUPP} ${MODULE} ${EXPECTED} ${image} ${ref} ${WORK}
    ${VERSION_TEXT}
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the Free Pascal host exited with ${rc}\n${out}${err}")
endif()
message("${out}")
