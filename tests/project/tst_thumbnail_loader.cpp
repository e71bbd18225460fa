// Thumbnails of pictures and videos: size and orientation, refused pictures, the loader's
// delivery, priorities, cancelling, failed videos, and receivers or loaders deleted while
// jobs are in flight.
#include "core/common.h"
#include "core/events.h"
#include "project/thumbnail_loader.h"
#include "support/clips.h"
#include "support/image_fixtures.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/resource.h>

#include <map>

using namespace testsupport;

namespace {

// Red and blue are the two halves of every test picture; the pixel checks in pictures_data expect
// red at the left and blue at the right of an upright one.
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kGreen = qRgb(0, 128, 0);
// The thumbnail box used throughout; thumbnailBoxFollowsDpi shows it is the box for 96 dpi.
const QSize kBox(80, 60);

// Compares only the red, green and blue channels, each within `tolerance`, and ignores alpha, so
// lossy JPEG or scaled pixels still match a pure colour.
bool near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// An empty size never fits, so a null thumbnail fails this check rather than passing as zero by
// zero.
bool fitsBox(QSize size, QSize box)
{
    return !size.isEmpty() && size.width() <= box.width() && size.height() <= box.height();
}

// On Linux ru_maxrss is the process's peak resident size in KiB; it can only rise, so only the
// growth since an earlier reading shows what a call cost.
long maxRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The video tests need ffmpeg on the PATH to make clips and skip when it is absent.
bool hasFfmpeg()
{
    return !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty();
}

// Collects the thumbnails delivered to it, and on which thread they came.
class Receiver final : public QObject {
public:
    // One delivery: the row it was asked for and the image, which is null when the loader gave up.
    struct Got {
        uint64_t rowId;
        QImage image;
    };
    std::vector<Got> got;
    // Set when any delivery is handled on a thread other than the receiver's; the tests expect it
    // to stay false.
    bool offMainThread = false;

    // How many deliveries came for one row, so duplicates show as a count above 1.
    int count(uint64_t rowId) const
    {
        return int(std::count_if(got.begin(), got.end(), [&](const Got& g) { return g.rowId == rowId; }));
    }
    // Row ids in arrival order, which the priority and cancel tests compare against an expected
    // sequence.
    std::vector<uint64_t> order() const
    {
        std::vector<uint64_t> rows;
        for (const Got& g : got)
            rows.push_back(g.rowId);
        return rows;
    }

protected:
    // Thumbnails arrive as posted events, so they are only seen while the event loop runs, as in
    // waitUntil or sendPostedEvents.
    bool event(QEvent* e) override
    {
        if (e->type() != WM_THUMBNAIL_READY)
            return QObject::event(e);
        if (QThread::currentThread() != thread())
            offMainThread = true;
        const auto* ready = static_cast<TThumbnailReadyEvent*>(e);
        got.push_back({ready->rowId(), ready->image()});
        return true;
    }
};

}  // namespace

// Each test builds its own loader and receiver over the files that initTestCase writes once into
// the temporary directory.
class TestThumbnailLoader : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void refusedPictures_data();
    void refusedPictures();
    void thumbnailSize_data();
    void thumbnailSize();
    void thumbnailBoxFollowsDpi();
    void pictures_data();
    void pictures();
    void deliversEveryRequestOnce();
    void higherPriorityFirst();
    void askingAgainRaisesPriority();
    void cancelBeforeStart();
    void cancelAllDropsRunningResults();
    void askedAgainAfterCancel();
    void receiverDeletedInFlight_data();
    void receiverDeletedInFlight();
    void loaderDeletedInFlight();
    void videos_data();
    void videos();
    void videosInParallel();
    void failedVideoNeverRetried();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    void write(const QString& name, const QByteArray& bytes) const;
    QString clip(const QString& name, const QString& colour, QSize size);
    // With one worker: the slow picture as row 1 (it starts at once), then rows `first` to
    // `last` queued behind it with `priority`.
    void queueBehindSlow(TThumbnailLoader& loader, uint64_t first, uint64_t last, int priority) const;
    // Rows 1 to 60 of all kinds of pictures, the slow one among them.
    void requestMixed(TThumbnailLoader& loader) const;

    // Removed with its contents when the test object is destroyed.
    QTemporaryDir m_dir;
    QStringList m_pictures;  // readable pictures of several kinds
    QString m_slow;          // a picture that keeps one worker busy for a while
};

