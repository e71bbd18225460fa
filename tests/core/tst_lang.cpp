/*
 * Tests the program's text tables and Qt translations. TLanguage holds one table of numbered
 * texts, read from JSON by LoadText, LoadFile or LoadBuiltin (the Russian table), and answers
 * Text, TextOr and Name; each object keeps its own table. The data module TDM supplies the
 * built-in Russian and English lines as string-list components, as well as the player icons.
 * LanguageCodeOf maps a table's language name to a code, and TQtTexts installs Qt's own
 * translations for that code for as long as the object lives. init clears the shared m_lang before
 * every test, and writeFile puts files into m_dir, which lasts as long as the test object.
 */
#include "widgets/data_module.h"
#include "core/lang.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QIcon>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

class TestLang : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void noTableGivesEmptyText();
    void builtinRussianTable();
    void tablesAreIndependent();
    void clearForgetsTableAndName();
    void builtinTablesAgree();
    void namedTextsSayWhatTheyAre_data();
    void namedTextsSayWhatTheyAre();
    void lookupKeyHasNoLeadingZeros();
    void loadFileKeepsTableWhenMissingOrBad_data();
    void loadFileKeepsTableWhenMissingOrBad();
    void loadFileEncodings_data();
    void loadFileEncodings();
    void stringListText();
    void playerIcons();
    void languageCodeOfTableNames_data();
    void languageCodeOfTableNames();
    void qtTextsFollowTheTablesLanguage_data();
    void qtTextsFollowTheTablesLanguage();
    void qtTextsGoWithTheirObject();

private:
    // Writes the bytes to name inside m_dir and returns the full path. It returns an empty string
    // when the file cannot be opened or fully written, so callers must check for empty.
    QString writeFile(const QString& name, const QByteArray& bytes);
    // Made once with the test object and removed with it, so files from different tests share the
    // folder and a name written twice is overwritten.
    QTemporaryDir m_dir;
    // Shared by all tests; init empties it before each one, so no table carries over.
    TLanguage m_lang;
};

QString TestLang::writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir.path() + '/' + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

void TestLang::init()
{
    // Qt Test calls init before each test function and before each row of a data-driven one.
    m_lang.Clear();
}

void TestLang::noTableGivesEmptyText()
{
    // With no table, every number gives an empty string, negative numbers included.
    for (int n : {0, 1, 45, 1000, -1})
        QCOMPARE(m_lang.Text(n), QString());
}

void TestLang::builtinRussianTable()
{
    m_lang.LoadBuiltin();
    QVERIFY(m_lang.IsLoaded());
    QCOMPARE(m_lang.Name(), QStringLiteral("Русский"));
    // Number 45 is the text the later tests use to see whether the built-in table is still in
    // place.
    QCOMPARE(m_lang.Text(45), QStringLiteral("Черный пустой экран"));
    QCOMPARE(m_lang.Text(1), QStringLiteral("Файл"));
    QCOMPARE(m_lang.Text(27), QStringLiteral("(Изображение на доп. мониторы выводится не будет)"));
    QCOMPARE(m_lang.Text(51), QStringLiteral("Пауза (для смены картинок по кругу), сек:"));
    QCOMPARE(m_lang.Text(53), QStringLiteral("Поворот:"));
    QCOMPARE(m_lang.Text(1000), QString());
    QCOMPARE(m_lang.Text(LangText::SettingsDamaged), QStringLiteral("Файл настроек %1 повреждён (%2)."));
    QCOMPARE(m_lang.Text(18), QString());  // numbers 18-20, 24, 25 and 58-60 are not used
    QCOMPARE(m_lang.Text(58), QString());
    int count = 0;
    for (int n = 0; n < 100; ++n)
        count += m_lang.Text(n).isEmpty() ? 0 : 1;
    // Of the numbers 0 to 99, 76 have text in the Russian table.
    QCOMPARE(count, 76);
}

