// Texts of the project list's cells: picture size, megapixels, file size and file date.
//
// Numbers are written with ASCII digits and the separators of `locale` (the user's locale by
// default); digit groups are always of three.
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <cstdint>

struct TFilesData;

// "4000 x 3000".
QString PictureSizeText(int64_t width, int64_t height);

// Width x height / 1,000,000 with two decimals and no digit groups, then " MP":
// "12.00 MP" for 4000 x 3000, "2500.00 MP" for 50,000 x 50,000. Exact in 64 bits; a value
// halfway between two hundredths goes to the even one. Negative sides count as 0.
QString MegapixelsText(int64_t width, int64_t height, const QLocale& locale = QLocale::system());

// File size in units of 1,024: below 1,024 the bytes ("512 bytes", "-1 bytes"); below
// 10 MiB whole KB, truncated ("2,560 KB"); below 1 GiB MB and from there GB, each with at
// most two decimals (halves to even), trailing zeros and a trailing decimal separator
// dropped ("15.25 MB", "15.5 MB", "10 MB", "1,024 MB"). The list and the image viewer show
// the same text.
QString FileSizeText(int64_t bytes, const QLocale& locale = QLocale::system());

// "DD.MM.YYYY" with dots whatever the locale; empty for an invalid date.
QString FileDateText(const QDateTime& date);
// "HH:MM:SS", 24 hours, with the locale's time separator; empty for an invalid date.
QString FileTimeText(const QDateTime& date, const QLocale& locale = QLocale::system());

// The list's file cell: the file name, then on a second line for a picture
// "4000 x 3000     [12.00 MP]     2,560 KB", for a video the size text alone.
QString FileCellText(const TFilesData& entry, const QLocale& locale = QLocale::system());
// The list's date cell: FileDateText, then FileTimeText on a second line.
QString DateCellText(const QDateTime& date, const QLocale& locale = QLocale::system());
