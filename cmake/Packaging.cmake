# The Debian package, made by `cpack -G DEB` from the install() rules (scripts/package.sh).
# Its dependencies are computed from the installed binaries by dpkg-shlibdeps, so they follow
# whatever the build linked (Qt only where the desktop program was built).
set(CPACK_PACKAGE_NAME tavlo)
set(CPACK_PACKAGE_VENDOR "Tavlo")
set(CPACK_PACKAGE_CONTACT "Tavlo maintainers <tavlo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find a mutation catalogue's sequences in paired-end FASTQ reads")
set(CPACK_PACKAGE_DESCRIPTION "Tavlo counts the read pairs of each patient that carry each short sequence \
of a mutation catalogue and calls germline genotypes, somatic diagnoses and transcript presence. \
The bundled catalogue is a synthetic demonstration, not for clinical use.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