void TestLang::tablesAreIndependent()
{
    // Loading, replacing or clearing one object's table leaves another's as it was.
    TLanguage english;
    QVERIFY(english.LoadText(BuiltinLanguageText(QStringLiteral("LangEnglish"))));
    // init cleared m_lang, and loading into english must not give it a table.
    QVERIFY(!m_lang.IsLoaded());
    QCOMPARE(m_lang.Text(LangText::MenuFile), QString());
    QCOMPARE(m_lang.Name(), QString());
    m_lang.LoadBuiltin();
    QCOMPARE(english.Name(), QStringLiteral("English"));
    QCOMPARE(english.Text(LangText::MenuFile), QStringLiteral("File"));
    QCOMPARE(m_lang.Text(LangText::MenuFile), QStringLiteral("Файл"));
    // Clearing english must not touch the table m_lang loaded just before.
    english.Clear();
    QCOMPARE(m_lang.Name(), QStringLiteral("Русский"));
    QCOMPARE(m_lang.Text(LangText::MenuFile), QStringLiteral("Файл"));
}

void TestLang::clearForgetsTableAndName()
{
    // A table is a JSON object with "LanguageName" and an "Items" object keyed by the text number
    // in decimal.
    QVERIFY(m_lang.LoadText(R"({"LanguageName":"T","Items":{"5":"five"}})"));
    QVERIFY(m_lang.IsLoaded());
    // TextOr gives the table's text when the number is present and the fallback otherwise; after
    // Clear it gives the fallback.
    QCOMPARE(m_lang.TextOr(5, QStringLiteral("design")), QStringLiteral("five"));
    QCOMPARE(m_lang.TextOr(6, QStringLiteral("design")), QStringLiteral("design"));
    m_lang.Clear();
    QVERIFY(!m_lang.IsLoaded());
    QCOMPARE(m_lang.Name(), QString());
    QCOMPARE(m_lang.Text(5), QString());
    QCOMPARE(m_lang.TextOr(5, QStringLiteral("design")), QStringLiteral("design"));
}

void TestLang::builtinTablesAgree()
{
    // The English table carries the same numbers; the data module's lines make the same text.
    TDM dm;
    // The Russian component needs more than 48 lines, and their joined text must equal what
    // BuiltinLanguageText gives when called without a name.
    QVERIFY(dm.LangRussian.StrList.size() > 48);
    QCOMPARE(dm.LangRussian.Text(), BuiltinLanguageText());
    QVERIFY(m_lang.LoadText(dm.LangEnglish.Text()));
    QCOMPARE(m_lang.Name(), QStringLiteral("English"));
    QStringList english;
    // Only which numbers have text is compared, each turned into its number or an empty string,
    // since the wording differs between the languages.
    for (int n = 0; n < 100; ++n)
        english << (m_lang.Text(n).isEmpty() ? QString() : QString::number(n));
    m_lang.LoadBuiltin();
    QStringList russian;
    for (int n = 0; n < 100; ++n)
        russian << (m_lang.Text(n).isEmpty() ? QString() : QString::number(n));
    // Equal lists mean the English and Russian tables cover the same numbers below 100.
    QCOMPARE(english, russian);
}

