// The numbered language table: texts of menus, captions and hints.
#pragma once

#include <QString>

// Text number `n` of the current table; empty when no table is loaded or it has no such number.
QString GetLangText(int n);
// Text `n` of the current table, or `design` (the built-in form's text) when no table is
// loaded or it has no such number.
QString LangTextOr(int n, const QString& design);
// Replaces the current table by the file's. The encoding comes from the byte-order mark
// (UTF-8, UTF-16 LE/BE); without one the text is read as UTF-8. A missing file changes
// nothing and returns true. A file that cannot be read or parsed leaves the current table
// in place, returns false and puts the reason into `error`.
bool LoadLanguageFile(const QString& fileName, QString* error = nullptr);
// Parses `text` as a language table and makes it current; false (table kept) on failure.
bool LoadLanguageText(const QString& text, QString* error = nullptr);
// Makes the built-in Russian table current.
void LoadBuiltinLanguage();
// The built-in tables' JSON text (resources).
QString BuiltinLanguageText(const QString& resourceName = QStringLiteral("LangRussian"));
