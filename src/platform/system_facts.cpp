/*
 * Gathers facts about the running system from text files below a root folder (procfs, sysfs,
 * os-release, locale settings), from uname, sysinfo and nl_langinfo, and from the environment.
 * Each function that takes `root` builds its paths with Below and reads them with ReadText, so the
 * same code can read a copy of the tree as well as "/". A file that cannot be read or parsed gives
 * empty strings, unset optionals, an invalid time or 0 rather than an error. ReadCpuPackages joins
 * /proc/cpuinfo blocks with the kernel's sysfs topology to count threads and cores per package.
 * LanguageIdOfLocale maps a locale name onto the numeric ids of the LocaleLanguageRows table.
 */
#include "platform/system_facts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTimeZone>

#include <langinfo.h>
#include <map>
#include <set>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

namespace {

// The whole of a small text file (procfs and sysfs files report size 0, so read to the end).
QString ReadText(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty string, which every caller treats as "nothing
    // known".
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // At most 8 MiB is taken, whatever size the file reports; the bytes are decoded as UTF-8.
    return QString::fromUtf8(f.read(8 * 1024 * 1024));
}

QString ReadLine(const QString& path)
{
    // Trimming drops the newline that ends a sysfs value, so "amdgpu\n" compares as "amdgpu".
    return ReadText(path).trimmed();
}

// The slash is added only when missing, so an empty root, "/" and "/tmp/root" all work: "" and "/"
// give "/proc/stat", and "/tmp/root" gives "/tmp/root/proc/stat".
QString Below(const QString& root, const char* path)
{
    QString r = root;
    if (!r.endsWith(QLatin1Char('/')))
        r += QLatin1Char('/');
    return r + QLatin1String(path);
}

// KEY=value lines as the shell reads them: values plain, in double quotes (with backslash
// escapes) or in single quotes; comments and other lines are skipped.
QHash<QString, QString> ParseAssignments(const QString& text)
{
    // A name must start with a letter or underscore; a leading "export " is allowed, and the value
    // is everything after the first '='.
    static const QRegularExpression line(QStringLiteral("^\\s*(?:export\\s+)?([A-Za-z_][A-Za-z0-9_]*)=(.*)$"));
    QHash<QString, QString> out;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const auto m = line.match(raw);
        if (!m.hasMatch())
            continue;
        const QString v = m.captured(2).trimmed();
        QString value;
        if (v.startsWith(QLatin1Char('"'))) {
            // Inside double quotes a backslash takes the next character as it is, so "a\"b" gives
            // a"b; an unclosed quote runs to the end of the line.
            for (qsizetype i = 1; i < v.size() && v[i] != QLatin1Char('"'); ++i) {
                if (v[i] == QLatin1Char('\\') && i + 1 < v.size())
                    ++i;
                value += v[i];
            }
        } else if (v.startsWith(QLatin1Char('\''))) {
            // Single quotes have no escapes: the value ends at the next quote, and mid(1, -1)
            // takes the rest of the line when there is none.
            const qsizetype end = v.indexOf(QLatin1Char('\''), 1);
            value = v.mid(1, end < 0 ? -1 : end - 1);
        } else {
            // An unquoted value ends at the first '#', so `x # note` gives `x`.
            value = v.section(QLatin1Char('#'), 0, 0).trimmed();
        }
        // A key assigned twice keeps the later value, since insert replaces.
        out.insert(m.captured(1), value);
    }
    return out;
}

// Blocks of "key : value" lines separated by empty lines, as /proc/cpuinfo writes them.
std::vector<QHash<QString, QString>> ParseCpuinfo(const QString& text)
{
    // Starts with one empty block. A blank line opens a new block only when the current one has
    // content, so runs of blank lines make no empty blocks. Empty text ends as an empty vector
    // once the last empty block is popped.
    std::vector<QHash<QString, QString>> blocks(1);
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        if (raw.trimmed().isEmpty()) {
            if (!blocks.back().isEmpty())
                blocks.emplace_back();
            continue;
        }
        const qsizetype colon = raw.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        // Split at the first colon, so a value that itself holds colons is kept whole.
        blocks.back().insert(raw.left(colon).trimmed(), raw.mid(colon + 1).trimmed());
    }
    if (blocks.back().isEmpty())
        blocks.pop_back();
    return blocks;
}