// Every named text is the one its name says, in English, and the Russian table has it too.
void TestLang::namedTextsSayWhatTheyAre_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("english");
    QTest::newRow("MenuFile") << LangText::MenuFile << QStringLiteral("File");
    QTest::newRow("Exit") << LangText::Exit << QStringLiteral("Exit");
    QTest::newRow("OpenFileManager") << LangText::OpenFileManager << QStringLiteral("Open file manager");
    QTest::newRow("OpenFileManagerInFolder") << LangText::OpenFileManagerInFolder << QStringLiteral("Open file manager in folder");
    QTest::newRow("MonitorsView") << LangText::MonitorsView << QStringLiteral("Monitors view");
    QTest::newRow("MonitorsViewPosition") << LangText::MonitorsViewPosition << QStringLiteral("Position");
    QTest::newRow("PositionLeft") << LangText::PositionLeft << QStringLiteral("Left");
    QTest::newRow("PositionRight") << LangText::PositionRight << QStringLiteral("Right");
    QTest::newRow("PositionTop") << LangText::PositionTop << QStringLiteral("Top");
    QTest::newRow("PositionBottom") << LangText::PositionBottom << QStringLiteral("Bottom");
    QTest::newRow("ShowMonitorsView") << LangText::ShowMonitorsView << QStringLiteral("Show monitors view");
    QTest::newRow("PrimaryMonitor") << LangText::PrimaryMonitor << QStringLiteral("Primary");
    QTest::newRow("ShowScreenContentHint") << LangText::ShowScreenContentHint << QStringLiteral("Show the monitor's screen content");
    QTest::newRow("MenuSettings") << LangText::MenuSettings << QStringLiteral("Settings");
    QTest::newRow("MenuHelp") << LangText::MenuHelp << QStringLiteral("Help");
    QTest::newRow("ProgramWebsite") << LangText::ProgramWebsite << QStringLiteral("Program website");
    QTest::newRow("About") << LangText::About << QStringLiteral("About");
    QTest::newRow("LicenseTab") << LangText::LicenseTab << QStringLiteral("License agreement");
    QTest::newRow("SystemInformationTab") << LangText::SystemInformationTab << QStringLiteral("System information");
    QTest::newRow("SystemReportTitle") << LangText::SystemReportTitle << QStringLiteral("Information about your system (for support)");
    QTest::newRow("CloseQuestion") << LangText::CloseQuestion << QStringLiteral("Do you want to close the program?");
    QTest::newRow("CloseQuestionNote") << LangText::CloseQuestionNote << QStringLiteral("(Nothing will be shown on the additional monitors)");
    QTest::newRow("Copy") << LangText::Copy << QStringLiteral("Copy");
    QTest::newRow("FileManager") << LangText::FileManager << QStringLiteral("File manager");
    QTest::newRow("Close") << LangText::Close << QStringLiteral("Close");
    QTest::newRow("ImagePreviewTitle") << LangText::ImagePreviewTitle << QStringLiteral("Image preview");
    QTest::newRow("VideoPreviewTitle") << LangText::VideoPreviewTitle << QStringLiteral("Video preview");
    QTest::newRow("AddImages") << LangText::AddImages << QStringLiteral("Add images");
    QTest::newRow("AddVideo") << LangText::AddVideo << QStringLiteral("Add video");
    QTest::newRow("RemoveAll") << LangText::RemoveAll << QStringLiteral("Remove all");
    QTest::newRow("RemoveSelected") << LangText::RemoveSelected << QStringLiteral("Remove selected");
    QTest::newRow("RemoveImages") << LangText::RemoveImages << QStringLiteral("Remove images from the list");
    QTest::newRow("RemoveVideos") << LangText::RemoveVideos << QStringLiteral("Remove videos from the list");
    QTest::newRow("OpenInFileManager") << LangText::OpenInFileManager << QStringLiteral("Open in file manager");
    QTest::newRow("ColumnPreview") << LangText::ColumnPreview << QStringLiteral("Preview");
    QTest::newRow("ColumnFile") << LangText::ColumnFile << QStringLiteral("File");
    QTest::newRow("ColumnSelected") << LangText::ColumnSelected << QStringLiteral("Selected");
    QTest::newRow("ColumnFileDate") << LangText::ColumnFileDate << QStringLiteral("File date");
    QTest::newRow("ShowDesktop") << LangText::ShowDesktop << QStringLiteral("Show desktop");
    QTest::newRow("BlackScreen") << LangText::BlackScreen << QStringLiteral("Black blank screen");
    QTest::newRow("ShowSelectedImage") << LangText::ShowSelectedImage << QStringLiteral("Selected image file");
    QTest::newRow("ShowImagesLoop") << LangText::ShowImagesLoop << QStringLiteral("All image files (in a loop)");
    QTest::newRow("ShowSelectedVideo") << LangText::ShowSelectedVideo << QStringLiteral("Selected video file");
    QTest::newRow("ShowVideosLoop") << LangText::ShowVideosLoop << QStringLiteral("All video files (in a loop)");
    QTest::newRow("VideoSoundOutput") << LangText::VideoSoundOutput << QStringLiteral("Video sound output:");
    QTest::newRow("ImagePause") << LangText::ImagePause << QStringLiteral("Pause (for changing images in a loop), sec:");
    QTest::newRow("VideoSpeed") << LangText::VideoSpeed << QStringLiteral("Speed:");
    QTest::newRow("Rotation") << LangText::Rotation << QStringLiteral("Rotation:");
    QTest::newRow("FileMissing") << LangText::FileMissing << QStringLiteral("The file does not exist.");
    QTest::newRow("PictureUnreadable") << LangText::PictureUnreadable << QStringLiteral("The picture cannot be read.");
    QTest::newRow("PictureTooLarge") << LangText::PictureTooLarge << QStringLiteral("The picture is too large to show.");
    QTest::newRow("SystemReportSaved") << LangText::SystemReportSaved << QStringLiteral("The system report was saved to:");
    QTest::newRow("EntryFileMissing") << LangText::EntryFileMissing << QStringLiteral("File missing");
    QTest::newRow("SettingsTakenOver") << LangText::SettingsTakenOver
                                       << QStringLiteral("The projects are now held by the copy of Vantrelo on the computer %1.\n\n"
                                                         "Changes made in this copy from now on are not saved; its shows keep running.");
    QTest::newRow("SettingsWrittenByAnother") << LangText::SettingsWrittenByAnother
                                              << QStringLiteral("Another copy of Vantrelo has saved the projects meanwhile.\n\n"
                                                                "Changes made in this copy from now on are not saved; its shows keep running.");
    QTest::newRow("LockCannotBeMade") << LangText::LockCannotBeMade
                                      << QStringLiteral("The lock file %1 cannot be made:\n%2\n\nVantrelo does not start.");
    QTest::newRow("LockIsFolder") << LangText::LockIsFolder << QStringLiteral("a folder stands in its place");
    QTest::newRow("LockIsSymbolicLink") << LangText::LockIsSymbolicLink << QStringLiteral("a symbolic link stands in its place");
    QTest::newRow("LockIsOtherFile") << LangText::LockIsOtherFile
                                     << QStringLiteral("a named pipe, a device or a socket stands in its place");
    QTest::newRow("LockUnopenable") << LangText::LockUnopenable << QStringLiteral("the file there cannot be opened (%1)");
    QTest::newRow("LockFolderRefuses") << LangText::LockFolderRefuses << QStringLiteral("its folder takes no new file (%1)");
    QTest::newRow("NoFileManager") << LangText::NoFileManager << QStringLiteral("No file manager could be started to show");
}