void TestThumbnailLoader::write(const QString& name, const QByteArray& bytes) const
{
    QFile f(path(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

QString TestThumbnailLoader::clip(const QString& name, const QString& colour, QSize size)
{
    return makeClip(m_dir.path(), name, colour, 1.0, size);
}

// Row 1 is asked first with priority 0, so the single worker picks up the slow picture before the
// other rows are queued; their order then depends only on priority and asking order.
void TestThumbnailLoader::queueBehindSlow(TThumbnailLoader& loader, uint64_t first, uint64_t last,
                                          int priority) const
{
    // Row 1's request; with one worker it is running before any later request is queued.
    loader.Request(1, m_slow, 0, kBox, 0);
    for (uint64_t row = first; row <= last; ++row)
        loader.Request(row, m_pictures.at(int(row % uint64_t(m_pictures.size()))), 0, kBox, priority);
}

// Every seventh row (7, 14 … 56) is the slow picture, so several workers stay busy at once; odd
// rows get priority 1 and even rows 0.
void TestThumbnailLoader::requestMixed(TThumbnailLoader& loader) const
{
    for (uint64_t row = 1; row <= 60; ++row)
        loader.Request(row, row % 7 == 0 ? m_slow : m_pictures.at(int(row % uint64_t(m_pictures.size()))), 0, kBox,
                       int(row % 2));
}

void TestThumbnailLoader::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Kept as an image so the EXIF JPEGs below all encode the same 200 by 100 picture.
    const QImage redBlue = halves({200, 100}, kRed, kBlue);
    write("wide.png", encode(redBlue, "png"));
    write("small.png", encode(halves({40, 30}, kRed, kBlue), "png"));
    write("thin.png", encode(halves({1000, 10}, kRed, kBlue), "png"));
    write("tall.bmp", encode(halves({100, 300}, kRed, kBlue), "bmp"));
    // Only the declared orientation differs between these four files; pictures_data expects 1
    // upright, 3 turned half, and 6 and 8 turned to 30 by 60 with red at the top or bottom.
    for (const int orientation : {1, 3, 6, 8})
        write(QStringLiteral("exif%1.jpg").arg(orientation), jpegWithOrientation(redBlue, orientation));
    // Only a header declaring 50000 by 50000 pixels, so the size must be judged before decoding.
    write("bomb.png", pngHeaderOnly({50000, 50000}));
    // A small valid JPEG whose declared size is rewritten to 50000 by 50000.
    write("bomb.jpg", withJpegSize(encode(halves({64, 48}, kRed, kBlue), "jpeg"), {50000, 50000}));
    // A fixed byte repeated 3000 times, which no image reader accepts.
    write("garbage.png", QByteArray(3000, '\x5A'));
    // A directory with a picture's name, so refusal cannot rest on the extension.
    QVERIFY(QDir(m_dir.path()).mkdir("folder.png"));
    // Five readable pictures; helpers pick one by row % 5.
    m_pictures = {path("wide.png"), path("small.png"), path("tall.bmp"), path("exif6.jpg"), path("exif3.jpg")};

    // Noise compresses badly, so this picture takes a while to decode.
    QImage noise(2400, 2400, QImage::Format_RGB32);
    // A fixed seed makes the noise, and so the decode time, the same on every run.
    quint32 seed = 12345;
    for (int y = 0; y < noise.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x) {
            // Each step updates the seed; its upper 24 bits become the pixel's colour and alpha is
            // forced opaque.
            seed = seed * 1664525u + 1013904223u;
            line[x] = 0xFF000000u | (seed >> 8);
        }
    }
    QVERIFY(noise.save(path("slow.png"), "PNG", 0));
    m_slow = path("slow.png");
}

void TestThumbnailLoader::refusedPictures_data()
{
    QTest::addColumn<QString>("name");
    // Bombs first: the process's peak memory is measured against what it was before.
    QTest::newRow("png declaring 50000x50000") << "bomb.png";
    QTest::newRow("jpeg declaring 50000x50000") << "bomb.jpg";
    QTest::newRow("missing file") << "missing.png";
    QTest::newRow("no picture inside") << "garbage.png";
    QTest::newRow("a folder") << "folder.png";
}

void TestThumbnailLoader::refusedPictures()
{
    QFETCH(QString, name);
    // Read just before the call so only this call's growth counts.
    const long before = maxRssKiB();
    // Every refused file yields a null image rather than an error.
    QVERIFY(MakeImageThumbnail(path(name), kBox).isNull());
    // A decoded bomb would take gigabytes (and even reduced while decoding, 150 MB).
    QVERIFY2(maxRssKiB() - before < 64 * 1024, qPrintable(QString::number(maxRssKiB() - before) + " KiB more"));
}

void TestThumbnailLoader::thumbnailSize_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("thumbnail");
    // 4000 by 3000 scaled by min(80/4000, 60/3000) = 0.02 gives exactly 80 by 60.
    QTest::newRow("12 MP fills the box") << QSize(4000, 3000) << kBox << QSize(80, 60);
    // Scale is min(80/200, 60/100) = 0.4, giving 80 by 40.
    QTest::newRow("wide") << QSize(200, 100) << kBox << QSize(80, 40);
    QTest::newRow("tall") << QSize(100, 200) << kBox << QSize(30, 60);
    // Height limits: 60/61 of 81 is 79.67, and the width comes out as 79, not rounded up to 80.
    QTest::newRow("just too large") << QSize(81, 61) << kBox << QSize(79, 60);
    QTest::newRow("smaller: never enlarged") << QSize(40, 30) << kBox << QSize(40, 30);
    QTest::newRow("the box's size") << QSize(80, 60) << kBox << QSize(80, 60);
    // Width alone fits, but height 600 scaled to 60 makes width 60 × 0.1 = 6.
    QTest::newRow("one side fits") << QSize(60, 600) << kBox << QSize(6, 60);
    // Scaling by 0.08 would make the height 0.8; a 2-pixel minimum applies.
    QTest::newRow("thin: at least 2 pixels") << QSize(1000, 10) << kBox << QSize(80, 2);
    // A picture only 1 pixel high is not raised to 2, since that would enlarge it.
    QTest::newRow("one pixel high stays") << QSize(1000, 1) << kBox << QSize(80, 1);
    QTest::newRow("scaled box") << QSize(4000, 3000) << QSize(120, 90) << QSize(120, 90);
    // An empty picture or an empty box gives an invalid QSize.
    QTest::newRow("empty picture") << QSize(0, 10) << kBox << QSize();
    QTest::newRow("empty box") << QSize(100, 100) << QSize(0, 60) << QSize();
}

