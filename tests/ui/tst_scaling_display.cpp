// The windows at 96, 144 and 192 pixels per inch, set as desktops set them (the X resource
// Xft.dpi): every text fits its widget, sizes and fonts grow in proportion. And the program
// counts device pixels whatever scale factor the environment names.
#include "core/common.h"
#include "core/lang.h"
#include "core/screens.h"
#include "liveview/monitor_views.h"
#include "platform/device_pixels.h"
#include "support/desktop.h"
#include "support/fit_walker.h"
#include "support/image_fixtures.h"
#include "support/main_window_start.h"
#include "support/testsupport.h"
#include "support/x_resources.h"
#include "ui/about.h"
#include "ui/image_viewer.h"
#include "ui/main_window.h"
#include "ui/project_tabs.h"
#include "ui/video_viewer.h"
#include "widgets/data_module.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScopeGuard>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <map>

using testsupport::runX;
using testsupport::SavedXResources;
using testsupport::waitUntil;
using testsupport::WidgetWalk;

namespace {

// The monitors as the X server counts them (RandR monitors), by name: no scale factor of
// Qt's stands in between.
std::map<QString, QRect> serverMonitors()
{
    std::map<QString, QRect> out;
    const auto text = runX(QStringLiteral("xrandr"), {QStringLiteral("--listmonitors")});
    if (!text)
        return out;
    // " 0: +*DUMMY0 1920/508x1080/286+0+0  DUMMY0": the monitor's name after its marks.
    static const QRegularExpression line(QStringLiteral(R"(^\s*\d+: [+*]*(\S+) (\d+)/\d+x(\d+)/\d+\+(-?\d+)\+(-?\d+))"),
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(QString::fromLatin1(*text)); it.hasNext();) {
        const auto m = it.next();
        out[m.captured(1)] = QRect(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(2).toInt(),
                                   m.captured(3).toInt());
    }
    return out;
}

}  // namespace

// What the windows need: a work space with a picture in every secondary monitor's project,
// the data module and the language table.
class WindowsFixture {
public:
    WindowsFixture();
    bool ready() const { return m_dir.isValid() && !m_picture.isEmpty(); }
    const TWorkSpacePaths& paths() const { return m_paths; }
    TDM* dm() const { return m_dm.get(); }
    TLanguage& language() { return m_language; }
    // Every window and page at the resolution this process started with, by what was shown.
    std::map<QString, WidgetWalk> walkEveryWindow();

private:
    QTemporaryDir m_dir;
    TWorkSpacePaths m_paths;
    TLanguage m_language;
    std::unique_ptr<TDM> m_dm = std::make_unique<TDM>();
    QString m_picture;
};

// The environment variable that makes this program walk the windows at the display's
// resolution and write the walks (JSON) to the file it names, instead of running the tests.
constexpr char kWalkInto[] = "VANTRELO_TEST_WALK_INTO";

class TestScalingDisplay : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyWindowScalesWithTheResolution_data();
    void everyWindowScalesWithTheResolution();
    void theProgramStartsScaledToTheResolution_data();
    void theProgramStartsScaledToTheResolution();
    void scaleFactorsOfTheEnvironmentChangeNoMeasure();
    // Run by the test above in a process of its own, under the scale factors.
    void monitorsKeepTheirDevicePixels();

private:
    struct Walks {
        int dpi = 0;  // the resolution the program that walked saw
        std::map<QString, WidgetWalk> views;
    };
    // The walks of every window by a program started at `dpi` (kept for the next rows).
    const Walks& walksAt(int dpi);

    std::unique_ptr<SavedXResources> m_resources;
    std::map<int, Walks> m_walks;
};

WindowsFixture::WindowsFixture()
{
    m_picture = testsupport::solidPicture(m_dir.path(), QStringLiteral("red.png"), Qt::red, {400, 300});
    m_paths.Program_WorkSpace = m_dir.path() + QLatin1Char('/');
    m_paths.Program_WorkSpaceSettingsFN = m_dir.path() + QStringLiteral("/Settings/settings.json");
    QDir().mkpath(m_dir.path() + QStringLiteral("/Settings"));
}

