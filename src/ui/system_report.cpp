/*
 * Builds a plain-text system report in two steps. GatherSystemReportInput reads folders, operating
 * system, memory, locale, hardware and screens into one SystemReportInput. BuildSystemReport then
 * turns that struct alone into lines, so the text can be built from any filled-in input. Sections
 * are separated by a rule of 83 dashes, and an unknown value comes out as empty text after its
 * label, so every label stays in place.
 */
#include "ui/system_report.h"

#include "core/common.h"
#include "core/lang.h"
#include "core/screens.h"

#include <QDate>
#include <QFileInfo>

namespace {

const QString kRule = QString(83, QLatin1Char('-'));

// Windows locale-information types of the locale section.
constexpr int kAbbrevLangName = 0x0003;
constexpr int kNativeLangName = 0x0004;
constexpr int kCountryCode = 0x0005;
constexpr int kAbbrevCountryName = 0x0007;
constexpr int kNativeCountryName = 0x0008;
constexpr int kOemCodePage = 0x000B;
constexpr int kEnglishLanguage = 0x1001;
constexpr int kEnglishCountry = 0x1002;
constexpr int kAnsiCodePage = 0x1004;

QDate VersionDate()
{
    // Parses the version text as a year.month.day date; a text of another form gives an invalid
    // date, and QLocale then turns it into empty text in VersionDateText.
    return QDate::fromString(QStringLiteral(VANTRELO_VERSION_TEXT), QStringLiteral("yyyy.MM.dd"));
}

QString VersionDateText()
{
    return QLocale(QLocale::English).toString(VersionDate(), QStringLiteral("d MMMM yyyy"));
}

// "%n GB  (%u KB)" of a size in kibibytes; empty when the size is unknown.
QString MemoryText(std::optional<uint64_t> kb, const QLocale& locale)
{
    // Dividing kibibytes by 1048576 gives gibibytes with two decimals in the locale's form:
    // 8388608 KB gives "8.00 GB  (8388608 KB)" under an English locale.
    if (!kb)
        return {};
    return locale.toString(double(*kb) / 1048576.0, 'f', 2) + QStringLiteral(" GB  (") +
           QString::number(*kb) + QStringLiteral(" KB)");
}

std::optional<uint64_t> Sum(std::optional<uint64_t> a, std::optional<uint64_t> b)
{
    // Unknown if either part is unknown, so a total that needs swap stays empty when swap is not
    // known.
    if (!a || !b)
        return std::nullopt;
    return *a + *b;
}

// "dd.mm.yyyy hh:nn:ss" with the locale's time separator; empty for an unknown moment.
QString DateTimeText(const QDateTime& t, const QLocale& locale)
{
    if (!t.isValid())
        return {};
    // Only the time parts take the locale's separator; the date part always uses dots.
    const QChar sep = TimeSeparatorOf(locale);
    return t.toString(QStringLiteral("dd.MM.yyyy hh")) + sep + t.toString(QStringLiteral("mm")) + sep +
           t.toString(QStringLiteral("ss"));
}

QString CpuCaption(const CpuPackage& cpu, const QString& machine)
{
    QString caption = machine;
    if (!cpu.family.isEmpty())
        caption += QStringLiteral(" Family %1 Model %2 Stepping %3").arg(cpu.family, cpu.model, cpu.stepping);
    // Trimming drops the leading space the family part leaves when the machine name is empty.
    return caption.trimmed();
}

QString JoinNonEmpty(const QStringList& parts)
{
    QStringList kept;
    for (const QString& p : parts)
        if (!p.isEmpty())
            kept << p;
    return kept.join(QLatin1Char(' '));
}

void Section(QStringList& out, const char* title)
{
    // Each section opens with a rule, a blank line, its title and another rule.
    out << kRule << QString() << QLatin1String(title) << kRule;
}

}  // namespace

QString InstalledRamText(uint64_t bytes)
{
    // Whole gibibytes and kibibytes, each rounded half to even: 8589934592 bytes gives "8 GB
    // (8388608 KB)".
    const auto gb = RoundHalfEven(double(bytes) / double(uint64_t(1) << 30));
    const auto kb = RoundHalfEven(double(bytes) / 1024.0);
    return QStringLiteral("%1 GB  (%2 KB)").arg(gb).arg(kb);
}

