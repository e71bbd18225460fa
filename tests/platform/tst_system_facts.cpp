// The system facts read from a /proc, /sys and /etc tree that each test writes itself.
#include "core/common.h"
#include "platform/system_facts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <set>

namespace {

// Parent directories are made first, so any depth below root works. A failed open records a
// failure through QVERIFY and returns from this helper without writing.
void WriteFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// One /proc/cpuinfo processor stanza, ending in a blank line. Every block claims 4 siblings and 2
// cpu cores. The extra text goes just before the flags line and must end in a newline to stay a
// line of its own.
QByteArray CpuBlock(int processor, int physicalId, int coreId, const char* name, const char* extra = "")
{
    return QStringLiteral("processor\t: %1\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 85\n"
                          "model name\t: %2\nstepping\t: 7\nphysical id\t: %3\nsiblings\t: 4\n"
                          "core id\t\t: %4\ncpu cores\t: 2\n%5flags\t\t: fpu vme sse2\n\n")
        .arg(processor)
        .arg(QLatin1String(name))
        .arg(physicalId)
        .arg(coreId)
        .arg(QLatin1String(extra))
        .toUtf8();
}

// Kernel topology of one logical processor.
void WriteTopology(const QString& root, int cpu, int package, const QByteArray& coreCpus)
{
    // The sysfs path is laid out below root, and each value gets the trailing newline the kernel
    // writes.
    const QString dir = root + QStringLiteral("/sys/devices/system/cpu/cpu%1/topology/").arg(cpu);
    WriteFile(dir + QStringLiteral("physical_package_id"), QByteArray::number(package) + '\n');
    WriteFile(dir + QStringLiteral("core_cpus_list"), coreCpus + '\n');
}

}  // namespace

class TestSystemFacts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void twoPackagesFromTopology();
    void packagesFromCpuinfoAlone();
    void processorWithoutX86Fields();
    void noCpuinfo();
    void hugeSwapIn64Bits();
    void meminfoMissing();
    void bootTime();
    void osRelease_data();
    void osRelease();
    void machineWithoutDmi();
    void dmiFields();
    void drmDriver();
    void systemLocale_data();
    void systemLocale();
    void languageIdOfLocale_data();
    void languageIdOfLocale();
    void everyTableIdHasAName();
    void liveSystemAnswers();
};

void TestSystemFacts::twoPackagesFromTopology()
{
    // Two sockets of two cores with two threads each. cpuinfo's core ids repeat across the
    // dies of package 1, where only the kernel's core lists tell the cores apart.
    QTemporaryDir root;
    QByteArray cpuinfo;
    const char* name = "Intel(R) Xeon(R) Gold 6230 CPU @ 2.10GHz";
    for (int cpu = 0; cpu < 8; ++cpu)
        cpuinfo += CpuBlock(cpu, cpu / 4, 0, name);
    WriteFile(root.filePath(QStringLiteral("proc/cpuinfo")), cpuinfo);
    // Cpus 0 and 2 share one core list and 1 and 3 another, so package 0 has two distinct lists: 2
    // cores and 4 threads. Package 1 repeats this with 4-7.
    const QByteArray coreLists[] = {"0,2", "1,3", "0,2", "1,3", "4,6", "5,7", "4,6", "5,7"};
    for (int cpu = 0; cpu < 8; ++cpu)
        WriteTopology(root.path(), cpu, cpu < 4 ? 0 : 3, coreLists[cpu]);

    // Packages are expected in ascending id order.
    const std::vector<CpuPackage> packages = ReadCpuPackages(root.path());
    QCOMPARE(packages.size(), size_t(2));
    QCOMPARE(packages[0].packageId, 0);
    QCOMPARE(packages[1].packageId, 3);
    for (const CpuPackage& p : packages) {
        QCOMPARE(p.name, QString::fromLatin1(name));
        QCOMPARE(p.vendor, QStringLiteral("GenuineIntel"));
        QCOMPARE(p.family, QStringLiteral("6"));
        QCOMPARE(p.model, QStringLiteral("85"));
        QCOMPARE(p.stepping, QStringLiteral("7"));
        QCOMPARE(p.cores, 2);
        QCOMPARE(p.threads, 4);
    }
}