void TestLang::namedTextsSayWhatTheyAre()
{
    QFETCH(int, number);
    QFETCH(QString, english);
    // The English table must give the exact English wording for the number.
    QVERIFY(m_lang.LoadText(BuiltinLanguageText(QStringLiteral("LangEnglish"))));
    QCOMPARE(m_lang.Text(number), english);
    m_lang.LoadBuiltin();
    // The Russian table only needs to have some text for it.
    QVERIFY(!m_lang.Text(number).isEmpty());
}

void TestLang::lookupKeyHasNoLeadingZeros()
{
    QVERIFY(m_lang.LoadText(R"({"LanguageName":"T","Items":{"5":"five","07":"seven"}})"));
    QCOMPARE(m_lang.Text(5), QStringLiteral("five"));
    // The key is the number without leading zeros, so "07" is not found for 7.
    QCOMPARE(m_lang.Text(7), QString());
    // A table without "Items", or with a text that is no string, answers empty.
    QVERIFY(m_lang.LoadText(R"({"LanguageName":"T","Items":{"1":2}})"));
    // A value that is not a string gives empty text, but LoadText still succeeds.
    QCOMPARE(m_lang.Text(1), QString());
    QVERIFY(m_lang.LoadText(R"({"LanguageName":"T"})"));
    QCOMPARE(m_lang.Text(1), QString());
    // A table without "Items" still has its name.
    QCOMPARE(m_lang.Name(), QStringLiteral("T"));
}

void TestLang::loadFileKeepsTableWhenMissingOrBad_data()
{
    // When exists is false, no file is written and a path that does not exist is passed; ok is the
    // result LoadFile should give.
    QTest::addColumn<QByteArray>("bytes");  // empty name: no file at all
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("ok");
    // A missing file is no error: LoadFile returns true with no message, and the table already
    // loaded stays.
    QTest::newRow("missing") << QByteArray() << false << true;
    // Each broken file makes LoadFile fail and fill in an error message.
    QTest::newRow("truncated") << QByteArray(R"({"LanguageName":"X","Items":{"45":"a)") << true << false;
    QTest::newRow("empty") << QByteArray() << true << false;
    QTest::newRow("not an object") << QByteArray(R"(["a"])") << true << false;
    QTest::newRow("invalid utf-8") << QByteArray("{\"LanguageName\":\"\xff\xfe\xfd\"}") << true << false;
}

