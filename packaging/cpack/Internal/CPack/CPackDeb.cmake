# CPack's own Debian module, without the maintainer scripts it adds to call ldconfig whenever a
# shared object lies in or below /usr/lib. Ours is the program's private image module in
# /usr/lib/talvoy, which the program opens by path and ldconfig never reads, so the package
# needs no maintainer scripts at all.
include("${CMAKE_ROOT}/Modules/Internal/CPack/CPackDeb.cmake")
set(GEN_CPACK_DEBIAN_GENERATE_POSTINST 0)
set(GEN_CPACK_DEBIAN_GENERATE_POSTRM 0)
