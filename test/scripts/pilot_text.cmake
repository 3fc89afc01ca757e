# pilot_text.cmake - the pilots' text (packaging/brivanto.txt.in as the
# build fills it in) read as lines and sections, for
# check_pilot_text.cmake and check_readme_copies.cmake, which include it:
#
#   include(${CMAKE_CURRENT_LIST_DIR}/pilot_text.cmake)
#   brivanto_text_lines(lines "${text}")
#   brivanto_text_sections(sec "${lines}")
#
# A title is a line that is not blank with an underline below it: a line
# of "=" alone or of "-" alone. A section runs from its title to the line
# before the next title, less the blank lines at its end; the lines
# before the first title (none, in the pilots' text) are a section with
# no title. Line numbers count from 1.

# The characters a CMake list would read as a separator, an escape or a
# bracket, each swapped for a control character of its own so that a line
# keeps its length and its difference from any other line.
string(ASCII 1 brivanto_text_semicolon)
string(ASCII 2 brivanto_text_open)
string(ASCII 3 brivanto_text_close)
string(ASCII 4 brivanto_text_backslash)

# Sets out_lines to the lines of TEXT, one list item each (line ends LF
# or CR LF), with ";", "[", "]" and "\" swapped as above.
function(brivanto_text_lines out_lines text)
  string(REPLACE ";" "${brivanto_text_semicolon}" text "${text}")
  string(REPLACE "[" "${brivanto_text_open}" text "${text}")
  string(REPLACE "]" "${brivanto_text_close}" text "${text}")
  string(REPLACE "\\" "${brivanto_text_backslash}" text "${text}")
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(${out_lines} "${lines}" PARENT_SCOPE)
endfunction()

# Sets out_line to LINE with the swapped characters put back, for a report.
function(brivanto_text_shown out_line line)
  string(REPLACE "${brivanto_text_semicolon}" ";" line "${line}")
  string(REPLACE "${brivanto_text_open}" "[" line "${line}")
  string(REPLACE "${brivanto_text_close}" "]" line "${line}")
  string(REPLACE "${brivanto_text_backslash}" "\\" line "${line}")
  set(${out_line} "${line}" PARENT_SCOPE)
endfunction()

# Sets out_is to 1 when LINE is an underline (one "=" or more alone, or
# one "-" or more alone), else to 0.
function(brivanto_text_is_underline out_is line)
  if(line MATCHES "^(=+|-+)$")
    set(${out_is} 1 PARENT_SCOPE)
  else()
    set(${out_is} 0 PARENT_SCOPE)
  endif()
endfunction()

# Splits LINES (from brivanto_text_lines) into sections: sets
# PREFIX_titles to their titles ("" for the lines before the first
# title), PREFIX_firsts and PREFIX_lasts to the 1-based numbers of each
# one's first and last line (last < first for an empty one), in order.
function(brivanto_text_sections prefix lines)
  list(LENGTH lines n_lines)
  set(titles "")
  set(firsts "")
  set(lasts "")
  set(title "")
  set(first 1)
  set(last 0)
  set(i 0)
  while(i LESS n_lines)
    list(GET lines ${i} line)
    math(EXPR next "${i} + 1")
    set(is_title 0)
    if(next LESS n_lines AND NOT line MATCHES "^ *$")
      list(GET lines ${next} below)
      brivanto_text_is_underline(is_title "${below}")
    endif()
    if(is_title)
      if(i GREATER 0)
        list(APPEND titles "${title}")
        list(APPEND firsts ${first})
        list(APPEND lasts ${last})
      endif()
      set(title "${line}")
      set(first ${next})
      set(last ${next})
    elseif(NOT line MATCHES "^ *$")
      set(last ${next})
    endif()
    math(EXPR i "${i} + 1")
  endwhile()
  list(APPEND titles "${title}")
  list(APPEND firsts ${first})
  list(APPEND lasts ${last})
  set(${prefix}_titles "${titles}" PARENT_SCOPE)
  set(${prefix}_firsts "${firsts}" PARENT_SCOPE)
  set(${prefix}_lasts "${lasts}" PARENT_SCOPE)
endfunction()
