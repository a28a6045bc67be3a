/*
 * Translates the GLib error of a failed load into a number and a name. The error's domain picks
 * the table, since codes are unique only within a domain, and the code then picks the entry.
 * Whatever has no entry ends as the general failure, -2.
 */
#include "browser/LoadError.h"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

namespace kovra {

namespace {

LoadError networkError(int code) {
    switch (code) {
    case WEBKIT_NETWORK_ERROR_CANCELLED:
        // Equal to ErrorPage::aborted, on which DeskClient::loadFailed returns without showing an
        // error page.
        return {-3, "ERR_ABORTED"};
    case WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST:
        return {-6, "ERR_FILE_NOT_FOUND"};
    case WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL:
        return {-302, "ERR_UNKNOWN_URL_SCHEME"};
    default:
        return {-2, "ERR_FAILED"};
    }
}

LoadError policyError(int code) {
    switch (code) {
    case WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE:
        // A navigation that turned into a download.
        return {-3, "ERR_ABORTED"};
    case WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT:
        return {-311, "ERR_UNSAFE_PORT"};
    case WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI:
        return {-302, "ERR_UNKNOWN_URL_SCHEME"};
    default:
        return {-2, "ERR_FAILED"};
    }
}

LoadError socketError(int code) {
    switch (code) {
    case G_IO_ERROR_CANCELLED:
        return {-3, "ERR_ABORTED"};
    case G_IO_ERROR_CONNECTION_REFUSED:
        return {-102, "ERR_CONNECTION_REFUSED"};
    case G_IO_ERROR_TIMED_OUT:
        return {-7, "ERR_TIMED_OUT"};
    case G_IO_ERROR_HOST_NOT_FOUND:
        return {-105, "ERR_NAME_NOT_RESOLVED"};
    case G_IO_ERROR_HOST_UNREACHABLE:
    case G_IO_ERROR_NETWORK_UNREACHABLE:
        return {-109, "ERR_ADDRESS_UNREACHABLE"};
    case G_IO_ERROR_CONNECTION_CLOSED:
        return {-100, "ERR_CONNECTION_CLOSED"};
    case G_IO_ERROR_NOT_FOUND:
        return {-6, "ERR_FILE_NOT_FOUND"};
    default:
        return {-2, "ERR_FAILED"};
    }
}

} // namespace

LoadError LoadError::fromGError(const GError* error) {
    // Without an error object the default members apply: -2 and ERR_FAILED.
    if (!error)
        return {};
    // The domains are quarks fetched by function calls at run time, so they cannot be switch
    // labels.
    if (error->domain == WEBKIT_NETWORK_ERROR)
        return networkError(error->code);
    if (error->domain == WEBKIT_POLICY_ERROR)
        return policyError(error->code);
    if (error->domain == G_IO_ERROR)
        return socketError(error->code);
    // Resolver and TLS errors are not told apart by code: a temporary lookup failure and an
    // unknown name both give -105.
    if (error->domain == G_RESOLVER_ERROR)
        return {-105, "ERR_NAME_NOT_RESOLVED"};
    if (error->domain == G_TLS_ERROR)
        return {-107, "ERR_SSL_PROTOCOL_ERROR"};
    return {};
}

} // namespace kovra