void TestThumbnailLoader::thumbnailSize()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, box);
    QFETCH(QSize, thumbnail);
    QCOMPARE(ThumbnailSize(picture, box), thumbnail);
}

void TestThumbnailLoader::thumbnailBoxFollowsDpi()
{
    QCOMPARE(ThumbnailBox(96), QSize(80, 60));
    // The box grows with dpi / 96: 144 gives 1.5 × 80 by 60.
    QCOMPARE(ThumbnailBox(144), QSize(120, 90));
    // 120 / 96 = 1.25, giving 100 by 75.
    QCOMPARE(ThumbnailBox(120), QSize(100, 75));
}

void TestThumbnailLoader::pictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("first");  // a point in the red part
    QTest::addColumn<QPoint>("second");  // a point in the blue part
    QTest::newRow("png, wide") << "wide.png" << QSize(80, 40) << QPoint(10, 20) << QPoint(70, 20);
    QTest::newRow("png smaller than the box") << "small.png" << QSize(40, 30) << QPoint(5, 15) << QPoint(35, 15);
    // 100 by 300 scaled by 60/300 = 0.2 gives 20 by 60.
    QTest::newRow("bmp, tall") << "tall.bmp" << QSize(20, 60) << QPoint(3, 30) << QPoint(17, 30);
    QTest::newRow("png, thin") << "thin.png" << QSize(80, 2) << QPoint(10, 1) << QPoint(70, 1);
    QTest::newRow("jpeg upright") << "exif1.jpg" << QSize(80, 40) << QPoint(10, 20) << QPoint(70, 20);
    // Turned half, so red and blue swap sides.
    QTest::newRow("jpeg turned half") << "exif3.jpg" << QSize(80, 40) << QPoint(70, 20) << QPoint(10, 20);
    // Turned a quarter, the wide picture becomes tall, 200 by 100 read as 100 by 200 scaled to 30
    // by 60, with red on top.
    QTest::newRow("jpeg turned right") << "exif6.jpg" << QSize(30, 60) << QPoint(15, 10) << QPoint(15, 50);
    QTest::newRow("jpeg turned left") << "exif8.jpg" << QSize(30, 60) << QPoint(15, 50) << QPoint(15, 10);
}

