# Run by `cmake --install`: the native messaging host and the browsers' manifests naming it,
# written for the prefix of this install (known only now, `--prefix` may change it).
set(prefix "${CMAKE_INSTALL_PREFIX}")
set(program "${prefix}/${KALEIDRA_BINDIR}/kaleidra")
set(hostdir "${prefix}/${KALEIDRA_LIBEXECDIR}/kaleidra")
set(host "${hostdir}/native-messaging-host")
set(work "${KALEIDRA_WORK}/install")
configure_file("${KALEIDRA_SOURCE}/native-messaging-host.in" "${work}/native-messaging-host" @ONLY)
set(KALEIDRA_HOST_ALLOWED "\"allowed_origins\": [\"${KALEIDRA_CHROMIUM_ORIGIN}\"]")
configure_file("${KALEIDRA_SOURCE}/host-manifest.json.in"
               "${work}/chromium/io.github.kaleidra.kaleidra.json" @ONLY)
set(KALEIDRA_HOST_ALLOWED "\"allowed_extensions\": [\"${KALEIDRA_FIREFOX_EXTENSION}\"]")
configure_file("${KALEIDRA_SOURCE}/host-manifest.json.in"
               "${work}/firefox/io.github.kaleidra.kaleidra.json" @ONLY)

file(INSTALL "${work}/native-messaging-host" DESTINATION "${hostdir}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                      WORLD_READ WORLD_EXECUTE)
# The browsers' system-wide folders. /etc is the system's only for a /usr install (the
# package); any other prefix keeps them inside itself.
if(prefix STREQUAL "/usr")
  set(etc /etc)
else()
  set(etc "${prefix}/etc")
endif()
# Debian's Chromium reads /etc/chromium; Google Chrome and Brave read only /etc/opt, which a
# Debian package keeps out of: Kaleidra writes their manifests in each user's folders as it
# starts (nativehosts::reachOtherBrowsers).
file(INSTALL "${work}/chromium/io.github.kaleidra.kaleidra.json"
     DESTINATION "${etc}/chromium/native-messaging-hosts")
file(INSTALL "${work}/firefox/io.github.kaleidra.kaleidra.json"
     DESTINATION "${prefix}/lib/mozilla/native-messaging-hosts")
