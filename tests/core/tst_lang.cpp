#include "core/common.h"
#include "widgets/data_module.h"
#include "core/lang.h"

#include <QFile>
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
    void builtinTablesAgree();
    void lookupKeyHasNoLeadingZeros();
    void loadFileKeepsTableWhenMissingOrBad_data();
    void loadFileKeepsTableWhenMissingOrBad();
    void loadFileEncodings_data();
    void loadFileEncodings();
    void stringListText();
    void playerIcons();

private:
    QString writeFile(const QString& name, const QByteArray& bytes);
    QTemporaryDir m_dir;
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
    LangJSON.reset();
    CurrentLanguage.clear();
}

void TestLang::noTableGivesEmptyText()
{
    for (int n : {0, 1, 45, 1000, -1})
        QCOMPARE(GetLangText(n), QString());
}

void TestLang::builtinRussianTable()
{
    LoadBuiltinLanguage();
    QVERIFY(LangJSON);
    QCOMPARE(CurrentLanguage, QStringLiteral("Русский"));
    QCOMPARE(GetLangText(45), QStringLiteral("Черный пустой экран"));
    QCOMPARE(GetLangText(1), QStringLiteral("Файл"));
    QCOMPARE(GetLangText(27), QStringLiteral("(Изображение на доп. мониторы выводится не будет)"));
    QCOMPARE(GetLangText(51), QStringLiteral("Пауза (для смены картинок по кругу), сек:"));
    QCOMPARE(GetLangText(53), QStringLiteral("Поворот:"));
    QCOMPARE(GetLangText(1000), QString());
    QCOMPARE(GetLangText(18), QString());  // numbers 18-20, 24, 25 are not used
    int count = 0;
    for (int n = 0; n < 100; ++n)
        count += GetLangText(n).isEmpty() ? 0 : 1;
    QCOMPARE(count, 52);
}

void TestLang::builtinTablesAgree()
{
    // The English table carries the same numbers; the data module's lines make the same text.
    TDM dm;
    QVERIFY(dm.LangRussian.StrList.size() > 48);
    QCOMPARE(dm.LangRussian.Text(), BuiltinLanguageText());
    QVERIFY(LoadLanguageText(dm.LangEnglish.Text()));
    QCOMPARE(CurrentLanguage, QStringLiteral("English"));
    QStringList english;
    for (int n = 0; n < 100; ++n)
        english << (GetLangText(n).isEmpty() ? QString() : QString::number(n));
    LoadBuiltinLanguage();
    QStringList russian;
    for (int n = 0; n < 100; ++n)
        russian << (GetLangText(n).isEmpty() ? QString() : QString::number(n));
    QCOMPARE(english, russian);
}

void TestLang::lookupKeyHasNoLeadingZeros()
{
    QVERIFY(LoadLanguageText(R"({"LanguageName":"T","Items":{"5":"five","07":"seven"}})"));
    QCOMPARE(GetLangText(5), QStringLiteral("five"));
    QCOMPARE(GetLangText(7), QString());
    // A table without "Items", or with a text that is no string, answers empty.
    QVERIFY(LoadLanguageText(R"({"LanguageName":"T","Items":{"1":2}})"));
    QCOMPARE(GetLangText(1), QString());
    QVERIFY(LoadLanguageText(R"({"LanguageName":"T"})"));
    QCOMPARE(GetLangText(1), QString());
    QCOMPARE(CurrentLanguage, QStringLiteral("T"));
}

void TestLang::loadFileKeepsTableWhenMissingOrBad_data()
{
    QTest::addColumn<QByteArray>("bytes");  // empty name: no file at all
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("ok");
    QTest::newRow("missing") << QByteArray() << false << true;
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
    LoadBuiltinLanguage();
    const QString path = exists ? writeFile(QStringLiteral("bad lang.json"), bytes)
                                : m_dir.path() + "/нет такого.json";
    QVERIFY(!path.isEmpty());
    QString error;
    QCOMPARE(LoadLanguageFile(path, &error), ok);
    QCOMPARE(error.isEmpty(), ok);
    QCOMPARE(GetLangText(45), QStringLiteral("Черный пустой экран"));
    QCOMPARE(CurrentLanguage, QStringLiteral("Русский"));
}

void TestLang::loadFileEncodings_data()
{
    const QString json = QStringLiteral(R"({"LanguageName":"Тест","Items":{"45":"Чёрный экран"}})");
    QTest::addColumn<QByteArray>("bytes");
    auto encode = [&](QStringConverter::Encoding e) {
        QStringEncoder enc(e, QStringConverter::Flag::WriteBom);
        return QByteArray(enc(json));
    };
    QTest::newRow("utf-8 with mark") << encode(QStringConverter::Utf8);
    QTest::newRow("utf-8 without mark") << json.toUtf8();
    QTest::newRow("utf-16le with mark") << encode(QStringConverter::Utf16LE);
    QTest::newRow("utf-16be with mark") << encode(QStringConverter::Utf16BE);
}

void TestLang::loadFileEncodings()
{
    QFETCH(QByteArray, bytes);
    const QString path = writeFile(QStringLiteral("Язык с пробелом.json"), bytes);
    QString error;
    QVERIFY2(LoadLanguageFile(path, &error), qPrintable(error));
    QCOMPARE(CurrentLanguage, QStringLiteral("Тест"));
    QCOMPARE(GetLangText(45), QStringLiteral("Чёрный экран"));
}

void TestLang::stringListText()
{
    TStringListComponent empty;
    QCOMPARE(empty.Text(), QString());
    QStringList other{"a", "b"};
    TStringListComponent c;
    c.StrList = other;
    other[0] = "changed";
    other.clear();
    QCOMPARE(c.Text(), QStringLiteral("a\r\nb\r\n"));
    QCOMPARE(TStringListComponent::FromResource(":/no/such.json").Text(), QString());
}

void TestLang::playerIcons()
{
    TDM dm;
    QCOMPARE(dm.objectName(), QStringLiteral("DM"));
    QVERIFY(dm.SysImageListSmall);
    QList<qint64> keys;
    for (int index : {TDM::kSoundHigh, TDM::kSoundOff, TDM::kPause, TDM::kPlay}) {
        const QIcon icon = dm.VIL_ImageEditor(index);
        QVERIFY2(!icon.isNull(), qPrintable(QString::number(index)));
        const QImage img = icon.pixmap(24, 24).toImage();
        QCOMPARE(img.size(), QSize(24, 24));
        // Drawn, not blank: some pixels are opaque.
        bool opaque = false;
        for (int y = 0; y < img.height() && !opaque; ++y)
            for (int x = 0; x < img.width() && !opaque; ++x)
                opaque = qAlpha(img.pixel(x, y)) > 128;
        QVERIFY(opaque);
        keys << qHash(QByteArray(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes()));
    }
    QCOMPARE(QSet<qint64>(keys.begin(), keys.end()).size(), 4);  // four different pictures
    QVERIFY(dm.VIL_ImageEditor(0).isNull());
    QVERIFY(dm.VIL_ImageEditor(TDM::kImageEditorCount).isNull());
}

QTEST_MAIN(TestLang)
#include "tst_lang.moc"