QString OperatingSystemLine(const OsRelease& os, const KernelInfo& kernel)
{
    // Each part falls back in turn: the pretty name to the plain name and then the kernel's system
    // name; the version id to the version text and then the build id.
    QString name = os.prettyName;
    if (name.isEmpty())
        name = os.name;
    if (name.isEmpty())
        name = kernel.sysName;
    QString version = os.versionId;
    if (version.isEmpty())
        version = os.version;
    if (version.isEmpty())
        version = os.buildId;
    QString edition;
    // The edition stays empty when the machine type is unknown.
    if (!kernel.machine.isEmpty())
        edition = Is64BitMachine(kernel.machine) ? QStringLiteral("64-bit Edition") : QStringLiteral("32-bit Edition");
    // All four values go through one arg() call, so a "%" in the name or version is not taken as a
    // placeholder.
    return QStringLiteral("%1 (Version %2, OS Build %3, %4)").arg(name, version, kernel.release, edition);
}

QString VersionCaption()
{
    return QStringLiteral("v.%1  (%2)").arg(QStringLiteral(VANTRELO_VERSION_TEXT), VersionDateText());
}

QString ReportHeadLine()
{
    return QStringLiteral("«Vantrelo» v%1, %2 (%3)")
        .arg(QStringLiteral(VANTRELO_VERSION_TEXT), VersionDateText(),
             sizeof(void*) == 8 ? QStringLiteral("64-bit") : QStringLiteral("32-bit"));
}

SystemReportInput GatherSystemReportInput(const TWorkSpacePaths& paths, const TMonitorList& monitors,
                                          const TLanguage& language, const QString& root)
{
    SystemReportInput in;
    in.title = language.Text(LangText::SystemReportTitle);

    in.programDir = paths.Program_Dir;
    in.workSpace = paths.Program_WorkSpace;
    in.workSpaceSettings = paths.Program_WorkSpaceSettings;
    in.workSpaceSettingsFN = paths.Program_WorkSpaceSettingsFN;
    in.workSpaceLog = paths.Program_WorkSpaceLog;
    in.workSpaceLogFN = paths.Program_WorkSpaceLogFN;
    // Program_Dir is joined to the marker name without a separator, so it is expected to end in
    // one; the report line uses the same join.
    in.portableMarkerFound = QFileInfo(paths.Program_Dir + QStringLiteral("portable.txt")).isFile();

    in.os = ReadOsRelease(root);
    in.kernel = ReadKernelInfo();
    in.memory = ReadMemoryInfo(root);
    in.now = QDateTime::currentDateTime();
    in.utcOffsetMinutes = UtcOffsetMinutes(in.now);
    in.codeSet = CodeSet();
    const QString userLocale = UserLocaleName();
    // The system locale name falls back to the user's when it cannot be read.
    in.osLocaleName = ReadSystemLocaleName(root);
    if (in.osLocaleName.isEmpty())
        in.osLocaleName = userLocale;
    in.lastBoot = ReadBootTime(root);

    ReportLocale& loc = in.locale;
    // The language id comes from the user locale, or from Qt's system locale when that name is
    // empty.
    loc.languageId = LanguageIdOfLocale(userLocale.isEmpty() ? QLocale::system().name() : userLocale);
    loc.englishLanguage = GetSystemLocaleInfo(kEnglishLanguage);
    loc.abbrevLanguage = GetSystemLocaleInfo(kAbbrevLangName);
    loc.nativeLanguage = GetSystemLocaleInfo(kNativeLangName);
    loc.englishCountry = GetSystemLocaleInfo(kEnglishCountry);
    loc.abbrevCountry = GetSystemLocaleInfo(kAbbrevCountryName);
    loc.countryCode = GetSystemLocaleInfo(kCountryCode);
    loc.nativeCountry = GetSystemLocaleInfo(kNativeCountryName);
    loc.oemCodePage = GetSystemLocaleInfo(kOemCodePage);
    loc.ansiCodePage = GetSystemLocaleInfo(kAnsiCodePage);

    in.dmi = ReadDmiInfo(root);
    in.cpus = ReadCpuPackages(root);
    in.installedRamBytes = InstalledRamBytes();
    in.displayAdapter = ReadDrmDriver(root);
    // Without a kernel driver to name (a remote or nested X server), the RandR provider.
    for (const TMonitorRecord& rec : monitors) {
        if (!in.displayAdapter.isEmpty())
            break;
        in.displayAdapter = rec.DeviceAdapter;
    }

    in.monitorCount = ScreenCount();
    for (int i = 0; i < in.monitorCount; ++i) {
        const auto screen = ScreenAt(i);
        // Screens that ScreenAt cannot describe are skipped, so in.monitors can be shorter than
        // monitorCount, and the report numbers monitors by position, not by screen index.
        if (!screen)
            continue;
        // If several screens are primary the last one wins; with none, both primary sizes keep
        // their initial values.
        if (screen->primary) {
            in.primarySize = screen->rect.size();
            in.primaryFreeSize = WorkAreaOf(*screen).size();
        }
        ReportMonitor m;
        m.deviceName = screen->deviceName;
        m.size = screen->rect.size();
        // EDID is attached only when a monitor record has the same device name.
        if (const TMonitorRecord* rec = FindMonitorRecord(monitors, screen->deviceName))
            m.edid = rec->EDIDRecord;
        in.monitors.push_back(std::move(m));
    }
    return in;
}

