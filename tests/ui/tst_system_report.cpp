// The system report's text: its frame, sections and value rules, built from facts gathered
// from a tree the test writes and from the three fake screens DP-1, HDMI-1 and DP-2.
#include "core/common.h"
#include "core/lang.h"
#include "core/monitor_edid.h"
#include "core/screens.h"
#include "platform/randr_outputs.h"
#include "support/edid_fixture.h"
#include "ui/system_report.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <map>

using testsupport::MakeEdid;

namespace {

// The rule line of 83 dashes that frames the head, every section title and the tail;
// headSectionsAndTail pins its length.
const QString kRule = QString(83, QLatin1Char('-'));
// Section titles in the order the report must show them; fixedEnglishLabels also checks that each
// one appears exactly once, untranslated.
const char* const kTitles[] = {"Folders", "Windows", "Locale settings", "Hardware", "Monitors"};

// Creates the parent folders first, so a file such as proc/meminfo can be placed under a fresh
// temporary root that has no proc folder yet.
void WriteFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// The lines of a section: after its title's rule up to the next section (or the tail).
QStringList SectionLines(const QStringList& report, const QString& title)
{
    // An exact whole-line match, so a title that appears only inside a longer line is not found; a
    // missing title yields an empty list.
    const qsizetype t = report.indexOf(title);
    if (t < 0)
        return {};
    // If no later section is found, the section runs up to the five tail lines, which are never
    // included.
    qsizetype end = report.size() - 5;  // the tail: empty, rule, empty, rule, "The End."
    // The scan starts after the title and its rule. A following section opens with a rule and then
    // an empty line. The bound keeps the tail's own rule-then-empty pair, at size-4, out of reach.
    for (qsizetype i = t + 2; i + 1 < report.size() - 5; ++i)
        if (report[i] == kRule && report[i + 1].isEmpty()) {
            end = i;
            break;
        }
    return report.mid(t + 2, end - t - 2);
}

// Keeps report order, so a test can check the order and the count of lines that share a prefix.
QStringList LinesStartingWith(const QStringList& report, const QString& prefix)
{
    QStringList out;
    for (const QString& l : report)
        if (l.startsWith(prefix))
            out << l;
    return out;
}

// Returns the single matching line. If zero or several lines match, it returns "<n lines>", so a
// failed QCOMPARE shows the count instead of a wrong line.
QString LineOf(const QStringList& report, const QString& label)
{
    const QStringList found = LinesStartingWith(report, label);
    return found.size() == 1 ? found.front() : QStringLiteral("<%1 lines>").arg(found.size());
}

// A connected RandR output whose provider is "modesetting"; with no DRM card under the root, that
// name becomes the report's Display device.
RandrOutput Output(uint32_t id, const char* name, const QByteArray& edid)
{
    RandrOutput o;
    o.id = id;
    o.outputName = QString::fromLatin1(name);
    o.providerName = QStringLiteral("modesetting");
    o.connected = true;
    o.edid = edid;
    return o;
}

// Memory, CPU, board and locale facts keep their defaults, so their lines show empty values (see
// noCpuKnown and boardAndFirmware).
SystemReportInput Sample()
{
    SystemReportInput in;
    in.title = QStringLiteral("Information about your system (for support)");
    in.programDir = QStringLiteral("/opt/vantrelo/");
    in.os.prettyName = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    in.os.versionId = QStringLiteral("12");
    in.kernel.sysName = QStringLiteral("Linux");
    in.kernel.release = QStringLiteral("6.1.0-18-amd64");
    in.kernel.machine = QStringLiteral("x86_64");
    // Printed unchanged as minutes: "CurrentTimeZone  : 180".
    in.utcOffsetMinutes = 180;
    in.codeSet = QStringLiteral("UTF-8");
    in.osLocaleName = QStringLiteral("ru_RU.UTF-8");
    // Formats as "17.11.2024 09:05:07" under the English locale in dateTimes.
    in.now = QDateTime(QDate(2024, 11, 17), QTime(9, 5, 7));
    in.lastBoot = QDateTime(QDate(2023, 11, 14), QTime(22, 13, 20));
    // Drives the grouping and decimal separators of the memory figures and the time separator of
    // the date lines.
    in.numberLocale = QLocale(QLocale::English, QLocale::UnitedStates);
    return in;
}

}  // namespace