QString NameLine(const QHash<QString, QString>& block)
{
    // x86 and most others say "model name"; MIPS "cpu model"; PowerPC "cpu"; old ARM "Processor".
    for (const char* key : {"model name", "cpu model", "cpu", "Processor"}) {
        const QString v = block.value(QLatin1String(key));
        if (!v.isEmpty())
            return v;
    }
    return {};
}

// Empty or non-numeric text gives `fallback` instead of 0.
int ToInt(const QString& s, int fallback)
{
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

}  // namespace

OsRelease ReadOsRelease(const QString& root)
{
    QString text = ReadText(Below(root, "etc/os-release"));
    // The second file is read only when the first is missing or empty.
    if (text.isEmpty())
        text = ReadText(Below(root, "usr/lib/os-release"));
    const auto a = ParseAssignments(text);
    OsRelease r;
    r.prettyName = a.value(QStringLiteral("PRETTY_NAME"));
    r.name = a.value(QStringLiteral("NAME"));
    r.version = a.value(QStringLiteral("VERSION"));
    r.versionId = a.value(QStringLiteral("VERSION_ID"));
    r.buildId = a.value(QStringLiteral("BUILD_ID"));
    return r;
}

KernelInfo ReadKernelInfo()
{
    KernelInfo k;
    struct utsname u {};
    // When uname fails, every field stays empty.
    if (::uname(&u) != 0)
        return k;
    k.sysName = QString::fromLocal8Bit(u.sysname);
    k.release = QString::fromLocal8Bit(u.release);
    k.version = QString::fromLocal8Bit(u.version);
    k.machine = QString::fromLocal8Bit(u.machine);
    return k;
}

bool Is64BitMachine(const QString& machine)
{
    // Any machine name containing "64" counts (x86_64, aarch64, ppc64le), plus the two names
    // without it.
    return machine.contains(QLatin1String("64")) || machine == QLatin1String("s390x") ||
           machine == QLatin1String("alpha");
}

MemoryInfo ReadMemoryInfo(const QString& root)
{
    // Captures a key and the number that follows it. The number is kept in the file's unit (kB in
    // /proc/meminfo), not in bytes, and a key not found leaves its field unset.
    static const QRegularExpression line(QStringLiteral("^(\\w+):\\s*(\\d+)"));
    MemoryInfo m;
    const std::map<QString, std::optional<uint64_t>*> wanted{
        {QStringLiteral("MemTotal"), &m.memTotal},         {QStringLiteral("MemFree"), &m.memFree},
        {QStringLiteral("MemAvailable"), &m.memAvailable}, {QStringLiteral("SwapTotal"), &m.swapTotal},
        {QStringLiteral("SwapFree"), &m.swapFree}};
    for (const QString& raw : ReadText(Below(root, "proc/meminfo")).split(QLatin1Char('\n'))) {
        const auto match = line.match(raw);
        if (!match.hasMatch())
            continue;
        const auto it = wanted.find(match.captured(1));
        if (it == wanted.end())
            continue;
        bool ok = false;
        const qulonglong v = match.captured(2).toULongLong(&ok);
        // A number too large for 64 bits leaves the field unset.
        if (ok)
            *it->second = uint64_t(v);
    }
    return m;
}

uint64_t InstalledRamBytes()
{
    struct sysinfo si {};
    if (::sysinfo(&si) != 0)
        return 0;
    // A unit of 0 is taken as 1. Example: totalram 4194304 with unit 4096 gives 17179869184 bytes.
    const uint64_t unit = si.mem_unit ? si.mem_unit : 1;
    return uint64_t(si.totalram) * unit;
}

QDateTime ReadBootTime(const QString& root)
{
    // MultilineOption lets ^ and $ match at each line of /proc/stat. The btime value is seconds
    // since the epoch.
    static const QRegularExpression line(QStringLiteral("^btime\\s+(\\d+)\\s*$"),
                                         QRegularExpression::MultilineOption);
    const auto m = line.match(ReadText(Below(root, "proc/stat")));
    if (!m.hasMatch())
        return {};
    bool ok = false;
    const qint64 secs = m.captured(1).toLongLong(&ok);
    return ok ? QDateTime::fromSecsSinceEpoch(secs) : QDateTime();
}

