// A list of text lines handed to code as one text: the built-in language tables and the
// licence texts, kept as Qt resources.
#pragma once

#include <QString>
#include <QStringList>

class TStringListComponent {
public:
    TStringListComponent() = default;
    // The lines of a text resource (or file); empty when it cannot be read.
    static TStringListComponent FromResource(const QString& path);

    QStringList StrList;
    // All lines in order, each followed by CR LF.
    QString Text() const;
};

// Makes the program's resources available; safe to call more than once.
void InitVantreloResources();
