// The file-manager opener against a private D-Bus session bus, with a stand-in file manager
// registered from the test that records what it is asked, and without one (the fallback to
// the desktop's opener, a stand-in here, or nothing at all where there is no opener).
#include "platform/file_manager.h"
#include "support/desktop_opener.h"
#include "support/private_bus.h"
#include "support/testsupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>
#include <optional>

using testsupport::waitUntil;

namespace {

using testsupport::FakeFileManager;
using testsupport::PrivateBus;
constexpr auto Service = testsupport::FileManagerService;
constexpr auto ObjectPath = testsupport::FileManagerObjectPath;

PrivateBus* g_bus = nullptr;

}  // namespace

class TestFileManager : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void fileGoesAsItsUri_data();
    void fileGoesAsItsUri();
    void folderGoesAsItsUri();
    void relativePathIsMadeAbsolute();
    void homeFolder();
    void noServiceOpensTheFolder_data();
    void noServiceOpensTheFolder();
    void silentServiceNeverBlocks();
    void emptyPathDoesNothing();

private:
    void registerFake(bool present);
    // Asks for `path` (a file or a folder) and waits until the route is known.
    std::optional<FileManagerRoute> show(bool folder, const QString& path);

    std::unique_ptr<QDBusConnection> m_fakeBus;
    FakeFileManager m_fake;
    testsupport::FakeDesktopOpener m_opener;
    QTemporaryDir m_dir;
    QString m_dirUri;  // m_dir as the start of a file:// URI
};

void TestFileManager::initTestCase()
{
    QVERIFY(g_bus);
    QCOMPARE(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), g_bus->address());
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    m_fakeBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(g_bus->address(), "fake-file-manager"));
    QVERIFY(m_fakeBus->isConnected());
    QVERIFY(m_fakeBus->registerObject(ObjectPath, &m_fake, QDBusConnection::ExportAllSlots));
    QVERIFY(m_opener.isValid());
    QVERIFY(m_dir.isValid());
    // The temporary folder's own name needs no escaping; the names below do.
    QCOMPARE(QUrl::toPercentEncoding(m_dir.path(), "/"), m_dir.path().toUtf8());
    m_dirUri = "file://" + m_dir.path();
}

void TestFileManager::cleanupTestCase()
{
    // The name is released before its connection is dropped.
    registerFake(false);
    m_fakeBus.reset();
    QDBusConnection::disconnectFromBus("fake-file-manager");
}

void TestFileManager::init()
{
    // Every test starts with the service present and answering, with no recorded calls and an
    // empty opener; tests that need something else change it after this.
    registerFake(true);
    m_fake.calls.clear();
    m_fake.answers = true;
    m_opener.clear();
}

void TestFileManager::cleanup()
{
    registerFake(false);
}

void TestFileManager::registerFake(bool present)
{
    // No connection exists if initTestCase failed before making one, and then there is nothing to
    // register.
    if (!m_fakeBus)
        return;
    if (present)
        QVERIFY(m_fakeBus->registerService(Service));
    else
        m_fakeBus->unregisterService(Service);
    // The check asks through the session connection that the code under test uses, so a test
    // starts only once that side sees the name come or go.
    QCOMPARE(QDBusConnection::sessionBus().interface()->isServiceRegistered(Service).value(), present);
}

std::optional<FileManagerRoute> TestFileManager::show(bool folder, const QString& path)
{
    std::optional<FileManagerRoute> route;
    const auto done = [&route](FileManagerRoute r) { route = r; };
    if (folder)
        ShowFolderInFileManager(path, done);
    else
        ShowFileInFileManager(path, done);
    // Nothing has been answered yet: the call returned without waiting for the bus.
    if (route)
        return {};
    // The wait's result is not checked here; callers check has_value on what comes back.
    waitUntil([&] { return route.has_value(); }, 20000);
    return route;
}

void TestFileManager::fileGoesAsItsUri_data()
{
    // Each row gives a file name and how it must appear in the URI: "100% #1?.png" turns '%' into
    // %25, the blank into %20, '#' into %23 and '?' into %3F, while the shell characters row
    // expects ' ; $ ( ) & to pass unescaped.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("plain") << "picture.jpg"
                           << "picture.jpg";
    QTest::newRow("Cyrillic, blanks and quotes")
        << QString::fromUtf8("Фото \"зал\" 1.jpg") << "%D0%A4%D0%BE%D1%82%D0%BE%20%22%D0%B7%D0%B0%D0%BB%22%201.jpg";
    QTest::newRow("URL delimiters") << "100% #1?.png"
                                    << "100%25%20%231%3F.png";
    QTest::newRow("shell characters") << "a'b;$(c)&d.mp4"
                                      << "a'b;$(c)&d.mp4";
}

void TestFileManager::fileGoesAsItsUri()
{
    QFETCH(QString, name);
    QFETCH(QString, encoded);
    const QString path = m_dir.filePath(name);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();

    const auto route = show(false, path);
    QVERIFY(route.has_value());
    QCOMPARE(*route, FileManagerRoute::FileManager);
    QCOMPARE(m_fake.calls.size(), 1);
    QCOMPARE(m_fake.calls[0].method, "ShowItems");
    QCOMPARE(m_fake.calls[0].uris, QStringList{m_dirUri + "/" + encoded});
    QCOMPARE(m_fake.calls[0].startupId, QString());
    // Turning the URI back into a local path must give the exact path that was asked for.
    QCOMPARE(QUrl(m_fake.calls[0].uris[0]).toLocalFile(), path);
    // The fallback opener must not be used while the service answers.
    QVERIFY(m_opener.urlsSoFar().isEmpty());
}