void TestThumbnailLoader::pictures()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(QPoint, first);
    QFETCH(QPoint, second);
    const QImage thumb = MakeImageThumbnail(path(name), kBox);
    QCOMPARE(thumb.size(), size);
    // Tolerance 48 allows for JPEG loss and scaling; the hex pixel value is printed on failure.
    QVERIFY2(near(thumb.pixel(first), kRed, 48), qPrintable(QString::number(thumb.pixel(first), 16)));
    QVERIFY2(near(thumb.pixel(second), kBlue, 48), qPrintable(QString::number(thumb.pixel(second), 16)));
}

void TestThumbnailLoader::deliversEveryRequestOnce()
{
    Receiver receiver;
    TThumbnailLoader loader(&receiver);
    QCOMPARE(loader.WorkerCount(), TThumbnailLoader::DefaultWorkerCount());
    // Every core but one, which stays for the main thread; one worker on a single core.
    const int cores = QThread::idealThreadCount();
    // With one core the loader still keeps one worker.
    QCOMPARE(loader.WorkerCount(), cores > 1 ? cores - 1 : 1);
    QStringList files = m_pictures;
    // Seven files, so rows 1 to 40 also hit a refused bomb and a missing file.
    files << path("bomb.png") << path("missing.png");
    std::map<uint64_t, QString> asked;
    for (uint64_t row = 1; row <= 40; ++row) {
        const QString file = files.at(int(row % uint64_t(files.size())));
        asked[row] = file;
        // Priority cycles 0, 1, 2 over the rows.
        loader.Request(row, file, 0, kBox, int(row % 3));
        loader.Request(row, file, 0, kBox, 0);  // asking again changes nothing
    }
    // Duplicate requests for a row do not add jobs: 40 rows, 80 calls.
    QCOMPARE(loader.PendingCount(), 40);
    // Waits up to 60 seconds for all 40 results.
    QVERIFY(waitUntil([&] { return receiver.got.size() >= 40; }, 60000));
    QVERIFY(!receiver.offMainThread);
    QCOMPARE(loader.PendingCount(), 0);
    for (const auto& [row, file] : asked) {
        QCOMPARE(receiver.count(row), 1);
        const auto it = std::find_if(receiver.got.begin(), receiver.got.end(),
                                     [row = row](const Receiver::Got& g) { return g.rowId == row; });
        // Each delivered image must match a direct MakeImageThumbnail call, including being null
        // for refused files.
        const QImage expected = MakeImageThumbnail(file, kBox);
        QCOMPARE(it->image.isNull(), expected.isNull());
        if (expected.isNull())
            continue;
        QVERIFY(fitsBox(it->image.size(), kBox));
        QCOMPARE(it->image.size(), expected.size());
        // Painted without conversion.
        QVERIFY2(it->image.format() == QImage::Format_RGB32 ||
                     it->image.format() == QImage::Format_ARGB32_Premultiplied,
                 qPrintable(QString::number(it->image.format())));
    }
    // Nothing more comes.
    QCoreApplication::sendPostedEvents();
    // After flushing posted events the count is still 40, so no row was delivered twice.
    QCOMPARE(receiver.got.size(), size_t(40));
}