int UtcOffsetMinutes(const QDateTime& when)
{
    // offsetFromUtc is in seconds: 19800 gives 330 minutes.
    return QTimeZone::systemTimeZone().offsetFromUtc(when) / 60;
}

QString CodeSet()
{
    const char* cs = ::nl_langinfo(CODESET);
    // A null code set name gives an empty string.
    return cs ? QString::fromLatin1(cs) : QString();
}

std::vector<CpuPackage> ReadCpuPackages(const QString& root)
{
    // One entry per "processor" block. `block` points into the parsed blocks, which outlive every
    // use of it below.
    struct Logical {
        int processor = -1;
        int package = 0;
        QString core;  // identifies the physical core within the machine
        const QHash<QString, QString>* block = nullptr;
    };
    const auto blocks = ParseCpuinfo(ReadText(Below(root, "proc/cpuinfo")));
    // Some architectures put machine-wide lines in a block of their own.
    QString globalName;
    // The first non-empty name from a block without "processor" is kept, for packages whose own
    // block names nothing.
    for (const auto& b : blocks)
        if (!b.contains(QStringLiteral("processor")) && globalName.isEmpty())
            globalName = NameLine(b);

    std::vector<Logical> cpus;
    const QString sysCpu = Below(root, "sys/devices/system/cpu/");
    for (const auto& b : blocks) {
        if (!b.contains(QStringLiteral("processor")))
            continue;
        Logical l;
        l.block = &b;
        l.processor = ToInt(b.value(QStringLiteral("processor")), -1);
        l.package = ToInt(b.value(QStringLiteral("physical id")), 0);
        const QString coreId = b.value(QStringLiteral("core id"));
        // "core id" repeats across packages, so the package is prefixed: "0/3" and "1/3" stay
        // distinct. An empty key means the core is unknown.
        l.core = coreId.isEmpty() ? QString() : QString::number(l.package) + QLatin1Char('/') + coreId;
        if (l.processor >= 0) {
            // The kernel's topology knows cores across dies, where "core id" repeats.
            const QString topo = sysCpu + QStringLiteral("cpu%1/topology/").arg(l.processor);
            // The sysfs package id replaces "physical id" only when it is readable and not
            // negative.
            const int pkg = ToInt(ReadLine(topo + QStringLiteral("physical_package_id")), -1);
            if (pkg >= 0)
                l.package = pkg;
            // The list of CPUs sharing this core (for example "0,8") becomes the core key, so
            // every thread of one core carries the same key. thread_siblings_list is read when
            // core_cpus_list is missing.
            QString siblings = ReadLine(topo + QStringLiteral("core_cpus_list"));
            if (siblings.isEmpty())
                siblings = ReadLine(topo + QStringLiteral("thread_siblings_list"));
            if (!siblings.isEmpty())
                l.core = siblings;
        }
        cpus.push_back(l);
    }

    // std::map orders packages by id. The pointers into `cpus` stay valid because `cpus` no longer
    // grows, and each package has at least one member, so front() is safe.
    std::map<int, std::vector<const Logical*>> byPackage;
    for (const Logical& l : cpus)
        byPackage[l.package].push_back(&l);
    std::vector<CpuPackage> out;
    for (const auto& [id, members] : byPackage) {
        const QHash<QString, QString>& first = *members.front()->block;
        CpuPackage p;
        p.packageId = id;
        p.name = NameLine(first);
        if (p.name.isEmpty())
            p.name = globalName;
        p.vendor = first.value(QStringLiteral("vendor_id"));
        p.family = first.value(QStringLiteral("cpu family"));
        if (!p.family.isEmpty()) {  // "model" means something else outside x86
            p.model = first.value(QStringLiteral("model"));
            p.stepping = first.value(QStringLiteral("stepping"));
        }
        // Threads are the logical CPUs in the package; name, vendor, family, model and stepping
        // come from its first one.
        p.threads = int(members.size());
        std::set<QString> cores;
        // Cores are counted as distinct keys only when every CPU has one; for example, keys "0,4",
        // "1,5", "2,6" and "3,7" over eight CPUs give 4. Otherwise the first block's "cpu cores"
        // is used, then the thread count.
        bool allKnown = true;
        for (const Logical* l : members) {
            if (l->core.isEmpty())
                allKnown = false;
            cores.insert(l->core);
        }
        if (allKnown)
            p.cores = int(cores.size());
        else
            p.cores = ToInt(first.value(QStringLiteral("cpu cores")), p.threads);
        out.push_back(p);
    }
    return out;
}