void TestLang::loadFileKeepsTableWhenMissingOrBad()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, exists);
    QFETCH(bool, ok);
    // The built-in table is loaded first, so the checks below can see that a failed or missing
    // load leaves it untouched.
    m_lang.LoadBuiltin();
    // Blanks and Cyrillic in the names check that paths pass through unaltered.
    const QString path = exists ? writeFile(QStringLiteral("bad lang.json"), bytes)
                                : m_dir.path() + "/нет такого.json";
    QVERIFY(!path.isEmpty());
    QString error;
    QCOMPARE(m_lang.LoadFile(path, &error), ok);
    // An error message is set exactly when the load fails.
    QCOMPARE(error.isEmpty(), ok);
    QCOMPARE(m_lang.Text(45), QStringLiteral("Черный пустой экран"));
    QCOMPARE(m_lang.Name(), QStringLiteral("Русский"));
}

void TestLang::loadFileEncodings_data()
{
    // The same table in several encodings must load to the same name and text.
    const QString json = QStringLiteral(R"({"LanguageName":"Тест","Items":{"45":"Чёрный экран"}})");
    QTest::addColumn<QByteArray>("bytes");
    auto encode = [&](QStringConverter::Encoding e) {
        // WriteBom puts the byte order mark at the start of the encoded bytes.
        QStringEncoder enc(e, QStringConverter::Flag::WriteBom);
        return QByteArray(enc(json));
    };
    QTest::newRow("utf-8 with mark") << encode(QStringConverter::Utf8);
    // UTF-8 without a mark must load too; the UTF-16 rows always carry a mark.
    QTest::newRow("utf-8 without mark") << json.toUtf8();
    QTest::newRow("utf-16le with mark") << encode(QStringConverter::Utf16LE);
    QTest::newRow("utf-16be with mark") << encode(QStringConverter::Utf16BE);
}

void TestLang::loadFileEncodings()
{
    QFETCH(QByteArray, bytes);
    const QString path = writeFile(QStringLiteral("Язык с пробелом.json"), bytes);
    QString error;
    // On failure, LoadFile's error text is printed with the test result.
    QVERIFY2(m_lang.LoadFile(path, &error), qPrintable(error));
    QCOMPARE(m_lang.Name(), QStringLiteral("Тест"));
    QCOMPARE(m_lang.Text(45), QStringLiteral("Чёрный экран"));
}

void TestLang::stringListText()
{
    TStringListComponent empty;
    // A component with no lines gives an empty text.
    QCOMPARE(empty.Text(), QString());
    QStringList other{"a", "b"};
    TStringListComponent c;
    c.StrList = other;
    // QStringList behaves as a value, so changing other after the assignment leaves c's lines as
    // they were.
    other[0] = "changed";
    other.clear();
    // Each line is followed by "\r\n", the last one included.
    QCOMPARE(c.Text(), QStringLiteral("a\r\nb\r\n"));
    // A resource that does not exist gives a component with no lines, and so an empty text.
    QCOMPARE(TStringListComponent::FromResource(":/no/such.json").Text(), QString());
}

void TestLang::playerIcons()
{
    TDM dm;
    // The data module carries the object name "DM".
    QCOMPARE(dm.objectName(), QStringLiteral("DM"));
    QVERIFY(dm.SysImageListSmall);
    QList<qint64> keys;
    for (int index : {TDM::kSoundHigh, TDM::kSoundOff, TDM::kPause, TDM::kPlay}) {
        // Each icon is fetched by one of the four player indices defined in TDM.
        const QIcon icon = dm.VIL_ImageEditor(index);
        QVERIFY2(!icon.isNull(), qPrintable(QString::number(index)));
        const QImage img = icon.pixmap(24, 24).toImage();
        QCOMPARE(img.size(), QSize(24, 24));
        // Drawn, not blank: some pixels are opaque.
        bool opaque = false;
        // The loops stop at the first pixel with an alpha above 128.
        for (int y = 0; y < img.height() && !opaque; ++y)
            for (int x = 0; x < img.width() && !opaque; ++x)
                opaque = qAlpha(img.pixel(x, y)) > 128;
        QVERIFY(opaque);
        // Hashing the raw pixel bytes lets the four icons be told apart; equal hashes would point
        // to identical pictures.
        keys << qHash(QByteArray(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes()));
    }
    QCOMPARE(QSet<qint64>(keys.begin(), keys.end()).size(), 4);  // four different pictures
    // Index 0 and kImageEditorCount lie outside the icons handed out, and both give null icons.
    QVERIFY(dm.VIL_ImageEditor(0).isNull());
    QVERIFY(dm.VIL_ImageEditor(TDM::kImageEditorCount).isNull());
}

