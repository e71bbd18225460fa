/*
 * Rethrows the exception currently being handled so that std::exception messages, or a generic
 * line for other types, reach the category's warning log.
 */
#include "core/caught.h"

#include <exception>

void WarnCaught(const QLoggingCategory& category, const char* what)
{
    try {
        throw;
    } catch (const std::exception& e) {
        qCWarning(category, "%s failed: %s", what, e.what());
    } catch (...) {
        qCWarning(category, "%s failed: an exception of unknown type", what);
    }
}