void TestFileManager::folderGoesAsItsUri()
{
    const QString folder = m_dir.filePath(QString::fromUtf8("Папка \"с\" пробелом"));
    QVERIFY(QDir().mkpath(folder));
    const auto route = show(true, folder);
    QVERIFY(route.has_value());
    QCOMPARE(*route, FileManagerRoute::FileManager);
    QCOMPARE(m_fake.calls.size(), 1);
    QCOMPARE(m_fake.calls[0].method, "ShowFolders");
    QCOMPARE(m_fake.calls[0].uris,
             QStringList{m_dirUri + "/%D0%9F%D0%B0%D0%BF%D0%BA%D0%B0%20%22%D1%81%22%20%D0%BF%D1%80%D0%BE%D0%B1%D0%B5%D0%BB%D0%BE%D0%BC"});
    QVERIFY(m_opener.urlsSoFar().isEmpty());
}

void TestFileManager::relativePathIsMadeAbsolute()
{
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    // "clip 2.mp4" is never created, so the path is made absolute against the current folder
    // without the file having to exist. The folder is restored before any check, because a failing
    // QVERIFY returns at once.
    const auto route = show(false, "clip 2.mp4");
    QVERIFY(QDir::setCurrent(before));
    QVERIFY(route.has_value());
    QCOMPARE(m_fake.calls.size(), 1);
    QCOMPARE(m_fake.calls[0].uris, QStringList{m_dirUri + "/clip%202.mp4"});
}

void TestFileManager::homeFolder()
{
    std::optional<FileManagerRoute> route;
    OpenFileManager([&route](FileManagerRoute r) { route = r; });
    QVERIFY(waitUntil([&] { return route.has_value(); }, 20000));
    QCOMPARE(m_fake.calls.size(), 1);
    QCOMPARE(m_fake.calls[0].method, "ShowFolders");
    // The home folder is expected as a fully encoded file URI.
    QCOMPARE(m_fake.calls[0].uris, QStringList{QUrl::fromLocalFile(QDir::homePath()).toString(QUrl::FullyEncoded)});
}

void TestFileManager::noServiceOpensTheFolder_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("opened");  // relative to the temporary folder
    // A file falls back to its parent folder and a folder to itself. None of these paths are
    // created.
    QTest::newRow("a file opens its folder") << false << QString::fromUtf8("Папка 1/кадр \"2\".jpg")
                                             << QString::fromUtf8("Папка 1");
    QTest::newRow("a folder opens itself") << true << QString::fromUtf8("Папка \"3\"")
                                           << QString::fromUtf8("Папка \"3\"");
}

void TestFileManager::noServiceOpensTheFolder()
{
    QFETCH(bool, folder);
    QFETCH(QString, name);
    QFETCH(QString, opened);
    // With the name released, no file manager is on the bus, so the route must be Fallback.
    registerFake(false);
    const auto route = show(folder, m_dir.filePath(name));
    QVERIFY(route.has_value());
    QCOMPARE(*route, FileManagerRoute::Fallback);
    // The opener may get its URL after the route is told, so it is waited for separately.
    QVERIFY(waitUntil([&] { return !m_opener.urls().isEmpty(); }, 10000));
    QCOMPARE(m_opener.urls(), QList<QUrl>{QUrl::fromLocalFile(m_dir.filePath(opened))});
    QVERIFY(m_fake.calls.isEmpty());
}

void TestFileManager::silentServiceNeverBlocks()
{
    m_fake.answers = false;
    std::optional<FileManagerRoute> route;
    QElapsedTimer t;
    t.start();
    ShowFileInFileManager(m_dir.filePath("a.jpg"), [&route](FileManagerRoute r) { route = r; });
    // The call must return at once, without waiting for the silent service.
    QVERIFY(t.elapsed() < 1000);
    QVERIFY(waitUntil([&] { return !m_fake.calls.isEmpty(); }, 5000));
    // The call has arrived but has had no answer, so the route must not be known yet.
    QVERIFY(!route.has_value());
    // A service that never answers is given up after a while, and the folder opens.
    QVERIFY(waitUntil([&] { return route.has_value(); }, 30000));
    QCOMPARE(*route, FileManagerRoute::Fallback);
    QVERIFY(waitUntil([&] { return !m_opener.urls().isEmpty(); }, 10000));
    // For a file, the folder that opens is the one holding it, here m_dir.
    QCOMPARE(m_opener.urls(), QList<QUrl>{QUrl::fromLocalFile(m_dir.path())});
}

void TestFileManager::emptyPathDoesNothing()
{
    bool told = false;
    // An empty path must never reach the callback, the bus or the opener.
    ShowFileInFileManager(QString(), [&told](FileManagerRoute) { told = true; });
    ShowFolderInFileManager(QString(), [&told](FileManagerRoute) { told = true; });
    // A real request afterwards: once it is answered, the empty ones had their chance.
    QVERIFY(show(true, m_dir.path()).has_value());
    QVERIFY(!told);
    QCOMPARE(m_fake.calls.size(), 1);
    QVERIFY(m_opener.urlsSoFar().isEmpty());
}

int main(int argc, char** argv)
{
    // The bus is made before the application, so that nothing in Qt reaches the user's
    // own session bus first.
    PrivateBus bus;
    // initTestCase checks that DBUS_SESSION_BUS_ADDRESS equals this bus's address, so this step
    // has to leave it set that way.
    if (!testsupport::StartPrivateSessionBus(bus)) {
        std::fprintf(stderr, "could not start a private dbus-daemon\n");
        return 1;
    }
    // g_bus points at the stack object for the length of qExec only, and is cleared before that
    // object is destroyed.
    g_bus = &bus;
    QGuiApplication app(argc, argv);
    TestFileManager test;
    const int result = QTest::qExec(&test, argc, argv);
    g_bus = nullptr;
    return result;
}

#include "tst_file_manager.moc"