void TestThumbnailLoader::higherPriorityFirst()
{
    Receiver receiver;
    // One worker makes the order of results fully set by the queue.
    TThumbnailLoader loader(&receiver, 1);
    queueBehindSlow(loader, 100, 129, 0);
    // Asked after the thirty rows, but its priority 5 puts it first in the queue; it still comes
    // after row 1, which is already running.
    loader.Request(2, path("wide.png"), 0, kBox, 5);
    // 32 results: row 1, row 2 and rows 100 to 129.
    QVERIFY(waitUntil([&] { return receiver.got.size() >= 32; }, 60000));
    std::vector<uint64_t> expected{1, 2};
    for (uint64_t row = 100; row < 130; ++row)
        expected.push_back(row);  // equal priorities in the order asked
    QCOMPARE(receiver.order(), expected);
}

void TestThumbnailLoader::askingAgainRaisesPriority()
{
    Receiver receiver;
    TThumbnailLoader loader(&receiver, 1);
    // All thirty rows start at priority 1.
    queueBehindSlow(loader, 100, 129, 1);
    loader.Request(120, m_pictures.at(0), 0, kBox, 1);  // the same priority: stays in line
    loader.Request(125, m_pictures.at(0), 0, kBox, 3);
    loader.Request(110, m_pictures.at(0), 0, kBox, 2);
    // A lower priority for a queued row is ignored; 125 keeps 3.
    loader.Request(125, m_pictures.at(0), 0, kBox, 0);  // lower: keeps its higher one
    QVERIFY(waitUntil([&] { return receiver.got.size() >= 31; }, 60000));
    QCoreApplication::sendPostedEvents();
    const std::vector<uint64_t> order = receiver.order();
    // 31 results: row 1 and the thirty rows, none delivered twice despite the extra requests.
    QCOMPARE(order.size(), size_t(31));
    QCOMPARE(order.at(0), uint64_t(1));
    // After the running row 1, priority 3 (row 125), then 2 (row 110), then the rest in asking
    // order from 100.
    QCOMPARE(order.at(1), uint64_t(125));
    QCOMPARE(order.at(2), uint64_t(110));
    QCOMPARE(order.at(3), uint64_t(100));
    QCOMPARE(receiver.count(120), 1);
}

void TestThumbnailLoader::cancelBeforeStart()
{
    Receiver receiver;
    TThumbnailLoader loader(&receiver, 1);
    queueBehindSlow(loader, 10, 19, 0);
    loader.Cancel(11);
    loader.Cancel(15);
    loader.Cancel(999);  // never asked: nothing happens
    // Pending counts the running row 1 too: 1 + 10 − 2 = 9.
    QCOMPARE(loader.PendingCount(), 9);
    loader.Request(99, m_pictures.at(1), 0, kBox, 0);  // comes after all of them
    QVERIFY(waitUntil([&] { return receiver.count(99) == 1; }, 60000));
    QCoreApplication::sendPostedEvents();
    // Cancelled rows 11 and 15 are never delivered; 99, asked last at the same priority, comes
    // last.
    QCOMPARE(receiver.order(), (std::vector<uint64_t>{1, 10, 12, 13, 14, 16, 17, 18, 19, 99}));
    QCOMPARE(loader.PendingCount(), 0);
}

void TestThumbnailLoader::cancelAllDropsRunningResults()
{
    Receiver receiver;
    TThumbnailLoader loader(&receiver, 1);
    queueBehindSlow(loader, 10, 19, 0);
    // Empties the queue and also drops the running slow job's result, so pending drops to 0 at
    // once.
    loader.CancelAll();
    QCOMPARE(loader.PendingCount(), 0);
    // One worker: this job runs after the slow one, so its result comes after the slow one's.
    loader.Request(99, m_pictures.at(1), 0, kBox, 0);
    QVERIFY(waitUntil([&] { return receiver.count(99) == 1; }, 60000));
    QCoreApplication::sendPostedEvents();
    // Only 99 arrives; the slow picture's result, finished earlier, was discarded.
    QCOMPARE(receiver.order(), std::vector<uint64_t>{99});
}

