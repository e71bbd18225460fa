// The plain-text system report of the about window: the program's folders, the operating
// system, the locale, the hardware and every monitor. The facts are gathered first (main
// thread: monitors are QScreens), then turned into lines by a pure function.
#pragma once

#include "core/monitor_edid.h"
#include "core/workspace.h"
#include "platform/system_facts.h"

#include <QDateTime>
#include <QLocale>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

class TLanguage;

// One monitor of the system's monitor list, with the EDID of the monitor-list record of the
// same device name.
struct ReportMonitor {
    QString deviceName;
    QSize size;                       // pixels
    std::optional<TEDIDRecord> edid;  // absent when the monitor list has no such record
};

// The locale facts, as the Windows locale-information types name them.
struct ReportLocale {
    int languageId = 0;  // of the user's locale; 0 when it has no row
    QString englishLanguage, abbrevLanguage, nativeLanguage;
    QString englishCountry, abbrevCountry, countryCode, nativeCountry;
    QString oemCodePage, ansiCodePage;
};

struct SystemReportInput {
    QString title;  // language text 23

    QString programDir, workSpace, workSpaceSettings, workSpaceSettingsFN, workSpaceLog, workSpaceLogFN;
    bool portableMarkerFound = false;  // programDir + "portable.txt" is a file

    OsRelease os;
    KernelInfo kernel;
    MemoryInfo memory;
    int utcOffsetMinutes = 0;
    QString codeSet;
    QString osLocaleName;  // the system's default locale, else the user's
    QDateTime lastBoot;    // invalid when unknown
    QDateTime now;

    ReportLocale locale;

    DmiInfo dmi;
    std::vector<CpuPackage> cpus;
    uint64_t installedRamBytes = 0;
    QString displayAdapter;
    QSize primarySize;       // whole primary monitor
    QSize primaryFreeSize;   // primary monitor without panels
    int monitorCount = 0;
    std::vector<ReportMonitor> monitors;

    QLocale numberLocale = QLocale::system();  // separators of numbers and times
};

// Facts of this machine and program now: the report's title from `language`, the folders of
// `paths`, the files below `root` ("/" is the running system), the system's monitor list in
// its order with their records in `monitors` (matched by exact device name). Main thread only.
SystemReportInput GatherSystemReportInput(const TWorkSpacePaths& paths, const TMonitorList& monitors,
                                          const TLanguage& language, const QString& root = QStringLiteral("/"));
// The report's lines, without line breaks. Labels and section titles are fixed English
// texts; a value that cannot be had is empty after its label.
QStringList BuildSystemReport(const SystemReportInput& in);

// "%u GB  (%u KB)" of a memory size in bytes, each number rounded half to even.
QString InstalledRamText(uint64_t bytes);
// One line naming the operating system, its version, the kernel and the edition.
QString OperatingSystemLine(const OsRelease& os, const KernelInfo& kernel);
// "v.2024.11.17  (17 November 2024)" of the program's version.
QString VersionCaption();
// The report's first line: product, version, date and the program's bitness.
QString ReportHeadLine();
