# Run by CPack on the staged package tree before it is packed: Debian wants the man page and the
# changelog compressed (gzip -9n: no name or time stamp, so the same files give the same package).
message(STATUS "staged: ${CPACK_TEMPORARY_DIRECTORY} ${CPACK_TEMPORARY_INSTALL_DIRECTORY} ${CPACK_PACKAGING_INSTALL_PREFIX}")
