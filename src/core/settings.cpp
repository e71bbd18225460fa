#include "core/settings.h"

#include "core/json_members.h"

#include "imaging/image_io.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using Json = nlohmann::ordered_json;

namespace {

const QString kBadSuffix = QStringLiteral(".bad");

std::string jsonText(const Json& v)
{
    return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Pretty text: brackets on lines of their own, a container member's name alone on its line,
// two blanks per level, CR LF line ends.
void writeValue(std::string& out, const Json& v, int level)
{
    const auto pad = [&out](int n) { out.append(size_t(n) * 2, ' '); };
    if (v.is_object() || v.is_array()) {
        const bool obj = v.is_object();
        out += obj ? '{' : '[';
        if (v.empty()) {
            out += obj ? '}' : ']';
            return;
        }
        out += "\r\n";
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first)
                out += ",\r\n";
            first = false;
            pad(level + 1);
            if (obj) {
                out += jsonText(Json(it.key()));
                out += ':';
                if (it->is_structured()) {
                    out += "\r\n";
                    pad(level + 1);
                } else {
                    out += ' ';
                }
            }
            writeValue(out, *it, level + 1);
        }
        out += "\r\n";
        pad(level);
        out += obj ? '}' : ']';
        return;
    }
    out += jsonText(v);
}

// 1-based line and column (in characters) of byte offset `pos` of `text`.
std::pair<int, int> lineAndColumn(std::string_view text, size_t pos)
{
    pos = std::min(pos, text.size());
    int line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < pos; ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    const QString head = QString::fromUtf8(text.data() + lineStart, qsizetype(pos - lineStart));
    return {line, int(head.size()) + 1};
}

