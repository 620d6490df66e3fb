/*
 * Owns the services every Linux backend shares and hands out pointers to its own members in a
 * Platform, which therefore stays usable only while this object lives.
 */
#include "platform/xdg/XdgServices.h"

#include <QCoreApplication>

namespace kaleidra::platform::xdg {

XdgServices::XdgServices() : loginItems_(QCoreApplication::applicationFilePath()) {}

Platform XdgServices::platform() {
    Platform p;
    p.defaults = &defaults_;
    p.sounds = &sounds_;
    p.loginItems = &loginItems_;
    p.clock = &clock_;
    p.dispatcher = &dispatcher_;
    p.notifications = &notifications_;
    return p;
}

} // namespace kaleidra::platform::xdg