void TestThumbnailLoader::askedAgainAfterCancel()
{
    Receiver receiver;
    TThumbnailLoader loader(&receiver, 1);
    loader.Request(1, m_slow, 0, kBox, 0);  // starts at once
    // Cancelling the running job drops its result, so the later request for row 1 is a new job.
    loader.Cancel(1);
    loader.Request(1, path("wide.png"), 0, kBox, 0);  // a new job behind the running one
    QVERIFY(waitUntil([&] { return receiver.count(1) == 1; }, 60000));
    loader.Request(99, m_pictures.at(1), 0, kBox, 0);
    QVERIFY(waitUntil([&] { return receiver.count(99) == 1; }, 60000));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(receiver.order(), (std::vector<uint64_t>{1, 99}));
    // The new job's picture, not the cancelled one's.
    QCOMPARE(receiver.got.front().image.size(), QSize(80, 40));
}

void TestThumbnailLoader::receiverDeletedInFlight_data()
{
    QTest::addColumn<int>("deliveredBefore");
    // The receiver is deleted either before any delivery or once at least 3 have arrived.
    QTest::newRow("before any result") << 0;
    QTest::newRow("after the first results") << 3;
}

void TestThumbnailLoader::receiverDeletedInFlight()
{
    QFETCH(int, deliveredBefore);
    auto receiver = std::make_unique<Receiver>();
    // Four workers, so several jobs are still running when the receiver goes.
    TThumbnailLoader loader(receiver.get(), 4);
    requestMixed(loader);
    QVERIFY(waitUntil([&] { return receiver->got.size() >= size_t(deliveredBefore); }, 60000));
    receiver.reset();
    // The rest is finished and dropped; under AddressSanitizer nothing touches the receiver.
    QVERIFY(waitUntil([&] { return loader.PendingCount() == 0; }, 120000));
    // The loader keeps working after its receiver is gone.
    loader.Request(1000, m_pictures.at(0), 0, kBox, 0);
    QVERIFY(waitUntil([&] { return loader.PendingCount() == 0; }, 60000));
}

void TestThumbnailLoader::loaderDeletedInFlight()
{
    Receiver receiver;
    auto loader = std::make_unique<TThumbnailLoader>(&receiver, 4);
    requestMixed(*loader);
    QVERIFY(waitUntil([&] { return !receiver.got.empty(); }, 60000));
    // Deleting the loader must not return until its workers stop.
    loader.reset();  // takes the queue back and waits for the running jobs
    const size_t delivered = receiver.got.size();
    // Some of the 60 rows were never delivered because the queue was dropped.
    QVERIFY(delivered < 60);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // Flushing and processing events brings no late result from the destroyed loader.
    QCOMPARE(receiver.got.size(), delivered);
}

void TestThumbnailLoader::videos_data()
{
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QSize>("clipSize");
    QTest::addColumn<QSize>("thumbnail");
    QTest::addColumn<QRgb>("expected");
    QTest::newRow("4:3 fills the box") << "red" << QSize(320, 240) << QSize(80, 60) << kRed;
    // 640 by 360 scaled by 80/640 gives 80 by 45.
    QTest::newRow("16:9") << "blue" << QSize(640, 360) << QSize(80, 45) << kBlue;
    // Height limits: 60/240 of 120 is 30.
    QTest::newRow("portrait fits the height") << "green" << QSize(120, 240) << QSize(30, 60) << kGreen;
}

