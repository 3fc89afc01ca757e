# Runs the stand-in host on malformed plans: each must fail with a message
# that names the file and line, and must leave no output file; and with a
# module that cannot be loaded.
set(cases
  "4,KSEA,X,1,2|expected 6 fields"
  "4,KSEA,X,1,2,high|alt \"high\" is not a number"
  "4,KSEATTLE,X,1,2,3|longer than 5"
  "4,K,NAME-OF-THIRTY-ONE-CHARACTERS!!,1,2,3|longer than 30")
set(i 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 line)
  list(GET parts 1 words)
  set(plan ${WORK}/bad_${i}.csv)
  set(out ${WORK}/bad_${i}.pln)
  file(WRITE ${plan} "navtype,id,name,lat,lon,alt\n4,KSEA,X,1,2,3\n${line}\n")
  file(REMOVE ${out})
  execute_process(
    COMMAND ${EMULATOR} ${HOST} ${MODULE} export ${plan} ${out}
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE stdout
    ERROR_VARIABLE stderr)
  if(rc EQUAL 0)
    message(FATAL_ERROR "host accepted ${line}")
  endif()
  if(NOT stderr MATCHES "bad_${i}\\.csv:3: " OR NOT stderr MATCHES "${words}")
    message(FATAL_ERROR "unexpected message for ${line}: ${stderr}")
  endif()
  if(EXISTS ${out})
    message(FATAL_ERROR "host wrote ${out} for a bad plan")
  endif()
  math(EXPR i "${i} + 1")
endforeach()

# A module that cannot be loaded stops every command, the dump included,
# with a message that names it; export writes no file.
set(plan ${WORK}/good.csv)
file(WRITE ${plan} "navtype,id,name,lat,lon,alt\n4,KSEA,X,1,2,3\n")
set(missing ${WORK}/no_such_module.so)
set(out ${WORK}/no_module.pln)
file(REMOVE ${out})
foreach(args "info" "export;${plan};${out}" "dump;${plan}")
  execute_process(
    COMMAND ${EMULATOR} ${HOST} ${missing} ${args}
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE stdout
    ERROR_VARIABLE stderr)
  if(rc EQUAL 0)
    message(FATAL_ERROR "host ran '${args}' with a missing module: ${stdout}")
  endif()
  if(NOT stderr MATCHES "no_such_module\\.so")
    message(FATAL_ERROR "no message naming the module for '${args}': ${stderr}")
  endif()
  if(NOT stdout STREQUAL "")
    message(FATAL_ERROR "host printed for '${args}' with a missing module: ${stdout}")
  endif()
endforeach()
if(EXISTS ${out})
  message(FATAL_ERROR "host wrote ${out} without a module")
endif()