// Each slot builds a report, either from Sample() or from facts gathered under a temporary root.
// It then checks lines, picked by label or by section, against exact texts.
class TestSystemReport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void headSectionsAndTail();
    void foldersAlwaysSevenLines_data();
    void foldersAlwaysSevenLines();
    void fixedEnglishLabels();
    void monitorsMatchTheExactDeviceName();
    void memoryIn64Bits_data();
    void memoryIn64Bits();
    void unknownMemoryStaysEmpty();
    void everyCpuPackageGetsItsLines();
    void noCpuKnown();
    void operatingSystemValues();
    void dateTimes_data();
    void dateTimes();
    void localeSection();
    void boardAndFirmware();
    void installedRam_data();
    void installedRam();
    void operatingSystemLine_data();
    void operatingSystemLine();
    void versionTexts();
    void rebuildKeepsTheStructure();

private:
    // Passed to GatherSystemReportInput; init and cleanup clear it, so a test that loads the
    // built-in table leaves no translation to the next one.
    TLanguage m_language;
    // Shared by all rows of foldersAlwaysSevenLines; each row works in its own subfolder, named
    // after its data tag.
    QTemporaryDir m_dir;
};

void TestSystemReport::init()
{
    m_language.Clear();
}

void TestSystemReport::cleanup()
{
    m_language.Clear();
}

void TestSystemReport::headSectionsAndTail()
{
    // The head comes first: a product line independent of the input, then the title with a colon
    // added, then an empty line and a rule.
    const QStringList r = BuildSystemReport(Sample());
    QCOMPARE(r.value(0), QStringLiteral("«Vantrelo» v2024.11.17, 17 November 2024 (64-bit)"));
    QCOMPARE(r.value(1), QStringLiteral("Information about your system (for support):"));
    QCOMPARE(r.value(2), QString());
    QCOMPARE(r.value(3), kRule);
    QCOMPARE(kRule.size(), 83);
    // Requiring each title's index to exceed the previous one checks both presence and order; each
    // title must sit between "rule, empty" and a rule.
    qsizetype last = 0;
    for (const char* title : kTitles) {
        const qsizetype i = r.indexOf(QLatin1String(title));
        QVERIFY2(i > last, title);
        QCOMPARE(r[i - 2], kRule);
        QCOMPARE(r[i - 1], QString());
        QCOMPARE(r[i + 1], kRule);
        last = i;
    }
    QCOMPARE(r.mid(r.size() - 5), QStringList({QString(), kRule, QString(), kRule, QStringLiteral("The End.")}));
}

void TestSystemReport::foldersAlwaysSevenLines_data()
{
    // "" writes nothing, "file" an empty file, "folder" a directory of that name.
    QTest::addColumn<QString>("marker");  // what lies at <program>/portable.txt
    QTest::addColumn<QString>("label");
    QTest::newRow("nothing") << "" << "Portable Mode Not Found : ";
    QTest::newRow("a file") << "file" << "Portable Mode Found : ";
    // Only a regular file counts: a directory named portable.txt still reports "Not Found".
    QTest::newRow("a folder of that name") << "folder" << "Portable Mode Not Found : ";
}

void TestSystemReport::foldersAlwaysSevenLines()
{
    QFETCH(QString, marker);
    QFETCH(QString, label);
    // The program folder ends with a slash, and the report prints it exactly as given; the marker
    // path is built on it.
    const QString programDir = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag())) + QLatin1Char('/');
    QDir().mkpath(programDir);
    if (marker == QLatin1String("file"))
        WriteFile(programDir + QStringLiteral("portable.txt"), "");
    else if (marker == QLatin1String("folder"))
        QDir().mkpath(programDir + QStringLiteral("portable.txt"));
    const TWorkSpacePaths paths = TWorkSpacePaths::At(programDir, programDir + QStringLiteral("WorkSpace/"));
    // An empty tree passed as the system root, so gathering finds no system files there.
    QTemporaryDir root;
    const QStringList folders = SectionLines(BuildSystemReport(GatherSystemReportInput(paths, {}, m_language, root.path())),
                                             QStringLiteral("Folders"));
    // The section has seven lines whether or not the marker exists; only the seventh line's label
    // changes.
    QCOMPARE(folders.size(), 7);
    QCOMPARE(folders[0], QStringLiteral("Program_Dir                  : ") + programDir);
    QCOMPARE(folders[1], QStringLiteral("Program_WorkSpace            : ") + programDir + QStringLiteral("WorkSpace/"));
    QVERIFY(folders[2].startsWith(QStringLiteral("Program_WorkSpaceSettings    : ")));
    QVERIFY(folders[3].startsWith(QStringLiteral("Program_WorkSpaceSettingsFN  : ")));
    QVERIFY(folders[4].startsWith(QStringLiteral("Program_WorkSpaceLog         : ")));
    QVERIFY(folders[5].startsWith(QStringLiteral("Program_WorkSpaceLogFN       : ")));
    QCOMPARE(folders[6], label + programDir + QStringLiteral("portable.txt"));
}