void TestScalingDisplay::initTestCase()
{
    QVERIFY(ScreenCount() >= 2);
    m_resources = std::make_unique<SavedXResources>();
    QVERIFY2(m_resources->valid(), "xrdb cannot reach the display");
}

std::map<QString, WidgetWalk> WindowsFixture::walkEveryWindow()
{
    std::map<QString, WidgetWalk> walks;
    const int dpi = ProgramDpi();
    // A picture in every secondary monitor's project; the window at its size for this
    // resolution, whatever the test display's monitors allow.
    QStringList projects;
    for (int i = 0; i < ScreenCount(); ++i)
        if (const auto s = ScreenAt(i); s && !s->primary)
            projects += QStringLiteral(R"("Project_%1": {"MonitorDescription": "Hall", "Files": [{"FileType": 0,
                "FileSelectedForShow": true, "FileName": "%2", "PauseTime": 15, "Checked": true}]})")
                            .arg(s->deviceName, m_picture);
    if (!testsupport::WriteSettingsFile(m_paths, (QLatin1Char('{') + projects.join(QLatin1Char(',')) + QLatin1Char('}')).toUtf8()))
        return walks;
    std::unique_ptr<TfMain> w = testsupport::StartMainWindow(m_paths, m_dm.get(), m_language);
    if (!w)
        return walks;
    w->resize(ScaleByDPI(QSize(1219, 784), dpi));
    QTest::qWait(400);  // the live view fits its tiles a moment after every change

    for (int i = 0; i < w->TabsProject->count(); ++i) {
        w->TabsProject->setCurrentIndex(i);
        QTest::qWait(150);
        walks[QStringLiteral("main window, tab of ") + w->TabsProject->Data(i).DataString] = testsupport::WalkWidgets(w.get());
    }
    // The live view at the bottom, the primary monitor's page above it.
    w->SetMonitorsViewerPlace(4);
    for (int i = 0; i < w->TabsProject->count(); ++i)
        if (w->TabsProject->Data(i).DataString == QGuiApplication::primaryScreen()->name())
            w->TabsProject->setCurrentIndex(i);
    QTest::qWait(400);
    walks[QStringLiteral("main window, live view at the bottom")] = testsupport::WalkWidgets(w.get());
    w->SetMonitorsViewerPlace(2);

    if (TfAbout* about = ShowAbout(w.get(), m_paths, m_language)) {
        waitUntil([&] { return about->isVisible(); }, 5000);
        auto* pages = about->findChild<QTabWidget*>(QStringLiteral("PC"));
        for (int page = 0; pages && page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            QTest::qWait(150);
            walks[QStringLiteral("about window, page %1").arg(page)] = testsupport::WalkWidgets(about);
        }
        about->close();
    }
    {
        TfImageViewer viewer(w.get(), m_language);
        viewer.ShowFile(m_picture, QFileInfo(m_picture).size());
        waitUntil([&] { return viewer.isVisible() && !viewer.Loading(); }, 5000);
        QTest::qWait(100);
        walks[QStringLiteral("picture preview")] = testsupport::WalkWidgets(&viewer);
        viewer.close();
    }
    {
        TfVideoViewer viewer(w.get(), m_language, m_dm.get());
        viewer.resize(ScaleByDPI(QSize(888, 662), dpi));
        viewer.show();
        waitUntil([&] { return viewer.isVisible(); }, 5000);
        QTest::qWait(100);
        walks[QStringLiteral("video preview")] = testsupport::WalkWidgets(&viewer);
        viewer.close();
    }
    // The close question.
    if (!w->close())
        if (QMessageBox* box = w->CloseQuestion()) {
            waitUntil([&] { return box->isVisible(); }, 5000);
            walks[QStringLiteral("close question")] = testsupport::WalkWidgets(box);
            box->button(QMessageBox::Cancel)->click();
        }
    w->CloseWithoutQuestion();
    return walks;
}