void TestSystemFacts::packagesFromCpuinfoAlone()
{
    // No sysfs: "physical id" and "core id" of cpuinfo give the packages and cores.
    QTemporaryDir root;
    QByteArray cpuinfo;
    for (int cpu = 0; cpu < 6; ++cpu)
        cpuinfo += CpuBlock(cpu, cpu % 2, cpu / 2, cpu % 2 ? "Second" : "First");
    WriteFile(root.filePath(QStringLiteral("proc/cpuinfo")), cpuinfo);
    const std::vector<CpuPackage> packages = ReadCpuPackages(root.path());
    QCOMPARE(packages.size(), size_t(2));
    QCOMPARE(packages[0].name, QStringLiteral("First"));
    QCOMPARE(packages[1].name, QStringLiteral("Second"));
    QCOMPARE(packages[0].cores, 3);
    QCOMPARE(packages[0].threads, 3);
}

void TestSystemFacts::processorWithoutX86Fields()
{
    // An ARM board: no model name, family or core id per processor; the name comes from the
    // machine-wide block, "model" of that block is no processor model.
    QTemporaryDir root;
    QByteArray cpuinfo;
    for (int cpu = 0; cpu < 4; ++cpu)
        cpuinfo += QStringLiteral("processor\t: %1\nBogoMIPS\t: 108.00\nCPU implementer\t: 0x41\n"
                                  "CPU part\t: 0xd08\n\n").arg(cpu).toUtf8();
    // This machine-wide block has no "processor" line and comes after all the processor blocks.
    // Its "Processor" line supplies the name, and its "model : 3" must not become the package
    // model.
    cpuinfo += "Hardware\t: BCM2835\nProcessor\t: ARMv8 Processor rev 3 (v8l)\nmodel\t: 3\n";
    WriteFile(root.filePath(QStringLiteral("proc/cpuinfo")), cpuinfo);
    const std::vector<CpuPackage> packages = ReadCpuPackages(root.path());
    QCOMPARE(packages.size(), size_t(1));
    QCOMPARE(packages[0].name, QStringLiteral("ARMv8 Processor rev 3 (v8l)"));
    QCOMPARE(packages[0].family, QString());
    QCOMPARE(packages[0].model, QString());
    QCOMPARE(packages[0].stepping, QString());
    QCOMPARE(packages[0].threads, 4);
    QCOMPARE(packages[0].cores, 4);  // nothing says otherwise: one core per processor
}

void TestSystemFacts::noCpuinfo()
{
    QTemporaryDir root;
    // No proc/cpuinfo below root gives an empty list, not a package with blank fields.
    QVERIFY(ReadCpuPackages(root.path()).empty());
}

void TestSystemFacts::hugeSwapIn64Bits()
{
    // 16 TiB of swap: more kibibytes than 32 bits hold.
    QTemporaryDir root;
    // 17179869184 exceeds 4294967295, the largest 32-bit value. The HugePages_Total line has no
    // unit and is not one of the fields checked.
    WriteFile(root.filePath(QStringLiteral("proc/meminfo")),
              "MemTotal:       16318480 kB\nMemFree:         1022112 kB\nMemAvailable:   10532880 kB\n"
              "Buffers:          412340 kB\nSwapCached:            0 kB\n"
              "SwapTotal:      17179869184 kB\nSwapFree:       17179869000 kB\n"
              "HugePages_Total:       0\n");
    const MemoryInfo m = ReadMemoryInfo(root.path());
    QCOMPARE(m.memTotal.value_or(0), uint64_t(16318480));
    QCOMPARE(m.memFree.value_or(0), uint64_t(1022112));
    QCOMPARE(m.memAvailable.value_or(0), uint64_t(10532880));
    QCOMPARE(m.swapTotal.value_or(0), uint64_t(17179869184ULL));
    QCOMPARE(m.swapFree.value_or(0), uint64_t(17179869000ULL));
}