void TestSystemReport::fixedEnglishLabels()
{
    // Under the Russian interface only the second line is translated.
    m_language.LoadBuiltin();
    QTemporaryDir root;
    const QStringList r = BuildSystemReport(GatherSystemReportInput(TWorkSpacePaths{}, {}, m_language, root.path()));
    QCOMPARE(r.value(1), QStringLiteral("Информация о вашей системе (для поддержки):"));
    const char* const labels[] = {
        "Program_Dir                  : ", "Program_WorkSpace            : ",
        "Program_WorkSpaceSettings    : ", "Program_WorkSpaceSettingsFN  : ",
        "Program_WorkSpaceLog         : ", "Program_WorkSpaceLogFN       : ", "Portable Mode ",
        "WindowsDirectory        : ", "SystemDirectory         : ", "TotalVirtualMemorySize  : ",
        "TotalVisibleMemorySize  : ", "FreePhysicalMemory      : ", "FreeSpaceInPagingFiles  : ",
        "FreeVirtualMemory       : ", "CurrentTimeZone  : ", "CodeSet          : ", "OSLanguage       : ",
        "LastBoot         : ", "Current Time     : ", "Default Language ID      : ",
        "Locale language          : ", "Country                  : ", "Default oem code page    : DOS ",
        "Default ansi code page   : Win ", "Main Board: ", "CPU: ", "CPU Core : ",
        "Installed RAM               : ", "Display device              : ",
        "Primary display monitor     : ", "Full-screen primary monitor : ",
        "Monitors on a desktop       : "};
    // Each search starts after the line where the previous label was found, so the list checks
    // order as well as presence.
    qsizetype at = 0;
    for (const char* label : labels) {
        qsizetype found = -1;
        for (qsizetype i = at; i < r.size() && found < 0; ++i)
            if (r[i].startsWith(QLatin1String(label)))
                found = i;
        QVERIFY2(found >= 0, label);  // present, and after the label before it
        at = found + 1;
    }
    for (const char* title : kTitles)
        QCOMPARE(r.count(QLatin1String(title)), 1);
}

void TestSystemReport::monitorsMatchTheExactDeviceName()
{
    // Records in list order: DP-10 before DP-1 and DP-20; none is DP-2 or HDMI-1 exactly.
    const TMonitorList monitors = MonitorListFromOutputs({
        Output(1, "DP-10", MakeEdid("Ten\n", 2, 28)),
        Output(2, "DP-1", MakeEdid("Desk %2\n", 3, 30, 12, 4000000000u)),
        Output(3, "DP-20", MakeEdid("Twenty\n", 4, 28)),
        Output(4, "HDMI-1-2", MakeEdid("Other\n", 5, 28)),
    });
    QTemporaryDir root;  // no DRM card: the RandR provider names the adapter
    const QStringList r = BuildSystemReport(GatherSystemReportInput(TWorkSpacePaths{}, monitors, m_language, root.path()));
    // Blocks come in the system's monitor order, numbered from 1.
    const std::map<QString, QStringList> blocks{
        {QStringLiteral("DP-1"),
         {QStringLiteral("[1920 x 1080]"),
          QStringLiteral("Desk %2 - [2020/12] SerialNumber: 4000000000 ManufacturerCode: ABC"), QString()}},
        {QStringLiteral("HDMI-1"), {QStringLiteral("[1280 x 1024]"), QString()}},
        {QStringLiteral("DP-2"), {QStringLiteral("[1024 x 768]"), QString()}}};
    QStringList expected;
    // The fake screens are DP-1, HDMI-1 and DP-2; the expected list follows their order rather
    // than the output list's.
    QCOMPARE(ScreenCount(), 3);
    for (int i = 0; i < ScreenCount(); ++i) {
        const QString name = ScreenAt(i)->deviceName;
        // Each block opens with "<number>: <device name>", with numbering starting at 1.
        expected << QStringLiteral("%1: %2").arg(i + 1).arg(name) << blocks.at(name);
    }
    QCOMPARE(SectionLines(r, QStringLiteral("Monitors")), expected);
    QCOMPARE(LineOf(r, QStringLiteral("Display device")), QStringLiteral("Display device              : modesetting"));
    QCOMPARE(LineOf(r, QStringLiteral("Primary display monitor")),
             QStringLiteral("Primary display monitor     : 1920 x 1080 pixels"));
    QCOMPARE(LineOf(r, QStringLiteral("Monitors on a desktop")), QStringLiteral("Monitors on a desktop       : 3"));
}

