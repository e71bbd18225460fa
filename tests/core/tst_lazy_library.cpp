/*
 * Tests LazyLibrary, which resolves functions from a shared library named by soname and returns
 * them as typed function pointers. A table of library and symbol pairs expects a pointer where
 * both exist and null where either is absent, the same pointer on a second lookup, and, for the
 * player's version call, a major version matching the client header. A second test has eight
 * threads race on the first lookup and expects each of them to succeed.
 */
#include "core/lazy_library.h"

#include <QTest>

#include <mpv/client.h>

#include <atomic>
#include <thread>
#include <vector>

class TestLazyLibrary : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void functionsFoundOrNull_data();
    void functionsFoundOrNull();
    void firstCallsFromManyThreads();
};

using ApiVersion = unsigned long();

void TestLazyLibrary::functionsFoundOrNull_data()
{
    QTest::addColumn<QByteArray>("soname");
    QTest::addColumn<QByteArray>("function");
    QTest::addColumn<bool>("found");
    QTest::newRow("the player library") << QByteArray(VANTRELO_MPV_LIBRARY) << QByteArray("mpv_client_api_version")
                                        << true;
    QTest::newRow("a function the library lacks") << QByteArray(VANTRELO_MPV_LIBRARY)
                                                  << QByteArray("mpv_no_such_function") << false;
    QTest::newRow("the thumbnail library") << QByteArray(VANTRELO_THUMBNAILER_LIBRARY)
                                           << QByteArray("video_thumbnailer_create") << true;
    QTest::newRow("a library that is not installed") << QByteArray("libvantrelo-missing.so.7")
                                                     << QByteArray("mpv_client_api_version") << false;
}

void TestLazyLibrary::functionsFoundOrNull()
{
    QFETCH(QByteArray, soname);
    QFETCH(QByteArray, function);
    QFETCH(bool, found);
    LazyLibrary library(soname.constData());
    // ApiVersion matches mpv_client_api_version; it is used for every row because the other rows
    // only test whether the pointer is null.
    auto* f = library.Function<ApiVersion>(function.constData());
    QCOMPARE(f != nullptr, found);
    // Asked again, the same answer without opening anything anew.
    QVERIFY(library.Function<ApiVersion>(function.constData()) == f);
    // The upper 16 bits hold the major API version, so a library whose minor version differs from
    // the header still passes.
    if (function == "mpv_client_api_version" && f)
        QCOMPARE(f() >> 16, MPV_CLIENT_API_VERSION >> 16);  // the version the program was built for
}

void TestLazyLibrary::firstCallsFromManyThreads()
{
    LazyLibrary library(VANTRELO_MPV_LIBRARY);
    std::atomic<int> found{0};
    std::vector<std::thread> threads;
    // No thread has looked the symbol up before, so all eight can reach the first, resolving call
    // together; any null result leaves the count short of 8.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            if (library.Function<ApiVersion>("mpv_client_api_version"))
                ++found;
        });
    for (std::thread& t : threads)
        t.join();
    QCOMPARE(found.load(), 8);
}

QTEST_GUILESS_MAIN(TestLazyLibrary)
#include "tst_lazy_library.moc"
