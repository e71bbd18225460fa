// Facts about this Linux machine for the system report: read from world-readable files and
// plain system calls, never through a subprocess and never needing root. Every reader that
// takes `root` reads its files below that folder ("/" is the running system), so a test can
// hand it a tree of its own. A fact that cannot be had is empty (text), absent (optional),
// zero (counts) or invalid (dates); no reader throws.
#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The distribution, from root/etc/os-release (else root/usr/lib/os-release).
struct OsRelease {
    QString prettyName;  // PRETTY_NAME, e.g. "Debian GNU/Linux 12 (bookworm)"
    QString name;        // NAME
    QString version;     // VERSION
    QString versionId;   // VERSION_ID
    QString buildId;     // BUILD_ID (rolling distributions)
};
OsRelease ReadOsRelease(const QString& root = QStringLiteral("/"));

// The running kernel, from uname(2).
struct KernelInfo {
    QString sysName;  // "Linux"
    QString release;  // e.g. "6.1.0-18-amd64"
    QString version;
    QString machine;  // e.g. "x86_64"
};
KernelInfo ReadKernelInfo();
// True for a machine name of a 64-bit architecture ("x86_64", "aarch64", "s390x" ...).
bool Is64BitMachine(const QString& machine);

// Memory counters of root/proc/meminfo in kibibytes, 64 bits wide; a counter the file does
// not hold is absent.
struct MemoryInfo {
    std::optional<uint64_t> memTotal;
    std::optional<uint64_t> memFree;
    std::optional<uint64_t> memAvailable;
    std::optional<uint64_t> swapTotal;
    std::optional<uint64_t> swapFree;
};
MemoryInfo ReadMemoryInfo(const QString& root = QStringLiteral("/"));
// Physical memory in bytes by sysinfo(2); 0 when the call fails.
uint64_t InstalledRamBytes();

// The moment of the last boot ("btime" of root/proc/stat) in local time; invalid when unknown.
QDateTime ReadBootTime(const QString& root = QStringLiteral("/"));
// Minutes east of UTC of the system time zone at `when`.
int UtcOffsetMinutes(const QDateTime& when);
// The character set of the program's character-type locale (nl_langinfo(CODESET)).
QString CodeSet();

// One processor package (socket) with the logical processors that the kernel has online.
struct CpuPackage {
    int packageId = 0;
    QString name;      // "model name" (or the architecture's own name line); empty when none
    QString vendor;    // "vendor_id"; empty when none
    QString family;    // "cpu family", "model", "stepping": x86 only, else empty
    QString model;
    QString stepping;
    int cores = 0;     // physical cores
    int threads = 0;   // logical processors
};
// The packages of root/proc/cpuinfo in package-id order, with the topology of
// root/sys/devices/system/cpu where the kernel gives it. Empty when cpuinfo can't be read.
std::vector<CpuPackage> ReadCpuPackages(const QString& root = QStringLiteral("/"));

// The world-readable board and firmware fields of root/sys/class/dmi/id (all empty on a
// machine without DMI).
struct DmiInfo {
    QString boardVendor;
    QString boardName;
    QString biosVendor;
    QString biosVersion;
    QString biosDate;
    QString biosRelease;  // "major.minor" of the SMBIOS firmware release
};
DmiInfo ReadDmiInfo(const QString& root = QStringLiteral("/"));

// The kernel driver of the first graphics card (card0 before card1 ...) under
// root/sys/class/drm, e.g. "i915" or "amdgpu"; empty when there is none.
QString ReadDrmDriver(const QString& root = QStringLiteral("/"));

// Windows language id of a locale name such as "ru_RU.UTF-8" or "sr_RS@latin": the row of
// the name with its territory, else the language's own row; 0 when the language has none
// ("C", "POSIX" and unlisted languages). Every id it gives has a GetLanguageNameByLCID row.
int LanguageIdOfLocale(const QString& localeName);
// Every locale name of that table with its id (in lookup order).
struct LocaleLanguageRow {
    const char* name;  // "ll" or "ll_CC" or "ll_CC@modifier"
    int id;
};
const std::vector<LocaleLanguageRow>& LocaleLanguageRows();
// The system's default locale: LANG of root/etc/locale.conf, else of root/etc/default/locale;
// empty when neither names one.
QString ReadSystemLocaleName(const QString& root = QStringLiteral("/"));
// The user's locale for texts: LC_ALL, else LC_MESSAGES, else LANG of the environment;
// empty when none is set.
QString UserLocaleName();
