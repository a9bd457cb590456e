# talvoy_check_hardening(<folder> <file>...): each ELF file in <folder> must show Debian's default
# hardening as readelf sees it: a read-only GOT bound at start (GNU_RELRO and BIND_NOW), the
# stack protector (__stack_chk_fail), fortified libc calls (__*_chk), and no .comment section.

cmake_policy(SET CMP0057 NEW)  # if(... IN_LIST ...) in script mode

# Files whose fortifiable calls all have a constant size that _FORTIFY_SOURCE checks at compile
# time (the reason is in packaging/lintian-overrides), or that make none (the web process module,
# which hands its one request on to WebKit), so they import no __*_chk: `file=function,...`, the
# only such functions they may import.
set(talvoy_compile_time_checked "talvoy-images.so=read" "talvoy-web-extension.so=")

function(talvoy_check_hardening folder)
  file(STRINGS /usr/share/lintian/data/binaries/hardened-functions fortifiable REGEX "^[a-z]")
  foreach(name ${ARGN})
    set(file "${folder}/${name}")
    execute_process(COMMAND readelf --wide --dynamic --program-headers --section-headers --dyn-syms "${file}"
                    RESULT_VARIABLE status OUTPUT_VARIABLE elf ERROR_VARIABLE error)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "readelf cannot read ${file}: ${error}")
    endif()
    set(missing)
    if(NOT elf MATCHES "GNU_RELRO")
      list(APPEND missing "RELRO")
    endif()
    if(NOT elf MATCHES "\\(FLAGS\\)[^\n]*BIND_NOW" AND NOT elf MATCHES "\\(FLAGS_1\\)[^\n]*NOW")
      list(APPEND missing "BIND_NOW")
    endif()
    if(NOT elf MATCHES " __stack_chk_fail(@|\n)")
      list(APPEND missing "__stack_chk_fail")
    endif()
    if(NOT elf MATCHES " __[a-z0-9_]+_chk(@|\n)")
      # No fortified call: only a file whose fortifiable calls are all checked at compile time.
      set(allowed)
      set(listed FALSE)
      foreach(entry ${talvoy_compile_time_checked})
        if(entry MATCHES "^${name}=(.*)$")
          string(REPLACE "," ";" allowed "${CMAKE_MATCH_1}")
          set(listed TRUE)
        endif()
      endforeach()
      string(REGEX MATCHALL " UND ([a-z0-9_]+)(@[^\n]*)?\n" imports "${elf}")
      set(unchecked)
      foreach(import ${imports})
        string(REGEX REPLACE "^ UND ([a-z0-9_]+).*$" "\\1" function "${import}")
        if(function IN_LIST fortifiable AND NOT function IN_LIST allowed)
          list(APPEND unchecked ${function})
        endif()
      endforeach()
      if(NOT listed OR unchecked)
        list(APPEND missing "fortified calls (__*_chk; unfortified: ${unchecked})")
      endif()
    endif()
    if(elf MATCHES "] \\.comment ")
      list(APPEND missing "no .comment section")
    endif()
    if(missing)
      list(JOIN missing ", " missing)
      message(FATAL_ERROR "${name} lacks: ${missing}")
    endif()
  endforeach()
endfunction()