void TestSystemFacts::meminfoMissing()
{
    QTemporaryDir root;
    // "lots" is not a number, so MemFree stays empty instead of becoming 0. Fields absent from the
    // file stay empty as well.
    WriteFile(root.filePath(QStringLiteral("proc/meminfo")), "MemTotal:       2048 kB\nMemFree: lots\n");
    MemoryInfo m = ReadMemoryInfo(root.path());
    QCOMPARE(m.memTotal.value_or(0), uint64_t(2048));
    QVERIFY(!m.memFree);
    QVERIFY(!m.memAvailable);
    QVERIFY(!m.swapTotal);
    QTemporaryDir empty;
    // With no meminfo file at all, the fields are empty.
    m = ReadMemoryInfo(empty.path());
    QVERIFY(!m.memTotal);
}

void TestSystemFacts::bootTime()
{
    QTemporaryDir root;
    WriteFile(root.filePath(QStringLiteral("proc/stat")),
              "cpu  1 2 3 4\nintr 5\nctxt 6\nbtime 1700000000\nprocesses 7\n");
    QCOMPARE(ReadBootTime(root.path()), QDateTime::fromSecsSinceEpoch(1700000000));
    // The result is the same instant as the epoch seconds, expressed in local time.
    QCOMPARE(ReadBootTime(root.path()).timeSpec(), Qt::LocalTime);
    QTemporaryDir empty;
    // A root without proc/stat yields an invalid QDateTime.
    QVERIFY(!ReadBootTime(empty.path()).isValid());
}

void TestSystemFacts::osRelease_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("pretty");
    QTest::addColumn<QString>("versionId");
    QTest::newRow("debian") << "etc/os-release"
                            << QByteArray("PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
                                          "VERSION_ID=\"12\"\nVERSION=\"12 (bookworm)\"\n")
                            << "Debian GNU/Linux 12 (bookworm)" << "12";
    // A single-quoted value keeps its double quotes literally, and an unquoted value ends before "
    // #". In the file, NAME is "Back\\slash \"q\"", which must decode to Back\slash "q" (see the
    // check on r.name).
    QTest::newRow("single quotes, escapes, comments")
        << "etc/os-release"
        << QByteArray("# a comment\nPRETTY_NAME='Some \"Linux\" 1'\nVERSION_ID=1.2 # trailing\n"
                      "NAME=\"Back\\\\slash \\\"q\\\"\"\n")
        << "Some \"Linux\" 1" << "1.2";
    // Only usr/lib/os-release exists, so it is read when etc has none. It has no VERSION_ID, so
    // versionId is expected empty.
    QTest::newRow("only below /usr/lib") << "usr/lib/os-release" << QByteArray("PRETTY_NAME=Arch Linux\nBUILD_ID=rolling\n")
                                         << "Arch Linux" << "";
}

void TestSystemFacts::osRelease()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, text);
    QFETCH(QString, pretty);
    QFETCH(QString, versionId);
    QTemporaryDir root;
    WriteFile(root.filePath(file), text);
    const OsRelease r = ReadOsRelease(root.path());
    QCOMPARE(r.prettyName, pretty);
    QCOMPARE(r.versionId, versionId);
    // Fields outside the data columns are checked only for the rows that set them.
    if (QByteArray(QTest::currentDataTag()) == "single quotes, escapes, comments")
        QCOMPARE(r.name, QStringLiteral("Back\\slash \"q\""));
    if (QByteArray(QTest::currentDataTag()) == "only below /usr/lib")
        QCOMPARE(r.buildId, QStringLiteral("rolling"));
}

