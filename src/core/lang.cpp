/*
 * Holds a language table as parsed JSON whose "Items" object maps decimal text numbers to strings,
 * and installs Qt's own translation for a language name. LoadFile decodes the file by its
 * byte-order mark and hands the text to LoadText. LoadText replaces the table and name only after
 * the text parses as an object. LanguageCodeOf maps a name to a code by walking Qt's language
 * list. TQtTexts::Apply uses that code to load and install qtbase_<code>, keeping one translator
 * at a time.
 */
#include "core/lang.h"

#include "core/string_list.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QStringDecoder>
#include <QTranslator>

#include <nlohmann/json.hpp>

using nlohmann::ordered_json;

TLanguage::TLanguage() = default;
TLanguage::~TLanguage() = default;

QString TLanguage::Text(int n) const
{
    if (!m_table || !m_table->is_object())
        return {};
    const auto items = m_table->find("Items");
    if (items == m_table->end() || !items->is_object())
        return {};
    // Keys are the number in decimal, so text 33 is looked up as "33"; a value that is not a
    // string counts as missing.
    const auto it = items->find(std::to_string(n));
    if (it == items->end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

QString TLanguage::TextOr(int n, const QString& design) const
{
    const QString text = Text(n);
    // An empty string in the table also falls back to the design text.
    return text.isEmpty() ? design : text;
}

bool TLanguage::LoadText(const QString& text, QString* error)
{
    ordered_json doc;
    try {
        doc = ordered_json::parse(text.toStdString());
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
    if (!doc.is_object()) {
        if (error)
            *error = QStringLiteral("the language table is not a JSON object");
        return false;
    }
    const auto name = doc.find("LanguageName");
    m_name = (name != doc.end() && name->is_string()) ? QString::fromStdString(name->get<std::string>()) : QString();
    m_table = std::make_unique<ordered_json>(std::move(doc));
    return true;
}

bool TLanguage::LoadFile(const QString& fileName, QString* error)
{
    QFile f(fileName);
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    const QByteArray data = f.readAll();
    QStringConverter::Encoding enc = QStringConverter::Utf8;
    // Without a byte-order mark, encodingForData gives nothing and UTF-8 stays.
    if (auto bom = QStringConverter::encodingForData(data))
        enc = *bom;
    QStringDecoder decode(enc);  // skips the byte-order mark
    const QString text = decode(data);
    if (decode.hasError()) {
        if (error)
            *error = QStringLiteral("the file is not valid text in its encoding");
        return false;
    }
    return LoadText(text, error);
}

QString BuiltinLanguageText(const QString& resourceName)
{
    return TStringListComponent::FromResource(QStringLiteral(":/lang/%1.json").arg(resourceName))
        .Text();
}

void TLanguage::LoadBuiltin()
{
    // The result is not checked: if the resource text does not parse, whatever table was loaded
    // before stays.
    LoadText(BuiltinLanguageText());
}

void TLanguage::Clear()
{
    m_table.reset();
    m_name.clear();
}

QString LanguageCodeOf(const QString& languageName)
{
    const QString name = languageName.trimmed();
    if (name.isEmpty())
        return {};
    for (int l = QLocale::AnyLanguage + 1; l <= QLocale::LastLanguage; ++l) {
        const auto language = QLocale::Language(l);
        const QLocale locale(language);
        if (locale.language() != language)
            continue;  // Qt has no locale data for it
        // The first language in enum order whose native or English name matches wins, compared
        // without regard to case.
        if (name.compare(locale.nativeLanguageName(), Qt::CaseInsensitive) == 0 ||
            name.compare(QLocale::languageToString(language), Qt::CaseInsensitive) == 0)
            return QLocale::languageToCode(language);
    }
    return {};
}

TQtTexts::TQtTexts(QString folder) : m_folder(std::move(folder)) {}

// The translator's destructor takes it out of the application.
TQtTexts::~TQtTexts() = default;

bool TQtTexts::Apply(const QString& languageName)
{
    const QString code = LanguageCodeOf(languageName);
    // The same language already installed is not reloaded.
    if (m_translator && code == m_code)
        return true;
    // The old translator goes before the new one loads, so a failed load leaves Qt's English texts
    // rather than the previous language.
    m_translator.reset();
    m_code.clear();
    if (code.isEmpty())
        return false;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_") + code, m_folder) ||
        !QCoreApplication::installTranslator(translator.get()))
        return false;
    m_translator = std::move(translator);
    m_code = code;
    return true;
}
