// The video preview window without a display: its layout, its player and the audio outputs
// that the project editors read from it.
#include "ui/video_viewer.h"

#include <clocale>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

class TestVideoViewer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void sizedByItsOwnerAndModal();
    void playerListsTheAudioOutputs();
};

void TestVideoViewer::initTestCase()
{
    std::setlocale(LC_NUMERIC, "C");  // as the program does; libmpv refuses other number formats
    qputenv("VANTRELO_MPV_OPTIONS", "vo=null,ao=null");
}

void TestVideoViewer::sizedByItsOwnerAndModal()
{
    QWidget owner;
    owner.resize(1000, 700);
    TfVideoViewer w(&owner);
    QCOMPARE(w.size(), QSize(980, 680));
    QCOMPARE(w.windowModality(), Qt::ApplicationModal);
    QVERIFY(w.isWindow());
    QCOMPARE(w.parentWidget(), &owner);
    QVERIFY(w.PanelVideoMPV->testAttribute(Qt::WA_NativeWindow));
    QVERIFY(w.Label_Info->text().isEmpty());
    QVERIFY(!w.FPlayer);
    for (const char* name : {"PanelBottom", "Label_Info", "PanelButtons", "btnExplorer", "btnClose", "PanelVideo",
                             "PanelVideoMPV", "PanelVideoControls", "L_MPV_Time1", "PaintBox_Progress", "L_MPV_Time2",
                             "PanelMpvButtons", "btnVideoPlayPause", "PanelMpvAudio", "btnVolumeMute",
                             "TrackBar_Volume"})
        QVERIFY2(w.findChild<QWidget*>(name), name);
}

void TestVideoViewer::playerListsTheAudioOutputs()
{
    QWidget owner;
    TfVideoViewer w(&owner);
    w.CreatePlayer();
    QVERIFY(w.FPlayer);
    QVERIFY(w.FPlayer->HasHandle());
    TMPVBasePlayer* first = w.FPlayer.get();
    w.CreatePlayer();
    QCOMPARE(w.FPlayer.get(), first);

    QString list;
    QCOMPARE(w.FPlayer->GetPropertyString(QStringLiteral("audio-device-list"), list), 0);
    const QJsonDocument doc = QJsonDocument::fromJson(list.toUtf8());
    QVERIFY2(doc.isArray(), qPrintable(list));
    QStringList names;
    for (const QJsonValue& v : doc.array())
        names << v.toObject().value(QStringLiteral("name")).toString();
    QVERIFY2(names.contains(QStringLiteral("auto")), qPrintable(list));
    QCOMPARE(w.FPlayer->GetState(), TMPVPlayerState::mpsUnk);  // nothing loaded
}

QTEST_MAIN(TestVideoViewer)
#include "tst_video_viewer.moc"