DmiInfo ReadDmiInfo(const QString& root)
{
    // Each value that cannot be read is left empty.
    const QString dir = Below(root, "sys/class/dmi/id/");
    DmiInfo d;
    d.boardVendor = ReadLine(dir + QStringLiteral("board_vendor"));
    d.boardName = ReadLine(dir + QStringLiteral("board_name"));
    d.biosVendor = ReadLine(dir + QStringLiteral("bios_vendor"));
    d.biosVersion = ReadLine(dir + QStringLiteral("bios_version"));
    d.biosDate = ReadLine(dir + QStringLiteral("bios_date"));
    d.biosRelease = ReadLine(dir + QStringLiteral("bios_release"));
    return d;
}

QString ReadDrmDriver(const QString& root)
{
    // Only whole "cardN" names match, so connector entries such as card0-HDMI-A-1 are skipped. The
    // map visits cards in numeric order, card2 before card10.
    static const QRegularExpression card(QStringLiteral("^card(\\d+)$"));
    const QDir drm(Below(root, "sys/class/drm"));
    std::map<int, QString> cards;
    for (const QString& entry : drm.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        const auto m = card.match(entry);
        if (m.hasMatch())
            cards.emplace(m.captured(1).toInt(), drm.filePath(entry));
    }
    for (const auto& [n, path] : cards) {
        (void)n;
        // The first card that names a driver wins: the last component of the driver link's target,
        // or else DRIVER from its uevent file.
        const QString link = QFileInfo(path + QStringLiteral("/device/driver")).symLinkTarget();
        if (!link.isEmpty())
            return QFileInfo(link).fileName();
        const auto a = ParseAssignments(ReadText(path + QStringLiteral("/device/uevent")));
        const QString driver = a.value(QStringLiteral("DRIVER"));
        if (!driver.isEmpty())
            return driver;
    }
    return {};
}

// Lookups scan the rows in order, so order decides the default, and one id may appear under
// several names. No row has id 0, which LanguageIdOfLocale uses for "not found".
const std::vector<LocaleLanguageRow>& LocaleLanguageRows()
{
    // The first row of a language is its default when only the language matches.
    static const std::vector<LocaleLanguageRow> rows{
        {"ar", 1}, {"ar_SA", 1025}, {"ar_IQ", 2049}, {"ar_EG", 3073}, {"ar_LY", 4097},
        {"ar_DZ", 5121}, {"ar_MA", 6145}, {"ar_TN", 7169}, {"ar_OM", 8193}, {"ar_YE", 9217},
        {"ar_SY", 10241}, {"ar_JO", 11265}, {"ar_LB", 12289}, {"ar_KW", 13313}, {"ar_AE", 14337},
        {"ar_BH", 15361}, {"ar_QA", 16385},
        {"zh", 4}, {"zh_CN", 2052}, {"zh_TW", 1028}, {"zh_HK", 3076}, {"zh_SG", 4100},
        {"en", 9}, {"en_US", 1033}, {"en_GB", 2057}, {"en_AU", 3081}, {"en_CA", 4105},
        {"en_NZ", 5129}, {"en_IE", 6153}, {"en_ZA", 7177}, {"en_JM", 8201}, {"en_BZ", 10249},
        {"en_TT", 11273},
        {"bg_BG", 1026}, {"ca_ES", 1027}, {"cs_CZ", 1029}, {"da_DK", 1030},
        {"de_DE", 1031}, {"de_CH", 2055}, {"de_AT", 3079}, {"de_LU", 4103}, {"de_LI", 5127},
        {"el_GR", 1032},
        {"es_ES", 3082}, {"es_ES@tradnl", 1034}, {"es_MX", 2058}, {"es_GT", 4106},
        {"es_CR", 5130}, {"es_PA", 6154}, {"es_DO", 7178}, {"es_VE", 8202}, {"es_CO", 9226},
        {"es_PE", 10250}, {"es_AR", 11274}, {"es_EC", 12298}, {"es_CL", 13322}, {"es_UY", 14346},
        {"es_PY", 15370}, {"es_BO", 16394}, {"es_SV", 17418}, {"es_HN", 18442}, {"es_NI", 19466},
        {"es_PR", 20490},
        {"fi_FI", 1035},
        {"fr_FR", 1036}, {"fr_BE", 2060}, {"fr_CA", 3084}, {"fr_CH", 4108}, {"fr_LU", 5132},
        {"he_IL", 1037}, {"hu_HU", 1038}, {"is_IS", 1039},
        {"it_IT", 1040}, {"it_CH", 2064},
        {"ja_JP", 1041}, {"ko_KR", 1042},
        {"nl_NL", 1043}, {"nl_BE", 2067},
        {"nb_NO", 1044}, {"no_NO", 1044}, {"nn_NO", 2068},
        {"pl_PL", 1045},
        {"pt_BR", 1046}, {"pt_PT", 2070},
        {"rm_CH", 1047},
        {"ro_RO", 1048}, {"ro_MD", 2072},
        {"ru_RU", 1049}, {"ru_MD", 2073},
        {"hr_HR", 1050}, {"sk_SK", 1051}, {"sq_AL", 1052},
        {"sv_SE", 1053}, {"sv_FI", 2077},
        {"th_TH", 1054}, {"tr_TR", 1055}, {"ur_PK", 1056}, {"id_ID", 1057}, {"uk_UA", 1058},
        {"be_BY", 1059}, {"sl_SI", 1060}, {"et_EE", 1061}, {"lv_LV", 1062}, {"lt_LT", 1063},
        {"fa_IR", 1065}, {"vi_VN", 1066}, {"eu_ES", 1069},
        {"sr_RS", 3098}, {"sr_RS@latin", 2074}, {"sr_ME", 2074},
        {"mk_MK", 1071}, {"st_ZA", 1072}, {"ts_ZA", 1073}, {"tn_ZA", 1074}, {"xh_ZA", 1076},
        {"zu_ZA", 1077}, {"af_ZA", 1078}, {"fo_FO", 1080}, {"hi_IN", 1081}, {"mt_MT", 1082},
        {"gd_GB", 1084}, {"yi_US", 1085}, {"ms_MY", 1086},
    };
    return rows;
}

