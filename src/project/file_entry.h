// New entries of a project list, made from files, and the tests of file names against the
// program's mask lists ("*.PNG;*.JPEG;...", see ImageFileMasks and VideoFileMasks).
#pragma once

#include "core/common.h"

#include <QString>
#include <QStringList>

#include <optional>

// The extensions of a mask list, upper-case, without "*.": {"PNG", "JPEG", ...}.
QStringList MaskExtensions(const QString& masks);

// True when the extension of `fileName` (from the last dot of its last path part) is one
// of the masks' extensions, letter case aside. The whole extension must match: ".JP" is
// not ".JP2". A name without an extension never matches.
bool MatchesFileMasks(const QString& fileName, const QString& masks);

// A file dialog's name filter: `title` and every pattern of the masks twice, in lower and
// in upper case ("Image Files (*.png *.PNG *.jpeg *.JPEG ...)"), so that dialogs that
// match case-sensitively still show both.
QString DialogNameFilter(const QString& title, const QString& masks);

// The entry of a file added to the list: its name, size (FileSizeByName: -1 when it cannot
// be opened), last-write time, kind (0 picture, 1 video), PauseTime 15 for a picture and 0
// for a video, and for a picture its upright size in pixels as its header gives it (0 x 0
// when unreadable; the picture is never decoded). Nothing when `fileName` is not, or no
// longer, a regular file (a folder, a device, a file that was deleted).
std::optional<TFilesData> MakeFileEntry(const QString& fileName, int fileType);

// `entry` with what its file says now, FactsUnread cleared: a missing file gives FileMissing
// (size -1, no date, no picture size); nothing when something else than a regular file
// stands at the name (a folder, a device). Looks at the file: never on the main thread
// for an entry read from the settings.
std::optional<TFilesData> ReadFileFacts(TFilesData entry);
