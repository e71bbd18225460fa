// Saying what a catch-all caught, on a logging category (stderr), instead of dropping it.
#pragma once

#include <QLoggingCategory>

// Writes "<what> failed: <message>" for the exception being handled now on `category`; call
// it inside a catch block only.
void WarnCaught(const QLoggingCategory& category, const char* what);