void TestSystemFacts::machineWithoutDmi()
{
    QTemporaryDir root;
    // sys/class exists but holds no dmi/id, and every field comes back empty.
    QDir().mkpath(root.filePath(QStringLiteral("sys/class")));
    const DmiInfo d = ReadDmiInfo(root.path());
    QVERIFY(d.boardVendor.isEmpty() && d.boardName.isEmpty() && d.biosVendor.isEmpty() &&
            d.biosVersion.isEmpty() && d.biosDate.isEmpty() && d.biosRelease.isEmpty());
}

void TestSystemFacts::dmiFields()
{
    QTemporaryDir root;
    // Each file ends in a newline that the expected values lack, so the trailing newline must be
    // dropped. bios_vendor and bios_date are never written.
    const QString dir = root.filePath(QStringLiteral("sys/class/dmi/id/"));
    WriteFile(dir + QStringLiteral("board_vendor"), "ASUSTeK COMPUTER INC.\n");
    WriteFile(dir + QStringLiteral("board_name"), "PRIME B450M-A\n");
    WriteFile(dir + QStringLiteral("bios_version"), "3211\n");
    WriteFile(dir + QStringLiteral("bios_release"), "5.14\n");
    const DmiInfo d = ReadDmiInfo(root.path());
    QCOMPARE(d.boardVendor, QStringLiteral("ASUSTeK COMPUTER INC."));
    QCOMPARE(d.boardName, QStringLiteral("PRIME B450M-A"));
    QCOMPARE(d.biosVersion, QStringLiteral("3211"));
    QCOMPARE(d.biosRelease, QStringLiteral("5.14"));
    QCOMPARE(d.biosVendor, QString());  // absent field
}

void TestSystemFacts::drmDriver()
{
    QTemporaryDir root;
    const QString drm = root.filePath(QStringLiteral("sys/class/drm/"));
    // Without sys/class/drm there is no driver, and the result is an empty string.
    QVERIFY(ReadDrmDriver(root.path()).isEmpty());
    // Connectors are no cards; card10 comes after card2; a card names its driver by link or uevent.
    WriteFile(drm + QStringLiteral("card2-DP-1/status"), "connected\n");
    WriteFile(drm + QStringLiteral("card10/device/uevent"), "DRIVER=nouveau\nPCI_ID=10DE:1C82\n");
    WriteFile(drm + QStringLiteral("card2/device/uevent"), "DRIVER=amdgpu\nPCI_ID=1002:67DF\n");
    QCOMPARE(ReadDrmDriver(root.path()), QStringLiteral("amdgpu"));
    // Writing bind creates sys/bus/pci/drivers/i915. The link below resolves from
    // sys/class/drm/card1/device, whose four ".." steps lead up to sys. card1 now comes before
    // card2, and its driver name is the last part of the link target.
    WriteFile(root.filePath(QStringLiteral("sys/bus/pci/drivers/i915/bind")), "");
    QDir().mkpath(drm + QStringLiteral("card1/device"));
    QVERIFY(QFile::link(QStringLiteral("../../../../bus/pci/drivers/i915"), drm + QStringLiteral("card1/device/driver")));
    QCOMPARE(ReadDrmDriver(root.path()), QStringLiteral("i915"));
}

void TestSystemFacts::systemLocale_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected");
    // The "#" line must be skipped and the quotes removed. In the systemd row only LANG counts and
    // LC_TIME is ignored. With no LANG ("none set"), the result is empty.
    QTest::newRow("Debian") << "etc/default/locale" << QByteArray("#  File generated by update-locale\nLANG=\"ru_RU.UTF-8\"\n")
                            << "ru_RU.UTF-8";
    QTest::newRow("systemd") << "etc/locale.conf" << QByteArray("LANG=de_DE.UTF-8\nLC_TIME=en_DK.UTF-8\n") << "de_DE.UTF-8";
    QTest::newRow("none set") << "etc/default/locale" << QByteArray("LC_TIME=C\n") << "";
}

void TestSystemFacts::systemLocale()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    QTemporaryDir root;
    WriteFile(root.filePath(file), text);
    QCOMPARE(ReadSystemLocaleName(root.path()), expected);
}

