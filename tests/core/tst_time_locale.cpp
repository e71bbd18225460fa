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