void TestSystemReport::memoryIn64Bits_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QStringList>("lines");
    // Total virtual = MemTotal + SwapTotal = 16318480 + 17179869184 = 17196187664 KB. FreePhysical
    // uses MemAvailable, not MemFree: 10532880 / 1048576 ≈ 10.04 GB. Free virtual = MemAvailable +
    // SwapFree = 17190401880 KB. These values exceed 32 bits.
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates)
                             << QStringList{"TotalVirtualMemorySize  : 16,399.56 GB  (17196187664 KB)",
                                            "TotalVisibleMemorySize  : 15.56 GB  (16318480 KB)",
                                            "FreePhysicalMemory      : 10.04 GB  (10532880 KB)",
                                            "FreeSpaceInPagingFiles  : 16,384.00 GB  (17179869000 KB)",
                                            "FreeVirtualMemory       : 16,394.04 GB  (17190401880 KB)"};
    QTest::newRow("German separators") << QLocale(QLocale::German, QLocale::Germany)
                                       << QStringList{"TotalVirtualMemorySize  : 16.399,56 GB  (17196187664 KB)",
                                                      "TotalVisibleMemorySize  : 15,56 GB  (16318480 KB)",
                                                      "FreePhysicalMemory      : 10,04 GB  (10532880 KB)",
                                                      "FreeSpaceInPagingFiles  : 16.384,00 GB  (17179869000 KB)",
                                                      "FreeVirtualMemory       : 16.394,04 GB  (17190401880 KB)"};
}

void TestSystemReport::memoryIn64Bits()
{
    QFETCH(QLocale, locale);
    QFETCH(QStringList, lines);
    QTemporaryDir root;
    // SwapTotal is 2^34 KB, which shows as exactly 16384 GB. SwapFree is 184 KB less, which still
    // rounds to 16,384.00 GB.
    WriteFile(root.filePath(QStringLiteral("proc/meminfo")),
              "MemTotal:       16318480 kB\nMemFree:         1022112 kB\nMemAvailable:   10532880 kB\n"
              "SwapTotal:      17179869184 kB\nSwapFree:       17179869000 kB\n");
    SystemReportInput in = GatherSystemReportInput(TWorkSpacePaths{}, {}, m_language, root.path());
    // The locale is set after gathering, so both rows parse the same meminfo and differ only in
    // separators.
    in.numberLocale = locale;
    const QStringList windows = SectionLines(BuildSystemReport(in), QStringLiteral("Windows"));
    QCOMPARE(windows.mid(3, 5), lines);
}

