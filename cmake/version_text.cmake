# version_text.cmake - the check that the version users read is the
# version of the four numbers, which CMakeLists.txt runs at configure time.
#
# A version text is MAJOR.MINOR, an optional .PATCH, then optional
# letters and the TWEAK: "0.32b6" is 0.32.0.6 (b for beta), "0.32.1b6"
# 0.32.1.6, "0.32" 0.32.0.0. A part the text leaves out is 0 (so the
# tweak comes only after letters: "0.326" is 0.326.0.0, not 0.32.0.6).
# Every one of the four parts must be the numbers' own, and a text of
# another form (letters without a tweak, as "0.32b") is refused.
# test/scripts/check_version_text_refused.cmake configures the lines of
# CMakeLists.txt that set and check the version with each part wrong.

# Stops the configure step unless zText is the same version as the four
# dotted numbers zNumbers.
function(brivanto_check_version_text zText zNumbers)
  if(NOT zNumbers MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "the version ${zNumbers} is not four numbers")
  endif()
  set(aWant ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
  if(NOT zText MATCHES "^([0-9]+)\\.([0-9]+)(\\.([0-9]+))?([a-z]+([0-9]+))?$")
    message(FATAL_ERROR "the version text ${zText} is not of the form "
      "MAJOR.MINOR[.PATCH][letters TWEAK] (as 0.32b6)")
  endif()
  set(aGot ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} 0 0)
  if(NOT CMAKE_MATCH_4 STREQUAL "")
    list(REMOVE_AT aGot 2)
    list(INSERT aGot 2 ${CMAKE_MATCH_4})
  endif()
  if(NOT CMAKE_MATCH_6 STREQUAL "")
    list(REMOVE_AT aGot 3)
    list(APPEND aGot ${CMAKE_MATCH_6})
  endif()
  set(aPart major minor patch tweak)
  foreach(i RANGE 3)
    list(GET aWant ${i} iWant)
    list(GET aGot ${i} iGot)
    list(GET aPart ${i} zPart)
    if(NOT iGot EQUAL iWant)
      message(FATAL_ERROR "the version text ${zText} is not the version "
        "${zNumbers}: its ${zPart} part is ${iGot}, not ${iWant}")
    endif()
  endforeach()
endfunction()
