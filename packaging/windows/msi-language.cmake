# Gives the MSI's summary the installer's language, Russian (1049), which
# wixl always writes as 1033 (its template is "ARCH;1033"):
#   cmake -DMSI=FILE -DSUBJECT=TEXT -DAUTHOR=TEXT -P msi-language.cmake
# The package's own code (the summary's revision number) is kept.
execute_process(COMMAND msiinfo suminfo ${MSI} OUTPUT_VARIABLE summary COMMAND_ERROR_IS_FATAL ANY)
if(NOT summary MATCHES "Template: ([a-zA-Z0-9]+);")
    message(FATAL_ERROR "no template in the summary of ${MSI}:\n${summary}")
endif()
set(architecture ${CMAKE_MATCH_1})
if(NOT summary MATCHES "Revision number \\(UUID\\): ([{}A-F0-9-]+)")
    message(FATAL_ERROR "no package code in the summary of ${MSI}:\n${summary}")
endif()
execute_process(COMMAND msibuild ${MSI} -s ${SUBJECT} ${AUTHOR} "${architecture};1049" ${CMAKE_MATCH_1}
                COMMAND_ERROR_IS_FATAL ANY)