void TestSystemReport::unknownMemoryStaysEmpty()
{
    // An old kernel without MemAvailable: free memory is MemFree; no swap lines at all.
    SystemReportInput in = Sample();
    // Without known swap, memTotal alone gives no virtual total, and the line keeps only its
    // label.
    in.memory.memTotal = 4096;
    in.memory.memFree = 1024;
    const QStringList r = BuildSystemReport(in);
    QCOMPARE(LineOf(r, QStringLiteral("TotalVirtualMemorySize")), QStringLiteral("TotalVirtualMemorySize  : "));
    // 1024 KB / 1048576 ≈ 0.001, which rounds to 0.00 GB while the KB count is kept.
    QCOMPARE(LineOf(r, QStringLiteral("FreePhysicalMemory")), QStringLiteral("FreePhysicalMemory      : 0.00 GB  (1024 KB)"));
    QCOMPARE(LineOf(r, QStringLiteral("FreeSpaceInPagingFiles")), QStringLiteral("FreeSpaceInPagingFiles  : "));
    QCOMPARE(LineOf(r, QStringLiteral("FreeVirtualMemory")), QStringLiteral("FreeVirtualMemory       : "));
    // For zero bytes the report line stays empty, although InstalledRamText(0) returns "0 GB  (0
    // KB)".
    in.installedRamBytes = 0;
    QCOMPARE(LineOf(BuildSystemReport(in), QStringLiteral("Installed RAM")), QStringLiteral("Installed RAM               : "));
}

void TestSystemReport::everyCpuPackageGetsItsLines()
{
    QTemporaryDir root;
    QByteArray cpuinfo;
    // Eight logical CPUs. The physical id cpu/4 gives packages 0 and 1, and the core id cpu%2
    // gives two cores per package. So each package reads "2/4" (cores/threads) and produces its
    // own pair of lines.
    for (int cpu = 0; cpu < 8; ++cpu)
        cpuinfo += QStringLiteral("processor\t: %1\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 85\n"
                                  "model name\t: Xeon Gold\nstepping\t: 7\nphysical id\t: %2\ncore id\t\t: %3\n\n")
                       .arg(cpu)
                       .arg(cpu / 4)
                       .arg(cpu % 2)
                       .toUtf8();
    WriteFile(root.filePath(QStringLiteral("proc/cpuinfo")), cpuinfo);
    SystemReportInput in = GatherSystemReportInput(TWorkSpacePaths{}, {}, m_language, root.path());
    // The machine name is set here because the CPU line includes it: "x86_64 Family 6 Model 85
    // Stepping 7".
    in.kernel.machine = QStringLiteral("x86_64");
    const QStringList r = BuildSystemReport(in);
    const QString cpu = QStringLiteral("CPU: Xeon Gold, x86_64 Family 6 Model 85 Stepping 7, Socket: ");
    const QString core = QStringLiteral("CPU Core : 2/4");
    // The "CPU" prefix catches both "CPU:" and "CPU Core :" lines, so the interleaving per package
    // is checked.
    QCOMPARE(LinesStartingWith(r, QStringLiteral("CPU")), QStringList({cpu, core, cpu, core}));
}

void TestSystemReport::noCpuKnown()
{
    const QStringList r = BuildSystemReport(Sample());
    // With nothing known, the separators stay and the values are empty.
    QCOMPARE(LinesStartingWith(r, QStringLiteral("CPU")),
             QStringList({QStringLiteral("CPU: , , Socket: "), QStringLiteral("CPU Core : /")}));
}

void TestSystemReport::operatingSystemValues()
{
    SystemReportInput in = Sample();
    QStringList w = SectionLines(BuildSystemReport(in), QStringLiteral("Windows"));
    // The pretty name comes first, then the version id, the kernel release as the build and the
    // bitness from the machine.
    QCOMPARE(w.value(0), QStringLiteral("Debian GNU/Linux 12 (bookworm) (Version 12, OS Build 6.1.0-18-amd64, 64-bit Edition)"));
    QCOMPARE(w.value(1), QStringLiteral("WindowsDirectory        : "));
    QCOMPARE(w.value(2), QStringLiteral("SystemDirectory         : "));
    QCOMPARE(w.value(8), QStringLiteral("CurrentTimeZone  : 180"));
    QCOMPARE(w.value(9), QStringLiteral("CodeSet          : UTF-8"));
    // The locale ru_RU.UTF-8 maps to language id 1049 with its English name.
    QCOMPARE(w.value(10), QStringLiteral("OSLanguage       : 1049  (Russian)"));
    QCOMPARE(w.size(), 13);
    // An unmapped locale prints its own name with "(Unknown)"; a negative offset keeps its sign.
    in.osLocaleName = QStringLiteral("C.UTF-8");
    in.utcOffsetMinutes = -330;
    w = SectionLines(BuildSystemReport(in), QStringLiteral("Windows"));
    QCOMPARE(w.value(8), QStringLiteral("CurrentTimeZone  : -330"));
    QCOMPARE(w.value(10), QStringLiteral("OSLanguage       : C.UTF-8  (Unknown)"));
}