void TestLang::languageCodeOfTableNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    // Names match in the language itself or in English, ignoring letter case and surrounding
    // blanks.
    QTest::newRow("built-in table") << "Русский" << "ru";
    QTest::newRow("lower case") << "русский" << "ru";
    QTest::newRow("English name") << "Russian" << "ru";
    QTest::newRow("blanks around") << " Deutsch " << "de";
    QTest::newRow("English") << "English" << "en";
    QTest::newRow("Ukrainian") << "Українська" << "uk";
    // An unknown or empty name gives an empty code.
    QTest::newRow("no such language") << "Эльфийский" << "";
    QTest::newRow("empty") << "" << "";
}

void TestLang::languageCodeOfTableNames()
{
    QFETCH(QString, name);
    QFETCH(QString, code);
    QCOMPARE(LanguageCodeOf(name), code);
}

// Qt's own standard button texts, as QMessageBox and QDialogButtonBox ask for them.
static QString qtCancel()
{
    // QPlatformTheme is the context in which Qt translates its standard button texts, so this
    // returns whatever translation is installed at the moment of the call.
    return QCoreApplication::translate("QPlatformTheme", "Cancel");
}

void TestLang::qtTextsFollowTheTablesLanguage_data()
{
    // Qt's translations are installed with the program (scripts/setup): Russian must be
    // there, so a missing package fails here.
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("cancel");
    // Each row calls Apply(first) and then Apply(second). installed is the result of the second
    // call, and code and cancel describe the state after it; an empty name applies no table.
    QTest::newRow("built-in table") << "" << "Русский" << true << "ru" << "Отмена";
    QTest::newRow("same language again") << "Русский" << "Russian" << true << "ru" << "Отмена";
    // Applying no table, or a language with no code, removes the Russian translation again, and
    // Qt's texts fall back to English.
    QTest::newRow("Russian, then no table") << "Русский" << "" << false << "" << "Cancel";
    QTest::newRow("Russian, then an unknown language") << "Русский" << "Эльфийский" << false << "" << "Cancel";
    // Whatever the German call did, Russian must end up installed.
    QTest::newRow("German, then Russian") << "Deutsch" << "Русский" << true << "ru" << "Отмена";
}

void TestLang::qtTextsFollowTheTablesLanguage()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, installed);
    QFETCH(QString, code);
    QFETCH(QString, cancel);
    // Fails instead of skipping when qtbase_ru.qm is missing from Qt's translations folder.
    QVERIFY2(QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_ru.qm"),
             "Qt's translations are not installed (scripts/setup)");
    // Each row gets a fresh TQtTexts, and the previous row's object, destroyed at the end of its
    // row, took its translations with it.
    TQtTexts texts;
    texts.Apply(first);
    QCOMPARE(texts.Apply(second), installed);
    QCOMPARE(texts.Code(), code);
    QCOMPARE(qtCancel(), cancel);
}

void TestLang::qtTextsGoWithTheirObject()
{
    {
        TQtTexts texts;
        QVERIFY(texts.Apply(QStringLiteral("Русский")));
        QCOMPARE(qtCancel(), QStringLiteral("Отмена"));
    }
    // Leaving the scope destroyed texts, which removed the Russian translation again.
    QCOMPARE(qtCancel(), QStringLiteral("Cancel"));
    // A folder without Qt's translations: English stays and nothing fails.
    TQtTexts elsewhere(m_dir.path());
    // Apply fails, the code stays empty and no translation is installed.
    QVERIFY(!elsewhere.Apply(QStringLiteral("Русский")));
    QCOMPARE(elsewhere.Code(), QString());
    QCOMPARE(qtCancel(), QStringLiteral("Cancel"));
}

// QTEST_MAIN is used instead of the GUI-less form because the icon test draws pixmaps, which need
// a GUI application.
QTEST_MAIN(TestLang)
#include "tst_lang.moc"