bool isBlank(std::string_view s)
{
    return s.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Builds the document as the plain parser does (a key given twice keeps its first place and
// takes its last value), but bottom-up: a container's members are gathered on a stack that
// is reused from one container to the next and moved into a container of the exact size at
// its end. Filled in place, an ordered object copies its finished members (whole project
// file lists) each time its storage grows, since its pairs with a constant key cannot move.
// A nesting deeper than TSettings::kMaxDepth is never built: every walk of the document
// (copies, the writer) is recursive, and a few thousand levels would overflow the stack. The
// parser itself keeps its levels in a vector, so the check cannot overflow either. With
// `setAside`, a member of the top object that goes too deep (one project) is skipped while
// reading and named in TooDeepMembers() to be taken out, and the others are built; without it,
// and for a top level that is no object, the read stops with TooDeep.
class DocumentBuilder {
public:
    struct TooDeep {};
    using string_t = Json::string_t;

    DocumentBuilder(Json& root, bool setAside) : m_root(root), m_setAside(setAside) {}

    bool null() { return add(Json(nullptr)); }
    bool boolean(bool v) { return add(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return add(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return add(Json(v)); }
    bool number_float(Json::number_float_t v, const string_t&) { return add(Json(v)); }
    bool string(string_t& v) { return m_skipping ? true : add(Json(std::move(v))); }
    bool binary(Json::binary_t& v) { return m_skipping ? true : add(Json(std::move(v))); }
    bool start_object(std::size_t) { return enter(true); }
    bool key(string_t& k)
    {
        if (m_skipping)
            return true;
        if (m_depth == 1)
            m_topKey = k;
        m_levels[size_t(m_depth - 1)].key = std::move(k);
        return true;
    }
    // The top object's members that were too deep, in the order met.
    const std::vector<std::string>& TooDeepMembers() const { return m_tooDeep; }
    bool end_object()
    {
        if (m_skipping) {
            --m_skipping;
            return true;
        }
        Level& level = m_levels[size_t(--m_depth)];
        Json obj(Json::value_t::object);
        auto& map = obj.get_ref<Json::object_t&>();
        map.reserve(level.members.size());  // no growth: nothing is copied
        if (level.members.size() <= 16) {
            for (auto& [k, v] : level.members) {
                const auto it = std::find_if(map.begin(), map.end(), [&k](const auto& m) { return m.first == k; });
                if (it != map.end())
                    it->second = std::move(v);
                else
                    map.emplace_back(std::move(k), std::move(v));
            }
        } else {
            std::unordered_map<std::string_view, size_t> at;
            at.reserve(level.members.size());
            for (auto& [k, v] : level.members) {
                if (const auto it = at.find(k); it != at.end()) {
                    (map.begin() + std::ptrdiff_t(it->second))->second = std::move(v);
                } else {
                    map.emplace_back(std::move(k), std::move(v));
                    at.emplace(map.back().first, map.size() - 1);  // the stored key: it stays put
                }
            }
        }
        level.members.clear();
        return add(std::move(obj));
    }
    bool start_array(std::size_t) { return enter(false); }
    bool end_array()
    {
        if (m_skipping) {
            --m_skipping;
            return true;
        }
        Level& level = m_levels[size_t(--m_depth)];
        Json arr(Json::array_t(std::make_move_iterator(level.items.begin()),
                               std::make_move_iterator(level.items.end())));
        level.items.clear();
        return add(std::move(arr));
    }
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& e)
    {
        throw e;
    }

private:
    struct Level {
        bool object = false;
        std::string key;
        std::vector<std::pair<std::string, Json>> members;
        std::vector<Json> items;
    };

    bool enter(bool object)
    {
        if (m_skipping) {
            ++m_skipping;
            return true;
        }
        if (m_depth >= TSettings::kMaxDepth) {
            if (!m_setAside || !m_levels[0].object)
                throw TooDeep{};
            // Skipped to its end; what was built of the member is taken out afterwards.
            m_skipping = 1;
            if (m_tooDeep.empty() || m_tooDeep.back() != m_topKey)
                m_tooDeep.push_back(m_topKey);
            return true;
        }
        if (size_t(m_depth) == m_levels.size())
            m_levels.emplace_back();
        m_levels[size_t(m_depth++)].object = object;
        return true;
    }
    bool add(Json&& v)
    {
        if (m_skipping)
            return true;
        if (m_depth == 0) {
            m_root = std::move(v);
            return true;
        }
        Level& level = m_levels[size_t(m_depth - 1)];
        if (level.object)
            level.members.emplace_back(std::move(level.key), std::move(v));
        else
            level.items.push_back(std::move(v));
        return true;
    }

    Json& m_root;
    const bool m_setAside;
    std::vector<Level> m_levels;  // kept when a level ends, so its storage serves the next
    int m_depth = 0;
    int m_skipping = 0;  // open levels of the member being skipped; 0 while none is
    std::string m_topKey;
    std::vector<std::string> m_tooDeep;
};

// Length of the UTF-8 sequence at `p` that is well formed (no overlong form, no surrogate, at
// most U+10FFFF), 0 when it is not.
int utf8SequenceLength(const char* p, const char* end)
{
    const auto at = [p](int i) { return static_cast<unsigned char>(p[i]); };
    const auto tail = [&](int i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
        return p + i < end && at(i) >= lo && at(i) <= hi;
    };
    const unsigned char c = at(0);
    if (c >= 0xC2 && c <= 0xDF)
        return tail(1) ? 2 : 0;
    if (c == 0xE0)
        return tail(1, 0xA0) && tail(2) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
        return tail(1) && tail(2) ? 3 : 0;
    if (c == 0xED)
        return tail(1, 0x80, 0x9F) && tail(2) ? 3 : 0;
    if (c == 0xF0)
        return tail(1, 0x90) && tail(2) && tail(3) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3)
        return tail(1) && tail(2) && tail(3) ? 4 : 0;
    if (c == 0xF4)
        return tail(1, 0x80, 0x8F) && tail(2) && tail(3) ? 4 : 0;
    return 0;
}

// Reads the text of a settings file as we write it, several times faster than the library's
// character-by-character lexer, and hands the values to `out` as that parser would. It takes
// what the library takes, except that it gives up (returns false) on what a settings file
// never holds: \u escapes, numbers it cannot convert, and every error. The library's parser
// then reads the text again and names the problem exactly.
class QuickReader {
public:
    QuickReader(std::string_view text, DocumentBuilder& out)
        : m_p(text.data()), m_end(text.data() + text.size()), m_out(out)
    {
    }

    bool read()
    {
        skipBlanks();
        if (!value())
            return false;
        skipBlanks();
        return m_p == m_end;
    }

private:
    void skipBlanks()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }
    bool word(std::string_view w)
    {
        if (size_t(m_end - m_p) < w.size() || std::string_view(m_p, w.size()) != w)
            return false;
        m_p += w.size();
        return true;
    }
    bool value()
    {
        if (m_p == m_end)
            return false;
        switch (*m_p) {
        case '{':
            return object();
        case '[':
            return array();
        case '"': {
            std::string s;
            return string(s) && m_out.string(s);
        }
        case 't':
            return word("true") && m_out.boolean(true);
        case 'f':
            return word("false") && m_out.boolean(false);
        case 'n':
            return word("null") && m_out.null();
        default:
            return number();
        }
    }
    bool object()
    {
        ++m_p;
        m_out.start_object(std::size_t(-1));
        skipBlanks();
        if (m_p < m_end && *m_p == '}') {
            ++m_p;
            return m_out.end_object();
        }
        for (;;) {
            std::string k;
            if (m_p == m_end || *m_p != '"' || !string(k))
                return false;
            m_out.key(k);
            skipBlanks();
            if (m_p == m_end || *m_p != ':')
                return false;
            ++m_p;
            skipBlanks();
            if (!value())
                return false;
            skipBlanks();
            if (m_p == m_end)
                return false;
            if (*m_p == '}') {
                ++m_p;
                return m_out.end_object();
            }
            if (*m_p != ',')
                return false;
            ++m_p;
            skipBlanks();
        }
    }
    bool array()
    {
        ++m_p;
        m_out.start_array(std::size_t(-1));
        skipBlanks();
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
            return m_out.end_array();
        }
        for (;;) {
            if (!value())
                return false;
            skipBlanks();
            if (m_p == m_end)
                return false;
            if (*m_p == ']') {
                ++m_p;
                return m_out.end_array();
            }
            if (*m_p != ',')
                return false;
            ++m_p;
            skipBlanks();
        }
    }
    bool string(std::string& out)
    {
        ++m_p;  // the opening quote
        const char* run = m_p;  // the characters not copied yet
        for (;;) {
            if (m_p == m_end)
                return false;
            const auto c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                out.append(run, m_p);
                ++m_p;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c == '\\') {
                out.append(run, m_p);
                if (m_end - m_p < 2)
                    return false;
                switch (m_p[1]) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                default: return false;  // \u and every bad escape
                }
                m_p += 2;
                run = m_p;
            } else if (c < 0x80) {
                ++m_p;
            } else {
                const int n = utf8SequenceLength(m_p, m_end);
                if (n == 0)
                    return false;
                m_p += n;
            }
        }
    }
    bool digits()
    {
        const char* start = m_p;
        while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
            ++m_p;
        return m_p > start;
    }
    // JSON's number form. Without a fraction or an exponent it is a signed (negative) or an
    // unsigned integer when it fits, and a floating-point number otherwise, as the library reads it.
    bool number()
    {
        const char* start = m_p;
        if (*m_p == '-')
            ++m_p;
        if (m_p == m_end)
            return false;
        if (*m_p == '0')
            ++m_p;
        else if (!(*m_p >= '1' && *m_p <= '9') || !digits())
            return false;
        bool integral = true;
        if (m_p < m_end && *m_p == '.') {
            integral = false;
            ++m_p;
            if (!digits())
                return false;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            integral = false;
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (!digits())
                return false;
        }
        if (integral) {
            if (*start == '-') {
                Json::number_integer_t v = 0;
                const auto r = std::from_chars(start, m_p, v);
                if (r.ec == std::errc() && r.ptr == m_p)
                    return m_out.number_integer(v);
            } else {
                Json::number_unsigned_t v = 0;
                const auto r = std::from_chars(start, m_p, v);
                if (r.ec == std::errc() && r.ptr == m_p)
                    return m_out.number_unsigned(v);
            }
        }
        Json::number_float_t v = 0;
        const auto r = std::from_chars(start, m_p, v);
        if (r.ec != std::errc() || r.ptr != m_p || !std::isfinite(v))
            return false;
        static const Json::string_t kNoText;
        return m_out.number_float(v, kNoText);
    }

    const char* m_p;
    const char* const m_end;
    DocumentBuilder& m_out;
};