void TestSystemReport::dateTimes_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QDateTime>("boot");
    QTest::addColumn<QString>("bootLine");
    QTest::addColumn<QString>("nowLine");
    const QDateTime boot(QDate(2023, 11, 4), QTime(7, 3, 2));
    // The date order dd.MM.yyyy is fixed; only the time separator follows the locale, so Finnish
    // gives 07.03.02.
    QTest::newRow("English") << QLocale(QLocale::English) << boot << "LastBoot         : 04.11.2023 07:03:02"
                             << "Current Time     : 17.11.2024 09:05:07";
    QTest::newRow("Finnish time separator") << QLocale(QLocale::Finnish, QLocale::Finland) << boot
                                            << "LastBoot         : 04.11.2023 07.03.02"
                                            << "Current Time     : 17.11.2024 09.05.07";
    // An invalid QDateTime leaves the LastBoot value empty, while the current time still prints.
    QTest::newRow("boot unknown") << QLocale(QLocale::English) << QDateTime() << "LastBoot         : "
                                  << "Current Time     : 17.11.2024 09:05:07";
}

void TestSystemReport::dateTimes()
{
    QFETCH(QLocale, locale);
    QFETCH(QDateTime, boot);
    QFETCH(QString, bootLine);
    QFETCH(QString, nowLine);
    SystemReportInput in = Sample();
    in.numberLocale = locale;
    in.lastBoot = boot;
    const QStringList r = BuildSystemReport(in);
    QCOMPARE(LineOf(r, QStringLiteral("LastBoot ")), bootLine);
    QCOMPARE(LineOf(r, QStringLiteral("Current Time ")), nowLine);
}

void TestSystemReport::localeSection()
{
    SystemReportInput in = Sample();
    // An empty country code still prints as "code: ," in the Country line.
    in.locale = ReportLocale{1049, "Russian", "RUS", "русский", "Russia", "RU", "", "Россия", "UTF-8", "UTF-8"};
    QCOMPARE(SectionLines(BuildSystemReport(in), QStringLiteral("Locale settings")),
             QStringList({QStringLiteral("Default Language ID      : 1049"),
                          QStringLiteral("Locale language          : Russian (RUS) русский"),
                          QStringLiteral("Country                  : Russia (RU), code: , Россия"),
                          QStringLiteral("Default oem code page    : DOS UTF-8"),
                          QStringLiteral("Default ansi code page   : Win UTF-8")}));
    // Language id 0 gives an empty value, not "0".
    in.locale.languageId = 0;
    QCOMPARE(LineOf(BuildSystemReport(in), QStringLiteral("Default Language ID")),
             QStringLiteral("Default Language ID      : "));
}

void TestSystemReport::boardAndFirmware()
{
    SystemReportInput in = Sample();
    QCOMPARE(LineOf(BuildSystemReport(in), QStringLiteral("Main Board")), QStringLiteral("Main Board: , BIOS: "));
    in.dmi.boardVendor = QStringLiteral("ASUSTeK COMPUTER INC.");
    in.dmi.boardName = QStringLiteral("PRIME B450M-A");
    in.dmi.biosVersion = QStringLiteral("3211");
    in.dmi.biosRelease = QStringLiteral("5.14");
    // Vendor and board are joined with a space; a BIOS release gets a "v" prefix.
    QCOMPARE(LineOf(BuildSystemReport(in), QStringLiteral("Main Board")),
             QStringLiteral("Main Board: ASUSTeK COMPUTER INC. PRIME B450M-A, BIOS: 3211 v5.14"));
    in.dmi.boardVendor.clear();
    in.dmi.biosRelease.clear();
    // Missing parts drop out together with their spaces and prefix.
    QCOMPARE(LineOf(BuildSystemReport(in), QStringLiteral("Main Board")),
             QStringLiteral("Main Board: PRIME B450M-A, BIOS: 3211"));
}

