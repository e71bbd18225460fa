// The numbered language table: texts of menus, captions and hints.
#pragma once

#include <QLibraryInfo>
#include <QString>

#include <memory>
#include <nlohmann/json_fwd.hpp>

// The numbers of the table's texts, named after what each text is. The tables in resources/lang
// hold them under these numbers; 18-20, 24, 25 and 58-60 are not used.
namespace LangText {
// Main window: menus.
constexpr int MenuFile = 1;
constexpr int Exit = 2;
constexpr int OpenFileManager = 3;
constexpr int OpenFileManagerInFolder = 4;
constexpr int MonitorsView = 5;
constexpr int MonitorsViewPosition = 6;
constexpr int PositionLeft = 7;
constexpr int PositionRight = 8;
constexpr int PositionTop = 9;
constexpr int PositionBottom = 10;
constexpr int ShowMonitorsView = 11;
constexpr int PrimaryMonitor = 12;
constexpr int ShowScreenContentHint = 13;
constexpr int MenuSettings = 14;
constexpr int MenuHelp = 15;
constexpr int ProgramWebsite = 16;
constexpr int About = 17;
// About window.
constexpr int LicenseTab = 21;
constexpr int SystemInformationTab = 22;
constexpr int SystemReportTitle = 23;
// Closing the program.
constexpr int CloseQuestion = 26;
constexpr int CloseQuestionNote = 27;
// Previews.
constexpr int Copy = 28;
constexpr int FileManager = 29;
constexpr int Close = 30;
constexpr int ImagePreviewTitle = 31;
constexpr int VideoPreviewTitle = 32;
// Project editor: actions, file list columns, show buttons, options.
constexpr int AddImages = 33;
constexpr int AddVideo = 34;
constexpr int RemoveAll = 35;
constexpr int RemoveSelected = 36;
constexpr int RemoveImages = 37;
constexpr int RemoveVideos = 38;
constexpr int OpenInFileManager = 39;
constexpr int ColumnPreview = 40;  // the four columns follow one another
constexpr int ColumnFile = 41;
constexpr int ColumnSelected = 42;
constexpr int ColumnFileDate = 43;
constexpr int ShowDesktop = 44;
constexpr int BlackScreen = 45;
constexpr int ShowSelectedImage = 46;
constexpr int ShowImagesLoop = 47;
constexpr int ShowSelectedVideo = 48;
constexpr int ShowVideosLoop = 49;
constexpr int VideoSoundOutput = 50;
constexpr int ImagePause = 51;
constexpr int VideoSpeed = 52;
constexpr int Rotation = 53;
// Messages.
constexpr int FileMissing = 54;
constexpr int PictureUnreadable = 55;
constexpr int PictureTooLarge = 56;
constexpr int SystemReportSaved = 57;
// The settings file: what a start finds wrong with it, and a save that fails.
constexpr int SettingsUnreadable = 61;
constexpr int SettingsDamaged = 62;
constexpr int SettingsTooDeep = 63;
constexpr int SettingsDefaultsUsed = 64;
constexpr int SettingsCopyKept = 65;
constexpr int SettingsCopyNotKept = 66;
constexpr int SettingsNotSaved = 67;
constexpr int SettingsNoObject = 68;
constexpr int SettingsErrorPlace = 69;
// Project file list: an entry whose file was missing when it was read.
constexpr int EntryFileMissing = 70;
// The settings file: why it could not be read, continued from 61-69.
constexpr int SettingsNotParsed = 71;
constexpr int SettingsNestedTooDeep = 72;
// The settings lock taken over by a copy on another computer.
constexpr int SettingsTakenOver = 73;
// The settings file written by another copy while no lock names it.
constexpr int SettingsWrittenByAnother = 90;
// A lock file that cannot be made, and why: 75-79 stand for %2 of 74.
constexpr int LockCannotBeMade = 74;
constexpr int LockIsFolder = 75;
constexpr int LockIsSymbolicLink = 76;
constexpr int LockIsOtherFile = 77;
constexpr int LockUnopenable = 78;
constexpr int LockFolderRefuses = 79;
// A file or folder that no file manager could be started to show (the path follows).
constexpr int NoFileManager = 80;
// The players found no video output they could open: the notice, the player's configuration
// file that may name it, and what the player said.
constexpr int VideoCannotShow = 85;
constexpr int VideoOutputConfig = 86;
constexpr int VideoOutputReason = 87;
}  // namespace LangText

// One language table and its name. `main` owns the program's one; the windows that show its
// texts get it from the main window and keep a reference. Tables of different objects are
// independent.
class QTranslator;

class TLanguage {
public:
    TLanguage();
    ~TLanguage();
    TLanguage(const TLanguage&) = delete;
    TLanguage& operator=(const TLanguage&) = delete;

    // Text number `n` of the table; empty when no table is loaded or it has no such number.
    QString Text(int n) const;
    // Text `n` of the table, or `design` (the built-in form's text) when no table is loaded
    // or it has no such number.
    QString TextOr(int n, const QString& design) const;
    // Replaces the table by the file's. The encoding comes from the byte-order mark (UTF-8,
    // UTF-16 LE/BE); without one the text is read as UTF-8. A missing file changes nothing
    // and returns true. A file that cannot be read or parsed leaves the table in place,
    // returns false and puts the reason into `error`.
    bool LoadFile(const QString& fileName, QString* error = nullptr);
    // Parses `text` as a language table and makes it this object's; false (table kept) on
    // failure.
    bool LoadText(const QString& text, QString* error = nullptr);
    // Loads the built-in Russian table.
    void LoadBuiltin();
    // A table is loaded (the windows keep their designed texts while none is).
    bool IsLoaded() const { return m_table != nullptr; }
    // Forgets the table and its name.
    void Clear();
    // The table's "LanguageName"; empty when it has none or no table is loaded.
    const QString& Name() const { return m_name; }

private:
    std::unique_ptr<nlohmann::ordered_json> m_table;
    QString m_name;
};

// The built-in tables' JSON text (resources).
QString BuiltinLanguageText(const QString& resourceName = QStringLiteral("LangRussian"));

// The code ("ru") of the language a table names in its "LanguageName": the language's own
// name ("Русский") or its English one ("Russian"), in any case. Empty when no language is
// called so.
QString LanguageCodeOf(const QString& languageName);

// Qt's own texts (standard buttons, the file dialog) in the interface's language: while the
// object lives, Qt's translation of the language applied last is installed in the application.
// `main`'s main window owns the one the program uses.
class TQtTexts {
public:
    // `folder` holds Qt's translations (qtbase_<code>.qm).
    explicit TQtTexts(QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    ~TQtTexts();
    TQtTexts(const TQtTexts&) = delete;
    TQtTexts& operator=(const TQtTexts&) = delete;

    // Puts Qt's translation of the language called `languageName` in place of the one before.
    // A language Qt has no translation of, or an empty name, leaves Qt's English texts.
    // True when a translation is installed.
    bool Apply(const QString& languageName);
    // The installed translation's language code; empty while Qt speaks English.
    const QString& Code() const { return m_code; }

private:
    QString m_folder;
    QString m_code;
    std::unique_ptr<QTranslator> m_translator;
};