// The random part of our own save's temporary name: `count` ASCII letters of both cases. A
// name of one case only (a user's "settings.json.backup") is never taken for ours; a leftover
// that happens to be of one case stays, which loses nothing.
bool isAsciiLetters(QStringView s, qsizetype count)
{
    const auto lower = [](QChar c) { return c >= QLatin1Char('a') && c <= QLatin1Char('z'); };
    const auto upper = [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); };
    return s.size() == count && std::all_of(s.begin(), s.end(), [&](QChar c) { return lower(c) || upper(c); }) &&
           std::any_of(s.begin(), s.end(), lower) && std::any_of(s.begin(), s.end(), upper);
}

// Opens `f` on the regular file named, refusing anything else without blocking (see
// OpenRegularFile); on failure the reason is in `why`.
bool openRegular(QFile& f, const QString& fileName, QString& why)
{
    const int fd = OpenRegularFile(fileName, &why);
    if (fd < 0)
        return false;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        why = f.errorString();
        ::close(fd);
        return false;
    }
    return true;
}

// Whether the regular file is empty or begins as every file SaveSettings writes.
bool beginsAsSettingsText(const QString& fileName)
{
    static const QByteArray kStart("\xEF\xBB\xBF{\r\n  \"MainWindow\":");
    QFile f;
    QString why;
    if (!openRegular(f, fileName, why))
        return false;
    const QByteArray head = f.read(kStart.size());
    return f.error() == QFileDevice::NoError && kStart.startsWith(head);
}