void TestSystemReport::installedRam_data()
{
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("8 GiB") << quint64(8) * (1u << 30) << "8 GB  (8388608 KB)";
    // 1.5 GiB rounds half to even, up to 2 GB, while 2.5 GiB rounds down to 2. The same rule
    // applies to KB: 1536 bytes = 1.5 KB gives 2, and 2560 = 2.5 KB gives 2.
    QTest::newRow("1.5 GiB: half to even") << quint64(1610612736) << "2 GB  (1572864 KB)";
    QTest::newRow("2.5 GiB: half to even") << quint64(2684354560) << "2 GB  (2621440 KB)";
    QTest::newRow("1.5 KiB") << quint64(1536) << "0 GB  (2 KB)";
    QTest::newRow("2.5 KiB") << quint64(2560) << "0 GB  (2 KB)";
    // 2^45 bytes = 32768 GiB = 2^35 KB, a KB count beyond 32 bits.
    QTest::newRow("32 TiB") << (quint64(1) << 45) << "32768 GB  (34359738368 KB)";
    QTest::newRow("nothing") << quint64(0) << "0 GB  (0 KB)";
}

void TestSystemReport::installedRam()
{
    QFETCH(quint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(InstalledRamText(bytes), text);
}

void TestSystemReport::operatingSystemLine_data()
{
    QTest::addColumn<QString>("pretty");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("versionId");
    QTest::addColumn<QString>("buildId");
    QTest::addColumn<QString>("machine");
    QTest::addColumn<QString>("line");
    QTest::newRow("Debian") << "Debian GNU/Linux 12 (bookworm)" << "Debian GNU/Linux" << "12" << "" << "x86_64"
                            << "Debian GNU/Linux 12 (bookworm) (Version 12, OS Build 6.1.0, 64-bit Edition)";
    // Without a pretty name, the name is used; with no version id, the build id fills "Version";
    // armv7l counts as 32-bit.
    QTest::newRow("rolling, 32-bit") << "" << "Arch Linux ARM" << "" << "rolling" << "armv7l"
                                     << "Arch Linux ARM (Version rolling, OS Build 6.1.0, 32-bit Edition)";
    // With no os-release facts, the kernel's sysName stands in, the version is empty and aarch64
    // counts as 64-bit.
    QTest::newRow("no os-release") << "" << "" << "" << "" << "aarch64" << "Linux (Version , OS Build 6.1.0, 64-bit Edition)";
}

void TestSystemReport::operatingSystemLine()
{
    QFETCH(QString, pretty);
    QFETCH(QString, name);
    QFETCH(QString, versionId);
    QFETCH(QString, buildId);
    QFETCH(QString, machine);
    QFETCH(QString, line);
    OsRelease os;
    os.prettyName = pretty;
    os.name = name;
    os.versionId = versionId;
    os.buildId = buildId;
    KernelInfo k;
    k.sysName = QStringLiteral("Linux");
    k.release = QStringLiteral("6.1.0");
    k.machine = machine;
    QCOMPARE(OperatingSystemLine(os, k), line);
}

void TestSystemReport::versionTexts()
{
    // The caption differs from the head line: "v." with two spaces and the date in parentheses.
    QCOMPARE(VersionCaption(), QStringLiteral("v.2024.11.17  (17 November 2024)"));
    m_language.LoadBuiltin();  // the interface's language changes neither
    QCOMPARE(VersionCaption(), QStringLiteral("v.2024.11.17  (17 November 2024)"));
    QCOMPARE(ReportHeadLine(), QStringLiteral("«Vantrelo» v2024.11.17, 17 November 2024 (64-bit)"));
}

void TestSystemReport::rebuildKeepsTheStructure()
{
    // The live machine, twice: the same lines with the same labels, only values may change.
    const QStringList first = BuildSystemReport(GatherSystemReportInput(TWorkSpacePaths{}, {}, m_language));
    // Waiting over a second makes the seconds of Current Time differ between the two reports.
    QTest::qWait(1100);
    const QStringList second = BuildSystemReport(GatherSystemReportInput(TWorkSpacePaths{}, {}, m_language));
    QCOMPARE(second.size(), first.size());
    for (qsizetype i = 0; i < first.size(); ++i)
        QCOMPARE(second[i].section(QLatin1Char(':'), 0, 0), first[i].section(QLatin1Char(':'), 0, 0));
    QVERIFY(LineOf(first, QStringLiteral("Current Time")) != LineOf(second, QStringLiteral("Current Time")));
}

QTEST_MAIN(TestSystemReport)
#include "tst_system_report.moc"