const TestScalingDisplay::Walks& TestScalingDisplay::walksAt(int dpi)
{
    Walks& walks = m_walks[dpi];
    if (!walks.views.empty() || !SavedXResources::setDpi(dpi))
        return walks;
    // Qt reads Xft.dpi once, when the application starts: a program of its own per resolution.
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/walks.json");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kWalkInto), file);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForStarted(5000) || !child.waitForFinished(120000) || child.exitCode() != 0)
        return walks;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return walks;
    const QJsonObject all = QJsonDocument::fromJson(f.readAll()).object();
    walks.dpi = all.value(QStringLiteral("dpi")).toInt();
    const QJsonObject views = all.value(QStringLiteral("views")).toObject();
    for (auto it = views.constBegin(); it != views.constEnd(); ++it)
        walks.views[it.key()] = testsupport::WalkFromJson(it->toObject());
    return walks;
}

void TestScalingDisplay::everyWindowScalesWithTheResolution_data()
{
    QTest::addColumn<int>("dpi");
    QTest::newRow("96 dpi") << 96;
    QTest::newRow("120 dpi, a quarter larger") << 120;
    QTest::newRow("144 dpi, half as large again") << 144;
    QTest::newRow("192 dpi, twice as large") << 192;
}

void TestScalingDisplay::everyWindowScalesWithTheResolution()
{
    QFETCH(int, dpi);
    const std::map<QString, WidgetWalk>& base = walksAt(96).views;
    QVERIFY(!base.empty());
    QCOMPARE(walksAt(dpi).dpi, dpi);  // the resolution reached the program
    const std::map<QString, WidgetWalk>& walks = walksAt(dpi).views;
    QCOMPARE(walks.size(), base.size());
    QStringList faults;
    for (const auto& [view, walk] : walks) {
        for (const QString& p : walk.problems)
            faults.append(view + QStringLiteral(": ") + p);
        if (dpi != 96)
            for (const QString& p : testsupport::NotInProportion(base.at(view), walk, dpi))
                faults.append(view + QStringLiteral(": ") + p);
    }
    for (const QString& f : faults)
        qWarning().noquote() << f;
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 faults, listed above").arg(faults.size())));
    // The about window keeps its proportions as a whole.
    const QSize about = walks.at(QStringLiteral("about window, page 0")).measures.value(QStringLiteral("fAbout")).size;
    QCOMPARE(about, ScaleByDPI(QSize(838, 562), dpi).boundedTo(QGuiApplication::primaryScreen()->availableGeometry().size()));
}

void TestScalingDisplay::theProgramStartsScaledToTheResolution_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QString>("scaleFactor");  // QT_SCALE_FACTOR and every monitor's, as some desktops set them
    QTest::newRow("96 dpi") << 96 << QString();
    QTest::newRow("144 dpi") << 144 << QString();
    QTest::newRow("192 dpi") << 192 << QString();
    QTest::newRow("96 dpi, scale factor 1.5") << 96 << QStringLiteral("1.5");
    QTest::newRow("144 dpi, scale factor 2") << 144 << QStringLiteral("2");
}

void TestScalingDisplay::theProgramStartsScaledToTheResolution()
{
    QFETCH(int, dpi);
    QFETCH(QString, scaleFactor);
    QVERIFY(SavedXResources::setDpi(dpi));
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString runtime = home.path() + QStringLiteral("/run");
    QVERIFY(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "QT_ENABLE_HIGHDPI_SCALING", "XDG_DOCUMENTS_DIR"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    if (!scaleFactor.isEmpty()) {
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), scaleFactor);
        QStringList each;
        for (int i = 0; i < ScreenCount(); ++i)
            each.append(scaleFactor);
        env.insert(QStringLiteral("QT_SCREEN_SCALE_FACTORS"), each.join(QLatin1Char(';')));
    }
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(testsupport::binaryDir() + QStringLiteral("/vantrelo"), {});
    QVERIFY(app.waitForStarted(5000));
    const auto stop = qScopeGuard([&] {
        app.terminate();
        if (!app.waitForFinished(10000))
            app.kill();
        app.waitForFinished(5000);
    });
    // The main window as the X server has it.
    QByteArray ids;
    QVERIFY(waitUntil([&] {
        return testsupport::xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                     QString::number(app.processId()), QStringLiteral("--name"), QStringLiteral("Vantrelo")},
                                    &ids) && !ids.trimmed().isEmpty();
    }, 20000));
    const QByteArray id = ids.trimmed().split('\n').first();
    const auto info = runX(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::fromLatin1(id)});
    QVERIFY(info);
    const auto field = [&](const char* name) {
        const QRegularExpression re(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(name)));
        return re.match(QString::fromLatin1(*info)).captured(1).toInt();
    };
    const QRect window(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
    // Its size at 96 pixels per inch, scaled, as far as the primary monitor's free area holds
    // it with the window manager's frame; all of the frame there.
    const QRect frame = testsupport::frameOf(id.toUInt());
    const QRect free = testsupport::freeAreaOf(QGuiApplication::primaryScreen()->geometry());
    QCOMPARE(window.size(), ScaleByDPI(QSize(1219, 784), dpi).boundedTo(free.size() - (frame.size() - window.size())));
    QVERIFY2(free.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y())
                                                  .arg(frame.width()).arg(frame.height())));
}