QStringList BuildSystemReport(const SystemReportInput& in)
{
    const QLocale& nl = in.numberLocale;
    QStringList out;
    // The head names the program, its version date and, by pointer size, whether the build is 64-
    // or 32-bit; the title follows with a colon.
    out << ReportHeadLine() << in.title + QLatin1Char(':') << QString() << kRule;

    Section(out, "Folders");
    out << QStringLiteral("Program_Dir                  : ") + in.programDir
        << QStringLiteral("Program_WorkSpace            : ") + in.workSpace
        << QStringLiteral("Program_WorkSpaceSettings    : ") + in.workSpaceSettings
        << QStringLiteral("Program_WorkSpaceSettingsFN  : ") + in.workSpaceSettingsFN
        << QStringLiteral("Program_WorkSpaceLog         : ") + in.workSpaceLog
        << QStringLiteral("Program_WorkSpaceLogFN       : ") + in.workSpaceLogFN
        << (in.portableMarkerFound ? QStringLiteral("Portable Mode Found : ")
                                   : QStringLiteral("Portable Mode Not Found : ")) +
               in.programDir + QStringLiteral("portable.txt");

    Section(out, "Windows");
    const MemoryInfo& mem = in.memory;
    // Available memory is preferred over free memory, and it also feeds FreeVirtualMemory.
    const auto freePhysical = mem.memAvailable ? mem.memAvailable : mem.memFree;
    const int osLanguageId = LanguageIdOfLocale(in.osLocaleName);
    out << OperatingSystemLine(in.os, in.kernel)
        << QStringLiteral("WindowsDirectory        : ")
        << QStringLiteral("SystemDirectory         : ")
        << QStringLiteral("TotalVirtualMemorySize  : ") + MemoryText(Sum(mem.memTotal, mem.swapTotal), nl)
        << QStringLiteral("TotalVisibleMemorySize  : ") + MemoryText(mem.memTotal, nl)
        << QStringLiteral("FreePhysicalMemory      : ") + MemoryText(freePhysical, nl)
        << QStringLiteral("FreeSpaceInPagingFiles  : ") + MemoryText(mem.swapFree, nl)
        << QStringLiteral("FreeVirtualMemory       : ") + MemoryText(Sum(freePhysical, mem.swapFree), nl)
        << QStringLiteral("CurrentTimeZone  : ") + QString::number(in.utcOffsetMinutes)
        << QStringLiteral("CodeSet          : ") + in.codeSet
        // A locale without a language id names itself instead of the number.
        << QStringLiteral("OSLanguage       : ") +
               (osLanguageId ? QString::number(osLanguageId) : in.osLocaleName) + QStringLiteral("  (") +
               GetLanguageNameByLCID(osLanguageId) + QLatin1Char(')')
        << QStringLiteral("LastBoot         : ") + DateTimeText(in.lastBoot, nl)
        << QStringLiteral("Current Time     : ") + DateTimeText(in.now, nl);

    Section(out, "Locale settings");
    const ReportLocale& loc = in.locale;
    out << QStringLiteral("Default Language ID      : ") +
               (loc.languageId ? QString::number(loc.languageId) : QString())
        << QStringLiteral("Locale language          : ") + loc.englishLanguage + QStringLiteral(" (") +
               loc.abbrevLanguage + QStringLiteral(") ") + loc.nativeLanguage
        << QStringLiteral("Country                  : ") + loc.englishCountry + QStringLiteral(" (") +
               loc.abbrevCountry + QStringLiteral("), code: ") + loc.countryCode + QStringLiteral(", ") +
               loc.nativeCountry
        << QStringLiteral("Default oem code page    : DOS ") + loc.oemCodePage
        << QStringLiteral("Default ansi code page   : Win ") + loc.ansiCodePage;

    Section(out, "Hardware");
    const DmiInfo& dmi = in.dmi;
    QString bios = dmi.biosVersion;
    if (!dmi.biosRelease.isEmpty())
        bios += QStringLiteral(" v") + dmi.biosRelease;
    // JoinNonEmpty leaves a single space between vendor and board name, and none when one of them
    // is missing.
    out << QStringLiteral("Main Board: ") + JoinNonEmpty({dmi.boardVendor, dmi.boardName}) +
               QStringLiteral(", BIOS: ") + bios;
    // One pair of lines per processor package; the fixed parts alone when none is known.
    std::vector<CpuPackage> cpus = in.cpus;
    const bool cpusKnown = !cpus.empty();
    // An empty package makes the loop print the CPU labels once, with empty values.
    if (!cpusKnown)
        cpus.emplace_back();
    for (const CpuPackage& cpu : cpus) {
        out << QStringLiteral("CPU: ") + cpu.name + QStringLiteral(", ") +
                   (cpusKnown ? CpuCaption(cpu, in.kernel.machine) : QString()) +
                   QStringLiteral(", Socket: ")
            << QStringLiteral("CPU Core : ") + (cpusKnown ? QString::number(cpu.cores) : QString()) +
                   QLatin1Char('/') + (cpusKnown ? QString::number(cpu.threads) : QString());
    }
    // An invalid size, such as one never set, prints nothing after the label.
    const auto pixels = [](QSize s) {
        return s.isValid() ? QStringLiteral("%1 x %2 pixels").arg(s.width()).arg(s.height()) : QString();
    };
    // Zero bytes counts as unknown and leaves the value empty.
    out << QStringLiteral("Installed RAM               : ") +
               (in.installedRamBytes ? InstalledRamText(in.installedRamBytes) : QString())
        << QStringLiteral("Display device              : ") + in.displayAdapter
        << QStringLiteral("Primary display monitor     : ") + pixels(in.primarySize)
        << QStringLiteral("Full-screen primary monitor : ") + pixels(in.primaryFreeSize)
        << QStringLiteral("Monitors on a desktop       : ") + QString::number(in.monitorCount);

    Section(out, "Monitors");
    for (size_t i = 0; i < in.monitors.size(); ++i) {
        const ReportMonitor& m = in.monitors[i];
        // Each monitor gets a numbered name line, a size line, an EDID line when one is known, and
        // a blank line.
        out << QString::number(i + 1) + QStringLiteral(": ") + m.deviceName
            << QStringLiteral("[%1 x %2]").arg(m.size.width()).arg(m.size.height());
        if (m.edid)
            // One pass of arg(): a "%" in the monitor's name must stay as it is.
            out << QStringLiteral("%1 - [%2/%3] SerialNumber: %4 ManufacturerCode: %5")
                       .arg(m.edid->Name, QString::number(m.edid->Year), QString::number(m.edid->Week),
                            QString::number(m.edid->SerialNumber), m.edid->ManufacturerCode);
        out << QString();
    }

    // The report ends with a blank line, two rules around another blank line, and a closing line.
    out << QString() << kRule << QString() << kRule << QStringLiteral("The End.");
    return out;
}