void TestSystemFacts::languageIdOfLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("id");
    // The codeset after the dot is ignored, but "@latin" selects a different row for sr_RS.
    // "pt-BR" is expected to work like "pt_BR". A region without its own row falls back to the
    // language's own row or to its first row, as the row names say. C, POSIX, empty and unlisted
    // locales give 0.
    QTest::newRow("ru_RU.UTF-8") << "ru_RU.UTF-8" << 1049;
    QTest::newRow("ru_MD") << "ru_MD" << 2073;
    QTest::newRow("en_US.utf8") << "en_US.utf8" << 1033;
    QTest::newRow("en_GB.ISO-8859-1") << "en_GB.ISO-8859-1" << 2057;
    QTest::newRow("en_IN: the language's own row") << "en_IN.UTF-8" << 9;
    QTest::newRow("de_BE: German's first row") << "de_BE.UTF-8" << 1031;
    QTest::newRow("zh_CN.GB18030") << "zh_CN.GB18030" << 2052;
    QTest::newRow("zh_TW") << "zh_TW.UTF-8" << 1028;
    QTest::newRow("es_ES") << "es_ES.UTF-8" << 3082;
    QTest::newRow("sr_RS (Cyrillic)") << "sr_RS" << 3098;
    QTest::newRow("sr_RS@latin") << "sr_RS.UTF-8@latin" << 2074;
    QTest::newRow("ar_SA") << "ar_SA.UTF-8" << 1025;
    QTest::newRow("ar_XX: Arabic") << "ar_XX" << 1;
    QTest::newRow("nb_NO") << "nb_NO.UTF-8" << 1044;
    QTest::newRow("BCP 47 spelling") << "pt-BR" << 1046;
    QTest::newRow("language alone") << "uk" << 1058;
    QTest::newRow("C") << "C" << 0;
    QTest::newRow("C.UTF-8") << "C.UTF-8" << 0;
    QTest::newRow("POSIX") << "POSIX" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("unlisted language") << "tl_PH.UTF-8" << 0;
}

void TestSystemFacts::languageIdOfLocale()
{
    QFETCH(QString, locale);
    QFETCH(int, id);
    QCOMPARE(LanguageIdOfLocale(locale), id);
}

void TestSystemFacts::everyTableIdHasAName()
{
    std::set<int> ids;
    // For every table row, the id must have a name other than "Unknown", and looking up the row's
    // own name must give back that id. A failure reports the row's name.
    for (const LocaleLanguageRow& row : LocaleLanguageRows()) {
        QVERIFY2(GetLanguageNameByLCID(row.id) != QStringLiteral("Unknown"), row.name);
        QCOMPARE(LanguageIdOfLocale(QLatin1String(row.name)), row.id);
        ids.insert(row.id);
    }
    // All but one of the 122 named ids are reached (1070 is Sorbian's id, named "Serbian").
    QCOMPARE(ids.size(), size_t(121));
    QVERIFY(!ids.count(1070));
}

void TestSystemFacts::liveSystemAnswers()
{
    // The running machine: every Linux has these.
    QVERIFY(InstalledRamBytes() > 0);
    QVERIFY(ReadMemoryInfo().memTotal.value_or(0) > 0);
    QVERIFY(!ReadCpuPackages().empty());
    QVERIFY(ReadBootTime().isValid());
    QVERIFY(ReadBootTime() < QDateTime::currentDateTime());
    const KernelInfo k = ReadKernelInfo();
    QCOMPARE(k.sysName, QStringLiteral("Linux"));
    QVERIFY(!k.release.isEmpty());
    QVERIFY(!CodeSet().isEmpty());
    const QDateTime now = QDateTime::currentDateTime();
    // UtcOffsetMinutes counts minutes and offsetFromUtc counts seconds: an offset of 180 minutes
    // must equal 10800 seconds.
    QCOMPARE(UtcOffsetMinutes(now) * 60, now.offsetFromUtc());
}

QTEST_GUILESS_MAIN(TestSystemFacts)
#include "tst_system_facts.moc"
