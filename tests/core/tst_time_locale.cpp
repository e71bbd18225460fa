// The time text follows the user's locale: here one that writes times with dots.
#include "core/common.h"

#include <QCoreApplication>
#include <QTest>

class TestTimeLocale : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dotSeparatorFromUserLocale()
    {
        QCOMPARE(TimeSeparatorOf(QLocale::system()), QChar('.'));
        QCOMPARE(SecondsToTimeStr(65, false), QStringLiteral("00.01.05"));
        QCOMPARE(SecondsToTimeStr(3725.25, true), QStringLiteral("01.02.05.250"));
    }
    // The system report's locale facts come from the same user locale.
    void localeFactsFromUserLocale_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("expected");
        QTest::newRow("abbreviated language") << 0x0003 << "FIN";
        QTest::newRow("native language") << 0x0004 << "suomi";
        QTest::newRow("abbreviated country") << 0x0007 << "FI";
        QTest::newRow("native country") << 0x0008 << "Suomi";
        QTest::newRow("ISO 639") << 0x0059 << "fi";
        QTest::newRow("ISO 3166") << 0x005A << "FI";
        QTest::newRow("English language") << 0x1001 << "Finnish";
        QTest::newRow("English country") << 0x1002 << "Finland";
    }
    void localeFactsFromUserLocale()
    {
        QFETCH(int, type);
        QFETCH(QString, expected);
        QCOMPARE(GetSystemLocaleInfo(type), expected);
    }
};

int main(int argc, char* argv[])
{
    // Before Qt reads the user's locale.
    qputenv("LC_ALL", "fi_FI.UTF-8");
    qputenv("LC_TIME", "fi_FI.UTF-8");
    QCoreApplication app(argc, argv);
    TestTimeLocale t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_time_locale.moc"
