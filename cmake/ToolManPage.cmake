# Writes the manual page of kavenor-tool from the program's own help, so that
# the page says what the program it documents says: its --help, then the
# --help of every command that help lists, each as printed. The page is
# gzipped as Debian installs manual pages.
#   cmake -DTOOL=<program> -DOUTPUT=<page.1.gz> -DVERSION=<x.y.z> -DDATE=<yyyy-mm-dd>
#         -P ToolManPage.cmake
cmake_minimum_required(VERSION 3.25)

# Help text as roff that the formatter prints as it stands: no fill, no
# hyphenation, backslashes and minus signs kept, no line read as a request.
function(roff_verbatim text out_var)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  string(REGEX REPLACE "\n+$" "" text "${text}")
  set(${out_var} ".nf\n${text}\n.fi\n" PARENT_SCOPE)
endfunction()

function(run_help out_var)
  # Help reads nothing and ends at once; a command that would wait for input
  # gets none, and one that hangs is not documented.
  execute_process(COMMAND "${TOOL}" ${ARGN} --help INPUT_FILE /dev/null OUTPUT_VARIABLE text
                  ERROR_VARIABLE err RESULT_VARIABLE status TIMEOUT 30)
  if(NOT status EQUAL 0)
    set(${out_var} "" PARENT_SCOPE)
    return()
  endif()
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

run_help(main_help)
if(main_help STREQUAL "")
  message(FATAL_ERROR "${TOOL} --help failed")
endif()

# The commands are the help's lines indented by two blanks that begin with a
# lower-case word; a word that has no help of its own is not a command.
# (Every line break doubled, so that neighbouring lines each keep one.)
string(REPLACE "\n" "\n\n" lines "\n${main_help}")
string(REGEX MATCHALL "\n  [a-z][a-z0-9-]*[ \n]" candidates "${lines}")
set(commands "")
foreach(candidate IN LISTS candidates)
  string(STRIP "${candidate}" word)
  if(NOT word IN_LIST commands)
    list(APPEND commands "${word}")
  endif()
endforeach()

string(TOUPPER "kavenor-tool" title)
string(REPLACE "-" "\\-" title "${title}")
set(page ".TH ${title} 1 \"${DATE}\" \"kavenor ${VERSION}\" \"User Commands\"
.SH NAME
kavenor\\-tool \\- command\\-line companion of Kavenor
.SH SYNOPSIS
.B kavenor\\-tool
.I command
.RI [ arguments ]
.SH DESCRIPTION
.B kavenor\\-tool
works on Kavenor's draft files and Tarvodesk's protocol files without a
window. What follows is its own help (\\fBkavenor\\-tool \\-\\-help\\fR).
.PP
")
roff_verbatim("${main_help}" body)
string(APPEND page "${body}")

set(sections "")
foreach(command IN LISTS commands)
  run_help(help ${command})
  if(help STREQUAL "")
    continue()
  endif()
  roff_verbatim("${help}" body)
  string(REPLACE "-" "\\-" name "${command}")
  string(APPEND sections ".SS ${name}\n${body}")
endforeach()
if(NOT sections STREQUAL "")
  string(APPEND page ".SH COMMANDS\nEach command's own help (\\fBkavenor\\-tool\\fR \\fIcommand\\fR "
         "\\fB\\-\\-help\\fR).\n${sections}")
endif()
string(APPEND page ".SH SEE ALSO\n.BR kavenor (1)\n")

string(REGEX REPLACE "\\.gz$" "" plain "${OUTPUT}")
file(WRITE "${plain}" "${page}")
# -n: no name or time stamp inside, so the same page gives the same bytes.
execute_process(COMMAND gzip -9nf "${plain}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip ${plain} failed")
endif()