void TestThumbnailLoader::videos()
{
    if (!hasFfmpeg())
        QSKIP("ffmpeg is not installed: no clip can be made");
    QFETCH(QString, colour);
    QFETCH(QSize, clipSize);
    QFETCH(QSize, thumbnail);
    QFETCH(QRgb, expected);
    const QString file = clip(QStringLiteral("%1-%2x%3.mp4").arg(colour).arg(clipSize.width()).arg(clipSize.height()),
                              colour, clipSize);
    QVERIFY(!file.isEmpty());

    Receiver receiver;
    TThumbnailLoader loader(&receiver, 2);
    // Clips are requested with 1 as the third argument and pictures with 0 throughout.
    loader.Request(7, file, 1, kBox, 0);
    QVERIFY(waitUntil([&] { return receiver.got.size() == 1; }, 60000));
    const QImage thumb = receiver.got.front().image;
    QCOMPARE(thumb.size(), thumbnail);
    // The centre pixel is checked, within 40 per channel, against the clip's colour.
    const QRgb centre = thumb.pixel(thumb.width() / 2, thumb.height() / 2);
    QVERIFY2(near(centre, expected, 40), qPrintable(QString::number(centre, 16)));
    // A clip that gave a thumbnail is not recorded as failed.
    QVERIFY(!loader.IsFailedVideo(file));
}

void TestThumbnailLoader::videosInParallel()
{
    if (!hasFfmpeg())
        QSKIP("ffmpeg is not installed: no clip can be made");
    const QStringList clips{clip("p1.mp4", "red", {320, 240}), clip("p2.mp4", "blue", {640, 360})};
    QVERIFY(!clips.contains(QString()));
    Receiver receiver;
    TThumbnailLoader loader(&receiver, 4);
    for (uint64_t row = 1; row <= 12; ++row)
        loader.Request(row, row % 3 == 0 ? m_pictures.at(0) : clips.at(int(row % 2)), row % 3 == 0 ? 0 : 1, kBox, 0);
    QVERIFY(waitUntil([&] { return receiver.got.size() == 12; }, 120000));
    for (const Receiver::Got& g : receiver.got) {
        // wide.png gives 80 by 40, the 16:9 clip 80 by 45 and the 4:3 clip 80 by 60.
        const QSize expected = g.rowId % 3 == 0 ? QSize(80, 40) : g.rowId % 2 ? QSize(80, 45) : QSize(80, 60);
        QCOMPARE(g.image.size(), expected);
    }
}

void TestThumbnailLoader::failedVideoNeverRetried()
{
    const QString bad = makeCorruptFile(m_dir.path(), "bad.mp4");
    QVERIFY(!bad.isEmpty());
    // The corrupt file gives no thumbnail even when asked directly.
    QVERIFY(MakeVideoThumbnail(bad, kBox).isNull());

    Receiver receiver;
    TThumbnailLoader loader(&receiver, 2);
    loader.Request(1, bad, 1, kBox, 0);
    QVERIFY(waitUntil([&] { return receiver.got.size() == 1; }, 60000));
    // A failed video is still delivered, as a null image.
    QVERIFY(receiver.got.front().image.isNull());
    QVERIFY(loader.IsFailedVideo(bad));
    if (!hasFfmpeg())
        QSKIP("ffmpeg is not installed: the file cannot be mended to show that it is not read again");
    // The file becomes a good clip; this loader still answers from its memory.
    QFile::remove(bad);
    // The clip is made at the same path, so the loader sees the same file name.
    QCOMPARE(clip("bad.mp4", "red", {64, 48}), bad);
    // Read directly, the mended file now gives a thumbnail, so a null result below can only come
    // from the loader's record of failures.
    QVERIFY(!MakeVideoThumbnail(bad, kBox).isNull());
    loader.Request(2, bad, 1, kBox, 0);
    // The answer for a known failure is still posted, not delivered during Request.
    QCOMPARE(receiver.got.size(), size_t(1));  // never from within Request
    QVERIFY(waitUntil([&] { return receiver.got.size() == 2; }, 60000));
    QCOMPARE(receiver.got.back().rowId, uint64_t(2));
    QVERIFY(receiver.got.back().image.isNull());
}

// Runs with a QCoreApplication, no GUI, so the loader's results arrive through its event loop.
QTEST_GUILESS_MAIN(TestThumbnailLoader)
#include "tst_thumbnail_loader.moc"
