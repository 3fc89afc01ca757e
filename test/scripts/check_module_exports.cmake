# Lists the dynamic symbols MODULE defines (with NM) and fails unless they
# are exactly ExportPlan and ModuleSpec.
include(${CMAKE_CURRENT_LIST_DIR}/nm_symbols.cmake)
nm_symbols(names --defined-only)
list(SORT names)
if(NOT "${names}" STREQUAL "ExportPlan;ModuleSpec")
  message(FATAL_ERROR "the module defines: ${names}; want ExportPlan;ModuleSpec")
endif()