// What tells one content of the settings file from another.
QByteArray hashOf(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

}  // namespace

TSettings::TSettings(const TLanguage* language) : m_json(Json::object()), m_language(language) {}

QString TSettings::textOf(int number, const QString& english) const
{
    return m_language ? m_language->TextOr(number, english) : english;
}

TSettings::~TSettings() = default;

void TSettings::tellOnce(ISettingsMainWindow* mainWindow, const QString& text)
{
    if (!m_reported.isEmpty() && m_reported.startsWith(text))
        return;  // told already (a damaged file's text goes on about its copy)
    m_reported = text;
    if (mainWindow)
        mainWindow->ShowSettingsProblem(text);
}

bool TSettings::readBytes(const QString& fileName, QByteArray& bytes, QString& problem)
{
    QString why;
    const int fd = OpenRegularFile(fileName, &why);
    if (fd >= 0) {
        // Read in place at the size the file has now, with room for one that grows meanwhile.
        struct stat st {};
        qsizetype capacity = ::fstat(fd, &st) == 0 ? qsizetype(st.st_size) + 1 : 64 * 1024;
        bytes = QByteArray(capacity, Qt::Uninitialized);
        qsizetype have = 0;
        int err = 0;
        for (;;) {
            if (have == capacity) {
                capacity *= 2;
                bytes.resize(capacity);
            }
            const ssize_t n = ::read(fd, bytes.data() + have, size_t(capacity - have));
            if (n > 0)
                have += qsizetype(n);
            else if (n == 0)
                break;
            else if (errno != EINTR) {
                err = errno;
                break;
            }
        }
        ::close(fd);
        bytes.truncate(have);
        if (err == 0)
            return true;
        bytes.clear();
        why = qt_error_string(err);
    }
    problem = textOf(LangText::SettingsUnreadable, QStringLiteral("The settings file %1 cannot be read: %2"))
                  .arg(fileName, why) +
              QStringLiteral("\n\n") +
              textOf(LangText::SettingsDefaultsUsed, QStringLiteral("Vantrelo goes on with its default settings."));
    return false;
}