int LanguageIdOfLocale(const QString& localeName)
{
    // "ll_CC.codeset@modifier": the code set says nothing about the language.
    QString name = localeName.trimmed();
    QString modifier;
    // The modifier is kept apart so that a row such as "sr_RS@latin" can match before the plain
    // "sr_RS".
    const qsizetype at = name.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        modifier = name.mid(at);
        name.truncate(at);
    }
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    // Hyphens become underscores, so "pt-BR" finds "pt_BR".
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    const QString language = name.section(QLatin1Char('_'), 0, 0);
    // A name with no language part, such as "@euro" or "", gives 0.
    if (language.isEmpty())
        return 0;

    const auto& rows = LocaleLanguageRows();
    const auto find = [&rows](const QString& n) {
        for (const auto& r : rows)
            if (n.compare(QLatin1String(r.name), Qt::CaseInsensitive) == 0)
                return r.id;
        return 0;
    };
    // Tried from most to least specific, without regard to case. For "sr_RS@latin", "sr_RS@latin"
    // matches; for "de_AT.UTF-8" the name is "de_AT".
    for (const QString& candidate : {name + modifier, name, language})
        if (const int id = find(candidate))
            return id;
    // A bare or unknown region falls back to the first row of its language: "de" or "de_XX" gives
    // the row "de_DE". "C" and "POSIX" match nothing and give 0.
    const QString prefix = language + QLatin1Char('_');
    for (const auto& r : rows)
        if (QLatin1String(r.name).startsWith(prefix, Qt::CaseInsensitive))
            return r.id;
    return 0;
}

QString ReadSystemLocaleName(const QString& root)
{
    // The first file that sets a non-empty LANG wins.
    for (const char* file : {"etc/locale.conf", "etc/default/locale"}) {
        const QString lang = ParseAssignments(ReadText(Below(root, file))).value(QStringLiteral("LANG"));
        if (!lang.isEmpty())
            return lang;
    }
    return {};
}

QString UserLocaleName()
{
    // Follows the C library's order for the messages locale: the first of these that is set and
    // non-empty wins.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString v = qEnvironmentVariable(var);
        if (!v.isEmpty())
            return v;
    }
    return {};
}
