# Writes a help2man include file whose COMMANDS section holds each command's own --help, so the
# manual page always says what the program says.
#   cmake -DTAVLO_CLI=<tavlo-cli> -DOUTPUT=<file> -P CommandsInclude.cmake
set(text "[COMMANDS]\n")
foreach(command analyze show merge defaults catalogue)
  execute_process(COMMAND ${TAVLO_CLI} ${command} --help
                  OUTPUT_VARIABLE help RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${TAVLO_CLI} ${command} --help failed (${status})")
  endif()
  # roff: backslashes and hyphens escaped, no line may begin with a control character.
  string(REPLACE "\\" "\\e" help "${help}")
  string(REPLACE "-" "\\-" help "${help}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
  string(APPEND text ".SS \"tavlo\\-cli ${command}\"\n.nf\n${help}.fi\n")
endforeach()
file(WRITE ${OUTPUT} "${text}")