bool TSettings::parseDocument(const QString& fileName, const QByteArray& bytes, Json& out,
                              QString& problem)
{
    QString why;
    // Parsed where it lies: a copy of a large file costs as much as reading it.
    std::string_view text(bytes.constData(), size_t(bytes.size()));
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    if (isBlank(text)) {
        out = Json::object();
    } else {
        try {
            Json doc;
            bool read = false;
            try {
                // The quick reader goes down the levels by recursion: past the deepest level
                // allowed it leaves the text to the library's parser.
                DocumentBuilder builder(doc, false);
                read = QuickReader(text, builder).read();
            } catch (const DocumentBuilder::TooDeep&) {
                read = false;
            }
            std::vector<std::string> tooDeep;
            if (!read) {
                doc = Json();
                DocumentBuilder builder(doc, true);
                read = Json::sax_parse(text.data(), text.data() + text.size(), &builder);
                tooDeep = builder.TooDeepMembers();
            }
            if (!read)
                why = textOf(LangText::SettingsNotParsed, QStringLiteral("it cannot be parsed"));
            else
                out = std::move(doc);
            if (why.isEmpty() && !out.is_object())
                why = textOf(LangText::SettingsNoObject, QStringLiteral("it holds no JSON object"));
            if (why.isEmpty() && !tooDeep.empty()) {
                // Only what is too deep is set aside; the rest of the file loads.
                QStringList names;
                for (const std::string& key : tooDeep) {
                    out.erase(key);
                    names << QString::fromStdString(key);
                }
                problem = textOf(LangText::SettingsTooDeep,
                                 QStringLiteral("The settings file %1 holds parts nested deeper than %2 levels: %3.\n\n"
                                                "They were set aside; the rest of the settings was loaded."))
                              .arg(fileName)
                              .arg(kMaxDepth)
                              .arg(names.join(QStringLiteral(", "))) +
                          QLatin1Char('\n');
                keepCopy(fileName, bytes, problem);
                return true;
            }
        } catch (const DocumentBuilder::TooDeep&) {
            why = textOf(LangText::SettingsNestedTooDeep, QStringLiteral("it is nested deeper than %1 levels")).arg(kMaxDepth);
        } catch (const Json::parse_error& e) {
            // The parser's message ends in a description after "column N: ".
            QString reason = QString::fromUtf8(e.what());
            const qsizetype colon =
                reason.indexOf(QStringLiteral(": "), reason.indexOf(QStringLiteral("column")));
            if (colon >= 0)
                reason = reason.mid(colon + 2);
            const auto [line, column] = lineAndColumn(text, e.byte > 0 ? e.byte - 1 : 0);
            why = textOf(LangText::SettingsErrorPlace, QStringLiteral("line %1, column %2: %3"))
                      .arg(line)
                      .arg(column)
                      .arg(reason);
        } catch (const std::exception& e) {
            why = QString::fromUtf8(e.what());
        }
    }
    if (why.isEmpty())
        return true;

    problem = textOf(LangText::SettingsDamaged, QStringLiteral("The settings file %1 is damaged (%2).")).arg(fileName, why) +
              QStringLiteral("\n\n");
    if (keepCopy(fileName, bytes, problem))
        problem += textOf(LangText::SettingsDefaultsUsed, QStringLiteral("Vantrelo goes on with its default settings."));
    return false;
}

bool TSettings::keepCopy(const QString& fileName, const QByteArray& bytes, QString& problem)
{
    if (m_reported.startsWith(problem))
        return false;  // told and copied already
    // Keep the file for the user; an earlier copy is only ever replaced by a whole one.
    const QString badName = fileName + kBadSuffix;
    const TSaveResult copied = writeFile(badName, bytes, false);
    if (copied.outcome == TSaveResult::Written)
        problem += textOf(LangText::SettingsCopyKept, QStringLiteral("A copy of it was kept as %1.")).arg(badName);
    else
        problem += textOf(LangText::SettingsCopyNotKept, QStringLiteral("No copy of it could be kept as %1: %2")).arg(badName, copied.error);
    problem += QLatin1Char('\n');
    return true;
}

qint64 TSettings::writeSome(int fd, const char* data, qint64 size)
{
    return ::write(fd, data, size_t(size));
}

