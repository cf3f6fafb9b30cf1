# A Debian package through CPack: `cpack -G DEB` in the build directory.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brevanto-notify)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Brevanto Notify maintainers <maintainers@brevanto.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The same package from every build of a commit: folders get the same mode
# whatever the builder's umask, and CPack stamps every file with
# SOURCE_DATE_EPOCH where it is set (scripts/package sets it to the commit's
# time).
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://brevanto.invalid/notify")
# Dependencies come from the binary's real shared-library needs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "notification window for scripts")
set(CPACK_PACKAGE_DESCRIPTION [=[
brevanto-notify shows one small X11 window with a fixed Dutch message,
which tells the user that the window closes by itself and that no action
is needed, and a cancel button. Scripts start it before a long job and
end it with SIGTERM when the job is done; the user can dismiss it with
the button or the window's close box.

It starts quickly, uses no CPU while it waits, ignores its arguments,
works by keyboard, and ends with exit status 0 every orderly way it
ends (1 when no window can be created).]=])

include(CPack)