void TestScalingDisplay::scaleFactorsOfTheEnvironmentChangeNoMeasure()
{
    QVERIFY(SavedXResources::setDpi(96));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1.5"));
    env.insert(QStringLiteral("QT_SCREEN_SCALE_FACTORS"), QStringLiteral("1.5;1.5;1.5"));
    env.insert(QStringLiteral("QT_AUTO_SCREEN_SCALE_FACTOR"), QStringLiteral("1"));
    const QString fault = testsupport::runTestInOwnProcess(QStringLiteral("monitorsKeepTheirDevicePixels"), env);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestScalingDisplay::monitorsKeepTheirDevicePixels()
{
    const std::map<QString, QRect> server = serverMonitors();
    QVERIFY(server.size() >= 2);
    WindowsFixture fixture;
    QVERIFY(fixture.ready());
    QVERIFY(testsupport::WriteSettingsFile(fixture.paths(), QByteArray("{}")));
    std::unique_ptr<TfMain> w = testsupport::StartMainWindow(fixture.paths(), fixture.dm(), fixture.language());
    QVERIFY(w);
    const QString primaryName = QGuiApplication::primaryScreen()->name();
    QVERIFY(server.count(primaryName));
    // The main window lies on the primary monitor.
    const QRect frame = w->frameGeometry();
    QVERIFY2(server.at(primaryName).contains(frame),
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
    // Every tile names its monitor's size in device pixels, and every tab its device.
    for (bool vertical : {true, false}) {
        TMyMonitorsScreen* list = w->LiveViewList(vertical);
        QVERIFY(list);
        QCOMPARE(size_t(list->Count()), server.size());
        for (int i = 0; i < list->Count(); ++i) {
            TfMonitorScreen* tile = list->Tile(i);
            QVERIFY(tile);
            const QString name = tile->FMonitorInfo.deviceName;
            QVERIFY2(server.count(name), qPrintable(name));
            const QRect r = server.at(name);
            QCOMPARE(tile->Label_MonSize->text(), QStringLiteral("%1 x %2").arg(r.width()).arg(r.height()));
            QCOMPARE(tile->FMonitorInfo.rect, r);
        }
    }
    QStringList captions;
    for (int i = 0; i < w->TabsProject->count(); ++i)
        captions.append(w->TabsProject->tabText(i));
    for (const auto& [name, r] : server)
        QVERIFY2(captions.join(QLatin1Char('|')).contains(QStringLiteral("%1 x %2").arg(r.width()).arg(r.height())),
                 qPrintable(captions.join(QLatin1Char('|'))));
    w->CloseWithoutQuestion();
}

int main(int argc, char** argv)
{
    // As the program's own start does, before the application exists.
    CountInDevicePixels();
    QApplication app(argc, argv);
    if (const QString into = qEnvironmentVariable(kWalkInto); !into.isEmpty()) {
        WindowsFixture fixture;
        if (!fixture.ready())
            return 2;
        QJsonObject views;
        for (const auto& [view, walk] : fixture.walkEveryWindow())
            views.insert(view, testsupport::WalkToJson(walk));
        const QJsonObject all{{QStringLiteral("dpi"), ProgramDpi()}, {QStringLiteral("views"), views}};
        QFile f(into);
        return f.open(QIODevice::WriteOnly) && f.write(QJsonDocument(all).toJson()) > 0 ? 0 : 3;
    }
    TestScalingDisplay test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scaling_display.moc"