TSaveResult TSettings::writeFile(const QString& fileName, const QByteArray& bytes, bool guarded)
{
    const auto failed = [](const QString& why) { return TSaveResult{TSaveResult::Failed, {}, why}; };
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        return failed(f.errorString());
    // Written here rather than through QFile, which reports a short write (the disk filling
    // up) without a reason.
    const int fd = f.handle();
    const char* at = bytes.constData();
    qint64 left = bytes.size();
    int err = 0;
    while (left > 0 && err == 0) {
        errno = 0;
        const qint64 n = writeSome(fd, at, left);
        if (n > 0) {
            at += n;
            left -= n;
        } else if (n == 0) {
            err = ENOSPC;  // the device takes nothing more
        } else if (errno != EINTR) {
            err = errno != 0 ? errno : EIO;
        }
    }
    // Some file systems report a full disk only when the data reaches it.
    if (err == 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        err = errno;
    if (err != 0) {
        f.cancelWriting();
        return failed(qt_error_string(err));
    }
    // The last moment before the file is replaced: a copy whose lock another took over (it
    // slept, and another computer's copy took the settings over), or whose file another copy
    // wrote meanwhile, leaves the file alone.
    if (QString holder; guarded && ((m_lockCheck && !m_lockCheck(holder)) || !stillAsKnown(fileName))) {
        f.cancelWriting();
        return {TSaveResult::HeldByAnother, holder,
                QStringLiteral("another copy of Vantrelo holds the settings now%1")
                    .arg(holder.isEmpty() ? QString() : QStringLiteral(" (on %1)").arg(holder))};
    }
    if (!f.commit())
        return failed(f.errorString());
    if (guarded)
        m_known = hashOf(bytes);
    return {TSaveResult::Written, {}, {}};
}

bool TSettings::stillAsKnown(const QString& fileName)
{
    QByteArray now;
    QString unreadable;
    // Gone (with its folder, made again) or not to be read now: no other copy is seen there.
    return !m_known || !readBytes(fileName, now, unreadable) || hashOf(now) == *m_known;
}

int TSettings::RemoveSaveLeftovers(const QString& fileName)
{
    const QFileInfo target(fileName);
    const QString base = target.fileName();
    if (base.isEmpty())
        return 0;
    const QString saveStart = base + QLatin1Char('.');
    const QString badStart = base + kBadSuffix + QLatin1Char('.');
    int removed = 0;
    QDirIterator it(target.absolutePath(), QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        const QString name = fi.fileName();
        bool ours = false;
        if (name.startsWith(badStart))
            ours = isAsciiLetters(QStringView(name).mid(badStart.size()), 6);
        else if (name.startsWith(saveStart))
            ours = isAsciiLetters(QStringView(name).mid(saveStart.size()), 6) &&
                   beginsAsSettingsText(fi.filePath());
        if (ours && fi.isFile() && !fi.isSymLink() && QFile::remove(fi.filePath()))
            ++removed;
    }
    return removed;
}

void TSettings::LoadSettings(const QString& fileName, TSettingsPart part, ISettingsMainWindow* mainWindow,
                             const std::vector<ISettingsProjectEditor*>& editors)
{
    // The two loads at start-up read one file: the Projects part works on the document that
    // the MainWindow part parsed, unless the file changed in between. The bytes are kept for
    // the next load only.
    const std::optional<Source> before = std::exchange(m_source, std::nullopt);
    if (part == TSettingsPart::MainWindow)
        RemoveSaveLeftovers(fileName);
    if (!QFileInfo::exists(fileName)) {
        m_known = hashOf({});
        return;
    }
    QByteArray bytes;
    QString problem;
    if (!readBytes(fileName, bytes, problem)) {
        tellOnce(mainWindow, problem);
        return;  // the current document stays
    }
    m_known = hashOf(bytes);
    bool damaged = false;
    if (part == TSettingsPart::Projects && before && before->fileName == fileName && before->bytes == bytes) {
        damaged = before->damaged;
    } else {
        Json doc;
        damaged = !parseDocument(fileName, bytes, doc, problem);
        if (!problem.isEmpty())
            tellOnce(mainWindow, problem);
        if (!damaged)
            m_json = std::move(doc);
    }
    if (part == TSettingsPart::MainWindow)
        m_source = Source{fileName, std::move(bytes), damaged};
    if (damaged)
        return;  // the current document stays
    if (part == TSettingsPart::MainWindow)
        loadMainWindow(mainWindow);
    else if (part == TSettingsPart::Projects)
        loadProjects(editors);
}

void TSettings::loadMainWindow(ISettingsMainWindow* mainWindow)
{
    FLanguage = QStringLiteral("English");
    const Json* mw = JsonMember(m_json, "MainWindow");
    if (!mw || !mw->is_object())
        return;
    // A key that is missing or of another type keeps the window's designed value.
    if (const auto v = JsonBoolOpt(*mw, "Maximized"))
        FMaximized = *v;
    ISettingsMainWindow::State st;
    if (mainWindow)
        st = mainWindow->SettingsState();
    // Bounds far beyond any desktop are cut back, so rectangle sums cannot overflow.
    constexpr int kFar = 1000000;
    if (const auto v = JsonIntOpt(*mw, "Left"))
        st.bounds.moveLeft(std::clamp(*v, -kFar, kFar));
    if (const auto v = JsonIntOpt(*mw, "Top"))
        st.bounds.moveTop(std::clamp(*v, -kFar, kFar));
    if (const auto v = JsonIntOpt(*mw, "Height"); v && *v > 0)
        st.bounds.setHeight(std::min(*v, kFar));
    if (const auto v = JsonIntOpt(*mw, "Width"); v && *v > 0)
        st.bounds.setWidth(std::min(*v, kFar));
    if (const auto v = JsonBoolOpt(*mw, "ShowMonitorsViewer"))
        FShowMonitorsViewer = *v;
    if (const auto v = JsonIntOpt(*mw, "ShowMonitorsPlace"))
        FShowMonitorsPlace = (*v >= 1 && *v <= 4) ? *v : 2;
    if (const auto v = JsonIntOpt(*mw, "PanelMonitorsLiveViewH"))
        st.panelLiveViewH = *v;
    st.panelLiveViewH = std::clamp(st.panelLiveViewH, 100, kFar);
    if (const auto v = JsonIntOpt(*mw, "PanelMonitorsLiveViewV"))
        st.panelLiveViewV = *v;
    st.panelLiveViewV = std::clamp(st.panelLiveViewV, 100, kFar);
    if (const auto v = JsonStrOpt(*mw, "Language"))
        FLanguage = *v;
    if (mainWindow)
        mainWindow->ApplySettingsState(st);
}

void TSettings::loadProjects(const std::vector<ISettingsProjectEditor*>& editors)
{
    for (ISettingsProjectEditor* ed : editors) {
        ed->ClearFiles();
        const std::string key = "Project_" + ed->MonitorKey().toStdString();
        const Json* project = JsonMember(m_json, key.c_str());
        const Json* files = project ? JsonMember(*project, "Files") : nullptr;
        if (files && files->is_array()) {
            for (const Json& el : *files) {
                const QString name = JsonStr(el, "FileName");
                if (name.isEmpty())
                    continue;
                // The file itself is not looked at here: a share that does not answer must not
                // hold up the start. The editor has it read on a worker; a file that is missing
                // (a stick or share not mounted yet) keeps its entry, shown as missing, skipped
                // by the shows and written back; a folder or a device there is dropped then.
                TFilesData d;
                d.FileName = name;
                d.FactsUnread = true;
                d.FileSize = -1;
                d.FileType = JsonInt(el, "FileType");
                d.FileSelectedForShow = JsonBool(el, "FileSelectedForShow");
                d.PauseTime = JsonInt(el, "PauseTime");
                ed->AppendFile(d, JsonBool(el, "Checked"));
            }
        }
        if (ed->FileCount() > 0)
            ed->FocusFirstFile();
    }
}

TProjectOptionsData TSettings::ProjectOptionsOf(const QString& monitorKey, const TProjectOptionsData& defaults) const
{
    const std::string key = "Project_" + monitorKey.toStdString();
    const Json* project = JsonMember(m_json, key.c_str());
    return project ? ProjectOptionsFromJson(*project, defaults) : defaults;
}

TSettingsSnapshot TSettings::TakeSnapshot(const ISettingsMainWindow& mainWindow,
                                          const std::vector<ISettingsProjectEditor*>& editors) const
{
    TSettingsSnapshot snap;
    const ISettingsMainWindow::State st = mainWindow.SettingsState();
    Json mw = Json::object();
    mw["Maximized"] = mainWindow.SettingsMaximized();
    mw["Left"] = st.bounds.left();
    mw["Top"] = st.bounds.top();
    mw["Height"] = st.bounds.height();
    mw["Width"] = st.bounds.width();
    mw["Language"] = mainWindow.SettingsLanguage().toStdString();
    mw["ShowMonitorsViewer"] = FShowMonitorsViewer;
    mw["ShowMonitorsPlace"] = FShowMonitorsPlace;
    mw["PanelMonitorsLiveViewH"] = st.panelLiveViewH;
    mw["PanelMonitorsLiveViewV"] = st.panelLiveViewV;
    snap.mainWindow = std::move(mw);

    snap.projects.reserve(editors.size());
    for (const ISettingsProjectEditor* ed : editors) {
        TSettingsSnapshot::Project p;
        p.key = "Project_" + ed->MonitorKey().toStdString();
        p.options = ed->ProjectOptions();
        const int count = ed->FileCount();
        p.files.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            const TFilesData& d = ed->FileAt(i);
            p.files.push_back({d.FileName, d.FileType, d.FileSelectedForShow, d.PauseTime, ed->FileChecked(i)});
        }
        snap.projects.push_back(std::move(p));
    }
    // Projects of monitors that are not connected now stay as they were loaded.
    snap.kept = Json::object();
    for (auto it = m_json.begin(); it != m_json.end(); ++it) {
        if (it.key().rfind("Project_", 0) != 0)
            continue;
        const bool shown = std::any_of(snap.projects.begin(), snap.projects.end(),
                                       [&](const TSettingsSnapshot::Project& p) { return p.key == it.key(); });
        if (!shown)
            snap.kept[it.key()] = *it;
    }
    return snap;
}

TSaveResult TSettings::WriteSnapshot(const QString& fileName, const TSettingsSnapshot& snapshot, Json& doc)
{
    doc = Json::object();
    doc["MainWindow"] = snapshot.mainWindow;
    for (const TSettingsSnapshot::Project& project : snapshot.projects) {
        Json p = Json::object();
        ProjectOptionsToJson(project.options, p);
        if (!project.files.empty()) {
            Json files = Json::array();
            for (const TSettingsSnapshot::File& file : project.files) {
                Json f = Json::object();
                f["FileType"] = file.type;
                f["FileSelectedForShow"] = file.selectedForShow;
                f["FileName"] = file.name.toStdString();
                f["PauseTime"] = file.pauseTime;
                f["Checked"] = file.checked;
                files.push_back(std::move(f));
            }
            p["Files"] = std::move(files);
        }
        doc[project.key] = std::move(p);
    }
    for (auto it = snapshot.kept.begin(); it != snapshot.kept.end(); ++it)
        doc[it.key()] = *it;
    return writeFile(fileName, SettingsText(doc), true);
}

void TSettings::Adopt(Json doc)
{
    m_json = std::move(doc);
    m_source.reset();  // the document is the program's own now, not the file read at start
}

TSaveResult TSettings::SaveSettings(const QString& fileName, const ISettingsMainWindow& mainWindow,
                                    const std::vector<ISettingsProjectEditor*>& editors)
{
    Json doc;
    TSaveResult result = WriteSnapshot(fileName, TakeSnapshot(mainWindow, editors), doc);
    if (result.outcome == TSaveResult::Written)
        Adopt(std::move(doc));
    return result;
}

QByteArray TSettings::SettingsText(const Json& doc)
{
    std::string out = "\xEF\xBB\xBF";
    writeValue(out, doc, 0);
    out += "\r\n";
    return QByteArray(out.data(), qsizetype(out.size()));
}
